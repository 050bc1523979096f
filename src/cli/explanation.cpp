// Explanations of failed requests, the help's SDK section and folder hints.
#include "cli/explanation.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/toolchain.h"
#include "cli/combinations.h"
#include "cli/console.h"
#include "cli/inspection.h"
#include "cli/resolution.h"
#include "cli/suggestion.h"
#include "config/layout.h"
#include "platform/platform.h"

namespace {

// The fields of a request, in the order they are explained.
enum { F_VERSION, F_NAME, F_ROOT, F_ARCH, F_TOOL, F_TYPE, F_COUNT };

struct field_info {
    const char* label;
    const char* option;
    const char* plural;
};

// Indexed by the F_ constants, so the rows must stay in the enum's order; a swapped pair would
// compile and then explain one field under another's label and option.
const field_info FIELDS[F_COUNT] = {
    {"platform version", "-v", "Platform versions"}, {"platform name", "-n", "Platform names"},
    {"rootstrap id", "-r", "Rootstrap ids"},         {"architecture", "-a", "Architectures"},
    {"toolchain", "-t", "Toolchains"},               {"project type", "-p", "Project types"},
};

using flat_row = std::array<std::string, F_COUNT>;
using texts = std::vector<std::string>;

// F_TYPE has no case of its own and falls to the default, so a new constant without a case would
// be read as the project type.
const char* field_value(const cli_request* r, int f) {
    switch (f) {
        case F_VERSION: return r->platform_version;
        case F_NAME: return r->platform_name;
        case F_ROOT: return r->root_id;
        case F_ARCH: return r->architecture;
        case F_TOOL: return r->toolchain;
        default: return r->project_type;
    }
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Turns an allocated C string into a std::string and frees it, so the caller must own s and not
// use it again. present keeps apart what the result alone cannot: NULL and an empty text both come
// back as "".
std::string take(char* s, bool* present) {
    *present = s != NULL;
    std::string out = s ? s : "";
    free(s);
    return out;
}

// "a", "a and b", "a, b and c".
std::string joined_and(const texts& parts) {
    std::string out;
    // The separator goes in front of each part and depends on its index: with three parts, index 0
    // gets none, index 1 gets a comma and index 2, the last, gets " and ". No parts give an empty
    // text.
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return out;
}

std::string joined_commas(const texts& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// The set removes duplicates and sorts by characters, not as numbers, so "10.0" is listed before
// "9.0".
texts distinct_sorted(const std::vector<flat_row>& rows, int f) {
    std::set<std::string> values;
    for (const flat_row& r : rows) values.insert(r[f]);
    return texts(values.begin(), values.end());
}

// The plugins folder, when it is missing: no installation around vok_make.
bool plugins_missing(const char** dir) {
    *dir = get_plugin_base_dir();
    int is_dir = 0;
    // plat_stat gives 0 on success, and is_dir is looked at only then; a plain file at that path
    // therefore counts as missing too. The caller gets the path through dir in both cases.
    return plat_stat(*dir, &is_dir) != 0 || !is_dir;
}

void print_no_installation(const char* dir) {
    printf("No SDK installation found: the plugins folder \"%s\" does not exist.\n", dir);
}

// One row per combination and project type.
std::vector<flat_row> platform_rows(const combination* list) {
    std::vector<flat_row> rows;
    for (const combination* c = list; c; c = c->next)
        for (const string_list* p = c->project_types; p; p = p->next)
            rows.push_back({c->platform_version, c->platform_name, c->rootstrap_id, c->architecture, c->toolchain,
                            p->str});
    return rows;
}

// With -r any toolchain pairs with the rootstrap: one row per toolchain.
std::vector<flat_row> toolchain_rows(const char* root_id, texts* declared) {
    // F_VERSION and F_NAME stay empty in these rows, so a caller that filters them must leave both
    // fields out of its order. root_id is copied into every row without a check that such a
    // rootstrap exists.
    std::vector<flat_row> rows;
    std::set<std::string> types;
    string_list* ids = get_all_available_toolchain_ids();
    for (string_list* it = ids; it; it = it->next) {
        if (!it->str) continue;
        bool has_name, has_arch, has_type;
        flat_row r;
        r[F_ROOT] = root_id;
        r[F_TOOL] = take(get_toolchain_name(it->str), &has_name);
        r[F_ARCH] = take(get_toolchain_architecture(it->str), &has_arch);
        r[F_TYPE] = take(get_toolchain_project_type(it->str), &has_type);
        // A type counts as declared even when the toolchain lacks a name or an architecture and so
        // gives no row. That is why declared can hold types that no row offers.
        if (has_type) types.insert(r[F_TYPE]);
        if (has_name && has_arch && has_type) rows.push_back(r);
    }
    remove_string_list(ids);
    if (declared) declared->assign(types.begin(), types.end());
    return rows;
}

// "<Label>: a, b; did you mean "a"?" (or a full stop when none is close).
void print_offered(const char* label, const texts& offered, const char* value) {
    string_list* list = NULL;
    for (const std::string& o : offered)
        list = list ? append_string_to_list(list, o.c_str()) : create_string_list(o.c_str());
    char suggestion[VOK_PATH_SIZE + 32];
    suggestion_text(suggestion, sizeof suggestion, value, list);
    remove_string_list(list);
    printf("%s: %s%s%s\n", label, offered.empty() ? "none" : joined_commas(offered).c_str(),
           suggestion[0] ? "; " : ".", suggestion);
}

void print_request(const cli_request* r, bool by_root) {
    texts parts;
    if (by_root) {
        parts.push_back("rootstrap id " + quoted(r->root_id));
    } else {
        parts.push_back("platform version " + quoted(r->platform_version));
        if (is_set_value(r->platform_name)) parts.push_back("platform name " + quoted(r->platform_name));
    }
    for (int f : {F_ARCH, F_TOOL, F_TYPE}) parts.push_back(std::string(FIELDS[f].label) + " " + quoted(field_value(r, f)));
    bool unused = by_root && (is_set_value(r->platform_version) || is_set_value(r->platform_name));
    printf("Request: %s%s\n", joined_commas(parts).c_str(), unused ? "; -v and -n play no part with -r." : ".");
}

void print_combinations(const combination* list) {
    if (!list) {
        printf("Combinations in this SDK: none.\n");
        return;
    }
    printf("Combinations in this SDK:\n");
    print_combination_table(list);
}

// A value as a shell and the command processor both take it back: bare when
// plain, else in double quotes. Values that no quoting passes unchanged to
// both are refused (false).
bool command_word(const std::string& v, std::string* out) {
    // These characters keep a meaning inside double quotes in a shell or in the command processor,
    // or would end the quotes or the line. "my tool" passes and is quoted, "a$b" is refused, and
    // an empty value is not plain and becomes a pair of quotes.
    if (v.find_first_of("\"\\$`%!\n\r") != std::string::npos) return false;
    bool plain = !v.empty() && v.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "0123456789._+-/:=@,") == std::string::npos;
    *out = plain ? v : quoted(v);
    return true;
}

// "\t$ vok_make <how> -a ... -t ... -p <type> all\n" for a combination; ""
// when a value cannot be written as a word.
std::string example_line(const combination* c, bool by_root, const char* type) {
    std::string ver, root, arch, tool, ptype;
    if (!command_word(c->platform_version, &ver) || !command_word(c->rootstrap_id, &root) ||
        !command_word(c->architecture, &arch) || !command_word(c->toolchain, &tool) || !command_word(type, &ptype))
        return "";
    return std::string("\t$ vok_make ") + (by_root ? "-r " : "-v ") + (by_root ? root : ver) + " -a " + arch +
           " -t " + tool + " -p " + ptype + " all\n";
}

// One command by platform from the first row, one by rootstrap id from the
// last, each with a project type that row builds.
std::string examples_of(const combination* combos) {
    std::vector<const combination*> all;
    for (const combination* c = combos; c; c = c->next) all.push_back(c);
    std::string out, line;
    // The search moves on while example_line gives "", so a row with a value that cannot be
    // written as a word is passed over. project_types is read without a test: each combination
    // must have at least one.
    for (auto it = all.begin(); it != all.end() && line.empty(); ++it)
        line = example_line(*it, false, (*it)->project_types->str);
    out += line;
    // The next loop runs only while line is empty, so without this reset a first command that was
    // found would stop the search for the second and be returned twice.
    line.clear();
    for (auto it = all.rbegin(); it != all.rend() && line.empty(); ++it) {
        const string_list* t = (*it)->project_types;
        while (t->next) t = t->next;
        line = example_line(*it, true, t->str);
    }
    return out + line;
}

}  // namespace

// Narrows a table of rows one field at a time, in a fixed order, until a field leaves no row; that
// field is the one explained. With rows (8.0, arm) and (9.0, x86), a request for 9.0 and arm keeps
// the second row at the version, then fails at the architecture and offers x86. The request's
// texts must not be NULL, since they are compared and joined as C++ strings.
void explain_unresolved_request(const cli_request* request) {
    const char* dir = NULL;
    if (plugins_missing(&dir)) {
        print_no_installation(dir);
        return;
    }
    const bool by_root = is_set_value(request->root_id);
    combination* combos = get_combinations();
    texts declared;
    std::vector<flat_row> rows;
    std::vector<int> order;
    std::vector<int> matched;
    int failed = -1;
    texts offered;
    if (by_root) {
        // Any rootstrap pairs with any toolchain: the id is checked on its own.
        std::set<std::string> ids;
        string_list* all = get_all_available_rootstrap_ids(0);
        for (string_list* it = all; it; it = it->next)
            if (it->str) ids.insert(it->str);
        remove_string_list(all);
        rows = toolchain_rows(request->root_id, &declared);
        // An unknown id sets failed here, so the loop below does not run and the ids themselves
        // are offered; a known one goes into matched so that a later message can name it.
        if (!ids.count(request->root_id)) {
            failed = F_ROOT;
            offered.assign(ids.begin(), ids.end());
        } else {
            matched.push_back(F_ROOT);
        }
        order = {F_ARCH, F_TOOL, F_TYPE};
    } else {
        rows = platform_rows(combos);
        // Called only for declared; its rows are dropped, as the combinations supply them here.
        toolchain_rows("", &declared);
        order = {F_VERSION, F_NAME, F_ARCH, F_TOOL, F_TYPE};
    }
    for (size_t i = 0; failed < 0 && i < order.size(); ++i) {
        const int f = order[i];
        const char* value = field_value(request, f);
        if (f == F_NAME && is_empty(value)) continue;  // any platform name
        std::vector<flat_row> kept;
        for (const flat_row& r : rows)
            if (r[f] == value) kept.push_back(r);
        // The offer comes from rows, not kept: rows still holds what survived the earlier fields,
        // so only values that go with those are listed. When rows starts out empty, the first
        // field checked fails and the offer is empty.
        if (kept.empty()) {
            failed = f;
            offered = distinct_sorted(rows, f);
        } else {
            rows.swap(kept);
            matched.push_back(f);
        }
    }
    if (failed >= 0) {
        const char* value = field_value(request, failed);
        print_request(request, by_root);
        // Two causes are told apart for the project type: one that no toolchain declares is
        // answered with the declared types, while one that is declared, but not beside the fields
        // matched so far, gets the general message.
        if (failed == F_TYPE && std::find(declared.begin(), declared.end(), value) == declared.end()) {
            printf("No toolchain of this SDK declares the project type (-p) \"%s\".\n", value);
            print_offered("Project types declared", declared, value);
        } else {
            texts given;
            for (int f : matched) given.push_back(std::string(FIELDS[f].label) + " " + quoted(field_value(request, f)));
            printf("Nothing matches the %s (%s) \"%s\"%s.\n", FIELDS[failed].label, FIELDS[failed].option, value,
                   given.empty() ? "" : (" with " + joined_and(given)).c_str());
            print_offered((std::string(FIELDS[failed].plural) + " offered").c_str(), offered, value);
        }
        print_combinations(combos);
    }
    remove_combination_list(combos);
}

int check_build_configuration(const char* configuration, const char* toolchain_id) {
    owned_string_list declared(get_toolchain_configurations(toolchain_id));
    if (!declared) return 0;
    texts offered;
    for (const string_list* c = declared.get(); c; c = c->next) {
        // compare_str is non-zero for equal texts, so the first match ends the check; offered is
        // filled along the way and is complete only when nothing matched.
        if (compare_str(c->str, configuration)) return 0;
        offered.push_back(c->str);
    }
    char* name = get_toolchain_name(toolchain_id);
    print_cli_error((std::string("The build configuration (-c) \"") + configuration +
                     "\" is not one that the toolchain \"" + (name ? name : "(null)") + "\" (" + toolchain_id +
                     ") declares.")
                        .c_str());
    free(name);
    print_offered("Configurations offered", offered, configuration);
    return -1;
}

void print_sdk_section(const combination* given) {
    const char* dir = NULL;
    printf("\n");
    if (plugins_missing(&dir)) {
        print_no_installation(dir);
        return;
    }
    // Only a list made here is freed at the end; a given one stays with the caller. The plugins
    // folder is tested first so that a missing installation is reported as such, not as an empty
    // set of combinations.
    combination* made = given ? NULL : get_combinations();
    const combination* combos = given ? given : made;
    if (!combos) {
        printf("In this SDK: no rootstrap pairs with a toolchain.\n");
        return;
    }
    printf("In this SDK:\n");
    print_combination_table(combos);
    printf("%s", examples_of(combos).c_str());
    if (made) remove_combination_list(made);
}

std::string sdk_examples(const combination* combos) { return examples_of(combos); }

bool is_buildable_example(const std::vector<std::string>& words, const combination* combos) {
    std::map<char, std::string> value;  // the value of each one-letter option
    // The word after a two-character option is taken as its value and skipped, so it is not itself
    // read as an option. The last word has nothing after it and is not looked at as one. A
    // repeated option keeps its last value, and long options are ignored.
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() == 2 && w[0] == '-') value[w[1]] = words[++i];
    }
    const std::string &ver = value['v'], &name = value['n'], &root = value['r'];
    bool found = false;
    for (const combination* c = combos; c && !found; c = c->next) {
        bool platform = root.empty() ? ver == c->platform_version && (name.empty() || name == c->platform_name)
                                     : root == c->rootstrap_id;
        if (!platform || value['a'] != c->architecture || value['t'] != c->toolchain) continue;
        for (const string_list* t = c->project_types; t && !found; t = t->next) found = value['p'] == t->str;
    }
    return found;
}

