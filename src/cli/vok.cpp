// vok: the build interface command. Loads the installation's settings,
// registry and catalogues, then dispatches one command to the library.
// Failures are numbered reports (vok_error) that end the process with 1,
// but a missing id, which returns 1 from main after its suggestion.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/target_action.h"
#include "catalogue/target_file.h"
#include "catalogue/target_name.h"
#include "catalogue/toolchain.h"
#include "cli/catalogue_json.h"
#include "cli/completion.h"
#include "cli/resolution.h"
#include "cli/startup.h"
#include "cli/suggestion.h"
#include "common/output.h"
#include "common/vok_error.h"
#include "common/vok_types.h"
#include "config/config_common.h"
#include "config/layout.h"
#include "config/settings.h"
#include "engine/execute_run.h"
#include "platform/platform.h"
#include "registry/plugin.h"

namespace {

bool is_word(const char* a, const char* b) { return strcmp(a, b) == 0; }

// The exit status of a command whose id names nothing.
const int missing_id_status = 1;

// ERR003, ERR004 or ERR007 with its list of ids, then the id value was most
// likely meant to be, when one is close; false, for the command to return
// missing_id_status.
bool missing_with_suggestion(vok_error_number no, const char* value, string_list* ids) {
    // A level that hides the report still leaves its line on standard error
    // (and, with --json, its error document): that report ends the process.
    if (!(print_level_known() && current_print_level() >= 1)) vok_error(no, value, VOK_ERROR_QUIT);
    vok_error(no, value, VOK_ERROR_RETURN);
    char suggestion[VOK_PATH_SIZE + 32];
    if (*suggestion_text(suggestion, sizeof suggestion, value, ids)) VOK_PRINTF(1, "%s\n", suggestion);
    if (ids) remove_string_list(ids);
    return false;
}

// Each true when the id names a record; false after its report.
bool require_target(const char* target_id) {
    return is_target_available(target_id) ||
           missing_with_suggestion(ERR_NO_TARGET, target_id, get_all_available_target_ids());
}

bool require_target_action(const char* target_id, const char* action_name) {
    if (!require_target(target_id)) return false;
    if (!is_target_action_available(target_id, action_name)) vok_error(ERR_NO_ACTION, action_name, VOK_ERROR_QUIT);
    return true;
}

bool require_rootstrap(const char* id) {
    return is_rootstrap_available(id) ||
           missing_with_suggestion(ERR_NO_ROOTSTRAP, id, get_all_available_rootstrap_ids(0));
}

bool require_toolchain(const char* id) {
    return is_toolchain_available(id) ||
           missing_with_suggestion(ERR_NO_TOOLCHAIN, id, get_all_available_toolchain_ids());
}

// vok action [--dry-run] <target-id> -- <action-name> <arguments...>
int cmd_action(int argc, char** argv) {
    action_context ctx;
    if (argc >= 3 && is_word(argv[2], "--dry-run")) {
        ctx.dry_run = true;
        // The other words keep their places.
        for (int i = 2; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    if (argc < 5 || !is_word(argv[3], "--")) vok_error(ERR_INVALID_OPTIONS, "action", VOK_ERROR_QUIT);
    if (!require_target_action(argv[2], argv[4])) return missing_id_status;
    string_list* arguments = nullptr;
    for (int i = 5; i < argc; ++i)
        arguments = arguments ? append_string_to_list(arguments, argv[i]) : create_string_list(argv[i]);
    // Nothing follows the action: its last program may take this process over,
    // unless a failure must be told here because the level hides the rest.
    ctx.last_step_hand_over = current_print_level() >= 1;
    int ret = execute_target_action(argv[2], argv[4], arguments, ctx);
    remove_string_list(arguments);
    // An exit status is one byte: statuses outside it would read as success or noise.
    if (ret == 0) return 0;
    // The build's own messages may all be hidden at this print level.
    if (current_print_level() < 1)
        fprintf(stderr, "vok: the action \"%s\" of target \"%s\" failed (status %d).\n", argv[4], argv[2], ret);
    return (ret >= 1 && ret <= 255) ? ret : 1;
}

bool take_json_flag(int* argc, char** argv, int from);

// vok query <target-id> <action-name> [--json]
int cmd_query(int argc, char** argv) {
    bool json = take_json_flag(&argc, argv, 2);
    if (argc != 4) vok_error(ERR_INVALID_OPTIONS, "query", VOK_ERROR_QUIT);
    if (!require_target_action(argv[2], argv[3])) return missing_id_status;
    if (!json) {
        print_target_action_variables(argv[2], argv[3]);
        return 0;
    }
    json_writer w;
    json_begin_document(&w);
    json_target_action(&w, argv[2], argv[3]);
    json_print_document(&w);
    return 0;
}

// Takes every word "--json" out of argv from position from on, so the other
// words keep their places; true when there was one.
bool take_json_flag(int* argc, char** argv, int from) {
    int kept = from;
    for (int i = from; i < *argc; ++i)
        if (!is_word(argv[i], "--json")) argv[kept++] = argv[i];
    bool found = kept != *argc;
    *argc = kept;
    return found;
}

void json_targets(json_writer* w) {
    json_default_target(w);
    json_open_array(w, "targets");
    for (target* t = first_target(); t; t = t->next) json_target(w, NULL, t);
    json_close_array(w);
}

void json_toolchains(json_writer* w) {
    json_open_array(w, "toolchains");
    for (toolchain* t = first_toolchain(); t; t = t->next) json_toolchain(w, NULL, t);
    json_close_array(w);
}

void json_rootstraps(json_writer* w) {
    json_open_array(w, "rootstraps");
    for (rootstrap* r = first_rootstrap(); r; r = r->next) json_rootstrap(w, NULL, r);
    json_close_array(w);
}

// vok list [target|tool|root|all] [--json]
int cmd_list(int argc, char** argv) {
    bool json = take_json_flag(&argc, argv, 2);
    const char* what = argc == 3 ? argv[2] : "all";
    if (argc > 3) vok_error(ERR_INVALID_OPTIONS, "list", VOK_ERROR_QUIT);
    bool all = is_word(what, "all");
    if (!all && !is_word(what, "target") && !is_word(what, "tool") && !is_word(what, "root"))
        vok_error(ERR_INVALID_OPTIONS, "list", VOK_ERROR_QUIT);
    if (json) {
        json_writer w;
        json_begin_document(&w);
        if (all || is_word(what, "target")) json_targets(&w);
        if (all || is_word(what, "tool")) json_toolchains(&w);
        if (all || is_word(what, "root")) json_rootstraps(&w);
        json_print_document(&w);
    } else if (is_word(what, "target")) {
        display_target_list();
    } else if (is_word(what, "tool")) {
        display_toolchain_list();
    } else if (is_word(what, "root")) {
        display_rootstrap_list(1);
    } else {
        VOK_PRINTF(1, "Targets:\n");
        display_target_list();
        VOK_PRINTF(1, "Toolchains:\n");
        display_toolchain_list();
        VOK_PRINTF(1, "Rootstraps:\n");
        display_rootstrap_list(1);
    }
    return 0;
}

int show_target(const char* id, bool json) {
    if (!require_target(id)) return missing_id_status;
    if (!json) {
        display_target_info(id);
        return 0;
    }
    json_writer w;
    json_begin_document(&w);
    json_default_target(&w);
    json_target(&w, "target", search_target_id(id));
    json_print_document(&w);
    return 0;
}

// vok show [<target-id>|target <id>|tool <id>|root <id>] [--json]
int cmd_show(int argc, char** argv) {
    bool json = take_json_flag(&argc, argv, 2);
    if (argc == 2) {
        if (!does_default_target_exist()) vok_error(ERR_NO_DEFAULT_TARGET, nullptr, VOK_ERROR_QUIT);
        // The default may name a target whose descriptor is gone.
        return show_target(get_default_target(), json);
    }
    bool keyword = is_word(argv[2], "target") || is_word(argv[2], "tool") || is_word(argv[2], "root");
    if (argc == 3 && !keyword) return show_target(argv[2], json);
    if (argc != 4 || !keyword) vok_error(ERR_INVALID_OPTIONS, "show", VOK_ERROR_QUIT);
    const char* id = argv[3];
    if (is_word(argv[2], "target")) return show_target(id, json);
    bool tool = is_word(argv[2], "tool");
    if (!(tool ? require_toolchain(id) : require_rootstrap(id))) return missing_id_status;
    if (!json) {
        if (tool)
            display_toolchain_info(id);
        else
            display_rootstrap_info(id);
        return 0;
    }
    json_writer w;
    json_begin_document(&w);
    if (tool)
        json_toolchain(&w, "toolchain", find_toolchain(id));
    else
        json_rootstrap(&w, "rootstrap", find_rootstrap(id));
    json_print_document(&w);
    return 0;
}

// vok create -root <rootstrap-id> -tool <toolchain-id> <target-id>
int cmd_create(int argc, char** argv) {
    const char* root_id = nullptr;
    const char* tool_id = nullptr;
    const char* target_id = nullptr;
    if (argc != 7) vok_error(ERR_INVALID_OPTIONS, "create", VOK_ERROR_QUIT);
    for (int i = 2; i < argc; ++i) {
        bool root = is_word(argv[i], "-root");
        if (root || is_word(argv[i], "-tool")) {
            const char*& dst = root ? root_id : tool_id;
            if (dst || i + 1 == argc) vok_error(ERR_INVALID_OPTIONS, "create", VOK_ERROR_QUIT);
            dst = argv[++i];
        } else if (!target_id) {
            target_id = argv[i];
        } else {
            vok_error(ERR_INVALID_OPTIONS, "create", VOK_ERROR_QUIT);
        }
    }
    if (!root_id || !tool_id || !target_id) vok_error(ERR_INVALID_OPTIONS, "create", VOK_ERROR_QUIT);

    if (!is_valid_target_name(target_id)) vok_error(ERR_TARGET_NAME, target_id, VOK_ERROR_QUIT);
    if (is_target_available(target_id)) vok_error(ERR_TARGET_EXISTS, target_id, VOK_ERROR_QUIT);
    if (!require_rootstrap(root_id) || !require_toolchain(tool_id)) return missing_id_status;
    char* supported = get_rootstrap_support_toolchain_type(root_id);
    char* type = get_toolchain_toolchain_type(tool_id);
    bool match = supported && type && is_word(supported, type);
    free(supported);
    free(type);
    if (!match) vok_error(ERR_TOOLCHAIN_TYPE, nullptr, VOK_ERROR_QUIT);
    warn_other_architecture(root_id, tool_id);
    std::string why;
    if (create_new_target(target_id, root_id, tool_id, &why) != 0) {
        VOK_PRINTF(1, "%s\n", why.c_str());
        vok_error(ERR_TARGET_NOT_CREATED, target_id, VOK_ERROR_QUIT);
    }
    VOK_PRINTF(1, "Target \"%s\" is created.\n", target_id);
    return 0;
}

// 1 when the target comes from a shared installation's own <plugins>/<id>.xml,
// which this user cannot change.
bool is_shared_target(const char* target_id) {
    if (!get_user_plugin_dir() || is_own_target(target_id)) return false;
    char* id = search_tag(target_id, "target", "id", target_id, "id");
    bool declared = id != nullptr;
    free(id);
    return declared;
}

// Removal deletes <plugins>/<id>.xml; a target declared by a file of another
// name would be reported removed while its descriptor stays and loads again.
void require_own_descriptor(const char* target_id) {
    if (is_shared_target(target_id)) vok_error(ERR_SHARED_TARGET, target_id, VOK_ERROR_QUIT);
    if (!is_own_target(target_id)) vok_error(ERR_NO_PLUGIN, target_id, VOK_ERROR_QUIT);
}

void remove_one_target(const char* target_id) {
    std::string why;
    // Clearing only the default keeps the file's other settings (print level);
    // the file is asked under the same lock as the removal, since another
    // process may select the target meanwhile.
    if (remove_and_unset_default_target(target_id, remove_target_xml, &why) != 0) {
        std::string msg = std::string("can't remove the descriptor of target \"") + target_id + "\": " + why;
        vok_error(ERR_INTERNAL, msg.c_str(), VOK_ERROR_QUIT);
    }
    VOK_PRINTF(1, "Target \"%s\" is removed.\n", target_id);
}

// vok remove {all|<target-id>}
int cmd_remove(int argc, char** argv) {
    if (argc != 3) vok_error(ERR_INVALID_OPTIONS, "remove", VOK_ERROR_QUIT);
    if (!is_word(argv[2], "all")) {
        if (!require_target(argv[2])) return missing_id_status;
        require_own_descriptor(argv[2]);
        remove_one_target(argv[2]);
        return 0;
    }
    string_list* ids = get_all_available_target_ids();
    // Every descriptor is checked before any goes, so a refusal deletes nothing.
    // The targets of a shared installation are the installation's: they stay.
    for (string_list* t = ids; t; t = t->next)
        if (!is_shared_target(t->str)) require_own_descriptor(t->str);
    for (string_list* t = ids; t; t = t->next) {
        // Two descriptors may declare one id; its file goes once.
        bool seen = false;
        for (string_list* u = ids; u != t && !seen; u = u->next) seen = is_word(u->str, t->str);
        if (!seen && !is_shared_target(t->str)) remove_one_target(t->str);
    }
    remove_string_list(ids);
    return 0;
}

// vok select <target-id>
int cmd_select(int argc, char** argv) {
    if (argc != 3) vok_error(ERR_INVALID_OPTIONS, "select", VOK_ERROR_QUIT);
    if (!require_target(argv[2])) return missing_id_status;
    // The settings file keeps a value's first CONFIG_VALUE_SIZE - 1 characters:
    // a longer id would come back as another target's.
    if (strlen(argv[2]) >= CONFIG_VALUE_SIZE) {
        char msg[VOK_PATH_SIZE];
        snprintf(msg, sizeof msg, "a target id of more than %d characters can't be the default target",
                 CONFIG_VALUE_SIZE - 1);
        vok_error(ERR_INTERNAL, msg, VOK_ERROR_QUIT);
    }
    if (set_default_target_checked(argv[2], is_target_still_there) != 0)
        vok_error(ERR_NO_TARGET, argv[2], VOK_ERROR_QUIT);
    VOK_PRINTF(1, "Target \"%s\" is now the default target.\n", argv[2]);
    return 0;
}

// vok __complete <command> <words...>: the shells' completion scripts ask
// for the candidates of the last word, one a line (not in the usage: it is
// no command for people).
int cmd_complete(int argc, char** argv) {
    string_list* found = complete_command_line(argc > 2 ? argv[2] : "", argc > 3 ? argc - 3 : 0, argv + 3);
    for (string_list* s = found; s; s = s->next) printf("%s\n", s->str);
    if (found) remove_string_list(found);
    return 0;
}

int no_levelled_output(void) { return 0; }

// With --json, standard output holds one document whatever happens: the
// levelled lines (reports, listings) go to standard error or nowhere, and a
// report that ends the process leaves an error document.
void enter_json_mode(int argc, char** argv) {
    if (argc < 3 || !(is_word(argv[1], "list") || is_word(argv[1], "show") || is_word(argv[1], "query"))) return;
    bool json = false;
    for (int i = 2; i < argc; ++i) json = json || is_word(argv[i], "--json");
    if (!json) return;
    set_print_level_provider(no_levelled_output);
    set_quit_report_hook(json_error_document);
}

const char* const commands[] = {"action", "query", "list", "show", "create", "remove", "select", "help"};

// vok help, vok --help: the usage texts, then what came after them.
void print_help(FILE* out) {
    fprintf(out, "usage\n");
    for (USAGE_TYPE t : {USAGE_CREATE, USAGE_REMOVE, USAGE_SELECT, USAGE_LIST, USAGE_SHOW, USAGE_ACTION, USAGE_QUERY})
        fprintf(out, "%s\n", get_usage_text(t));
    fprintf(out,
            "vok action --dry-run <target-plugin-id> -- <action-name> <arguments>\n"
            "vok list ... --json, vok show ... --json, vok query ... --json: the answer as one JSON document\n"
            "vok help | --help | --version\n");
}

// "unknown command X; did you mean Y?" and the usage on standard error; 2.
int unknown_command(const char* word) {
    string_list* names = NULL;
    for (const char* c : commands) names = names ? append_string_to_list(names, c) : create_string_list(c);
    const char* close = closest_value(word, names);
    fprintf(stderr, "unknown command %s%s%s%s\n", word, close ? "; did you mean " : ".", close ? close : "",
            close ? "?" : "");
    remove_string_list(names);
    print_help(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    plat_init_main(&argc, &argv);
    // The shells read a completion's output line by line: nothing but the
    // candidates may reach it, not even a warning of start-up.
    if (argc >= 2 && is_word(argv[1], "__complete")) set_print_level_provider(no_levelled_output);
    enter_json_mode(argc, argv);
    start_up_commands();

    if (argc < 2) print_usage(USAGE_ALL);
    const char* cmd = argv[1];
    if (is_word(cmd, "action")) return cmd_action(argc, argv);
    if (is_word(cmd, "query")) return cmd_query(argc, argv);
    if (is_word(cmd, "list")) return cmd_list(argc, argv);
    if (is_word(cmd, "show")) return cmd_show(argc, argv);
    if (is_word(cmd, "create")) return cmd_create(argc, argv);
    if (is_word(cmd, "remove")) return cmd_remove(argc, argv);
    if (is_word(cmd, "select")) return cmd_select(argc, argv);
    if (is_word(cmd, "__complete")) return cmd_complete(argc, argv);
    if (is_word(cmd, "help") || is_word(cmd, "--help") || is_word(cmd, "-h")) {
        print_help(stdout);
        return 0;
    }
    if (is_word(cmd, "--version")) {
        printf("vok %s (commit %s)\n", VOK_VERSION_TEXT, VOK_COMMIT_TEXT);
        return 0;
    }
    return unknown_command(cmd);
}
