// Target resolution from a platform request.
#include "cli/resolution.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/target_file.h"
#include "catalogue/toolchain.h"
#include "cli/console.h"
#include "common/text.h"

namespace {

// Turns a platform request into a target id. Both get_target functions filter the toolchains
// first, then look for the rootstrap, take the head of each list and let finish_target join the
// two ids and create or stage a missing target. Two variables are shared by the whole process:
// target_creation has to be set before a request, and chosen_target_new is read after it. The
// remaining functions split the configuration lists of toolchains and compare architectures.
const size_t CLI_MSG_SIZE = 1024;

// NULL stands for the empty list, so the caller must store the result back each time.
string_list* add_to_list(string_list* list, const char* s) {
    if (!list) return create_string_list(s);
    return append_string_to_list(list, s);
}

// A missing text on either side is no match, not even against another missing one, so a record
// that lacks the property is passed over.
bool equal_present(const char* value, const char* wanted) {
    return value && wanted && compare_str(value, wanted);
}

bool target_creation = true;
// Written only once an id has been composed: a request that fails earlier leaves the previous
// answer here.
bool chosen_target_new = false;

// Composes the target id of a chosen pair, creating the target when missing.
char* finish_target(const char* root_id, const char* toolchain_id) {
    // The 1 is the underscore. Ids of 300 and 210 characters give 511 and just fit; 300 and 211
    // give 512 and are refused, since a cut id could name another target.
    if (strlen(root_id) + 1 + strlen(toolchain_id) > CLI_TARGET_ID_MAX) {
        char msg[CLI_MSG_SIZE];
        snprintf(msg, sizeof msg, "Target ID is longer than %d characters.", CLI_TARGET_ID_MAX);
        print_cli_error(msg);
        return NULL;
    }
    char target_id[CLI_TARGET_ID_MAX + 1];
    snprintf(target_id, sizeof target_id, "%s_%s", root_id, toolchain_id);
    // Asked before the target is staged or created, while the answer still tells whether it was
    // missing.
    chosen_target_new = !is_target_available(target_id);
    std::string why;
    if (chosen_target_new && !target_creation) {
        if (stage_new_target(target_id, root_id, toolchain_id, &why) != 0) {
            print_cli_error(why.c_str());
            return NULL;
        }
    } else if (chosen_target_new) {
        if (create_new_target(target_id, root_id, toolchain_id, &why) != 0) {
            print_cli_error(why.c_str());
            return NULL;
        }
        print_cli_info_fmt("Target has created. [%s]", target_id);
    }
    return copy_text(target_id);
}


}  // namespace

string_list* get_toolchain(char* name, char* arch, char* type) {
    string_list* result = NULL;
    for (toolchain* t : find_toolchains_named(name)) {
        owned_text tc_type(get_toolchain_property_value(t->id, "PROJECT_TYPE"));
        if (equal_present(t->architecture, arch) && equal_present(tc_type.get(), type))
            result = add_to_list(result, t->id);
    }
    return result;
}

string_list* get_rootstrap_by_id(char* id) {
    return find_rootstrap(id) ? create_string_list(id) : NULL;
}

// A NULL or empty name accepts any rootstrap name; the version, architecture and toolchain type
// must still match.
string_list* get_rootstrap(char* name, char* ver, char* arch, char* tool_type) {
    string_list* result = NULL;
    for (rootstrap* r : find_rootstraps_of_version(ver)) {
        if (equal_present(r->architecture, arch) && equal_present(r->support_toolchain_type, tool_type) &&
            (!name || is_empty(name) || equal_present(r->name, name)))
            result = add_to_list(result, r->id);
    }
    return result;
}

char* get_target(char* name, char* ver, char* arch, char* toolname, char* type) {
    owned_string_list toolchains(get_toolchain(toolname, arch, type));
    if (!toolchains) {
        print_cli_error("Failed to get toolchain list.");
        return NULL;
    }
    // Only the first toolchain is followed. Its type narrows the rootstraps, and when none fits,
    // the later toolchains are not tried.
    owned_text tc_type(get_toolchain_toolchain_type(toolchains->str));
    owned_string_list rootstraps(get_rootstrap(name, ver, arch, tc_type.get()));
    if (!rootstraps) {
        print_cli_error("Failed to get rootstrap list.");
        return NULL;
    }
    return finish_target(rootstraps->str, toolchains->str);
}

// Here arch selects the toolchain only. A rootstrap for another architecture brings a warning, and
// the target is still made.
char* get_target_by_root_id(char* root_id, char* arch, char* tool_name, char* type) {
    owned_string_list toolchains(get_toolchain(tool_name, arch, type));
    if (!toolchains) {
        print_cli_error("Failed to get toolchain list.");
        return NULL;
    }
    owned_string_list rootstraps(get_rootstrap_by_id(root_id));
    if (!rootstraps) {
        print_cli_error("Failed to get rootstrap list.");
        return NULL;
    }
    warn_other_architecture(root_id, toolchains->str);
    return finish_target(root_id, toolchains->str);
}

void set_target_creation(int on) { target_creation = on != 0; }

int is_chosen_target_new(void) { return chosen_target_new ? 1 : 0; }

// Splits at commas, blanks and tabs. For "Debug, Release" the comma ends "Debug", the blank finds
// an empty word and adds nothing, and the closing NUL adds "Release".
string_list* get_toolchain_configurations(const char* toolchain_id) {
    char* value = get_toolchain_property_value(toolchain_id, CLI_CONFIGURATIONS_KEY);
    string_list* result = NULL;
    std::string word;
    for (const char* p = value ? value : "";; ++p) {
        if (*p && *p != ',' && *p != ' ' && *p != '\t') {
            word += *p;
            continue;
        }
        if (!word.empty()) result = add_to_list(result, word.c_str());
        word.clear();
        // Tested after the word is stored, or the last configuration would be lost.
        if (!*p) break;
    }
    free(value);
    return result;
}

// Keeps the first occurrence of each name: toolchains declaring "Debug,Release" and "Release,Test"
// give Debug, Release, Test.
string_list* get_declared_configurations(void) {
    owned_string_list ids(get_all_available_toolchain_ids());
    string_list* result = NULL;
    for (string_list* it = ids.get(); it; it = it->next) {
        if (!it->str) continue;
        owned_string_list declared(get_toolchain_configurations(it->str));
        for (string_list* c = declared.get(); c; c = c->next) {
            bool seen = false;
            for (string_list* r = result; r && !seen; r = r->next) seen = compare_str(r->str, c->str);
            if (!seen) result = add_to_list(result, c->str);
        }
    }
    return result;
}

// Stays silent when either architecture is unknown, as there is nothing to compare.
void warn_other_architecture(const char* root_id, const char* toolchain_id) {
    char* r_arch = get_rootstrap_architecture(root_id);
    char* t_arch = get_toolchain_architecture(toolchain_id);
    if (r_arch && t_arch && !compare_str(r_arch, t_arch)) {
        std::string msg = std::string("The rootstrap \"") + root_id + "\" is for " + r_arch + ", the toolchain \"" +
                          toolchain_id + "\" for " + t_arch + ".";
        print_cli_warning(msg.c_str());
    }
    free(r_arch);
    free(t_arch);
}