void explain_no_project(const char* pwd, const char* proj_path) {
    std::string files;
    // f[1] is the entry after the current one: NULL there marks the last name, which gets " or "
    // in place of a comma. The list reads "zavri-manifest.xml, Makefile, GNUmakefile, makefile or
    // CMakeLists.txt".
    for (const char* const* f = project_files; *f; ++f) files += std::string(files.empty() ? "" : f[1] ? ", " : " or ") + *f;
    if (is_file_system_root(proj_path))
        print_cli_error((std::string(proj_path) +
                         " is the root of the file system, not a project: vok_make takes the parent of the working "
                         "folder for the project.")
                            .c_str());
    else
        print_cli_error((std::string(proj_path) + " is not a project: it holds no " + files +
                         " (vok_make takes the parent of the working folder for the project).")
                            .c_str());
    if (holds_project_file(pwd))
        printf("The working folder %s holds the project: run vok_make from a folder inside it, such as Debug.\n", pwd);
    printf("A project starts with a Makefile that ends in the SDK's make include, such as:\n"
           "    NAME := hello\n"
           "    SOURCES := $(wildcard src/*.c)\n"
           "    include $(VOK_MK)\n"
           "or with a CMakeLists.txt; vok_make runs from a folder inside the project, such as Debug.\n");
}

void print_project_root_hint(const char* pwd, const char* proj_path) {
    std::string here = std::string(pwd) + "/zavri-manifest.xml";
    std::string above = std::string(proj_path ? proj_path : "") + "/zavri-manifest.xml";
    // plat_stat gives 0 when the path is there. With no proj_path the second lookup is skipped, so
    // the bare "/zavri-manifest.xml" built above is not looked up and the hint depends on pwd
    // alone.
    if (plat_stat(here.c_str(), NULL) == 0 && (!proj_path || plat_stat(above.c_str(), NULL) != 0))
        print_cli_info("The working folder holds zavri-manifest.xml but its parent, taken as the project, "
                       "does not: run vok_make from a folder inside the project, such as Debug.");
}
