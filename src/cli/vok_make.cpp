// vok_make: builds the project whose folder is the parent of the working
// directory, for a platform, architecture, toolchain and project type, by
// finding (or creating) the target and running "<installation>/bin/vok action".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_load.h"
#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/target_action.h"
#include "catalogue/toolchain.h"
#include "cli/catalogue_json.h"
#include "cli/combinations.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/explanation.h"
#include "cli/inspection.h"
#include "cli/make_options.h"
#include "cli/presets.h"
#include "cli/resolution.h"
#include "cli/startup.h"
#include "cli/suggestion.h"
#include "common/json.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "config/layout.h"
#include "config/settings.h"
#include "engine/execute_run.h"
#include "platform/command_words.h"
#include "platform/platform.h"
#include "registry/plugin.h"

namespace {

const size_t FIELD_MAX = VOK_PATH_SIZE - 1;
const size_t OPS_MAX = VOK_CMD_SIZE - 1;

const char USAGE_TEXT[] =
    "\tvok_make\t[-v|--version]\t\t\t*platform version\n"
    "\t\t\t[-n|--name]\t\t\tplatform name\n"
    "\t\t\t[-r|--root_id]\t\t\t*rootstrap id\n"
    "\t\t\t[-a|--arch]\t\t\t*architecture\n"
    "\t\t\t[-t|--toolchain]\t\t*toolchain\n"
    "\t\t\t[-p|--project_type]\t\t*project type (app/sharedLib/staticLib)\n"
    "\t\t\t[-c|--configuration]\t\tbuild configuration (Debug/Release)\n"
    "\t\t\tmake option";

const char EXAMPLES_TEXT[] =
    "\n\t$ vok_make -v \"Mobile 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" all"
    "\n\t$ vok_make -v \"Mobile 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" clean"
    "\n\t$ vok_make -v \"Mobile 2.4\" -a \"armel\" -t \"GCC-4.9\" -p \"sharedLib\" all -j4"
    "\n\t$ vok_make -v \"Mobile 2.4\" -n \"Zavri Emulator 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" all"
    "\n\t$ vok_make -r \"mobile-2.4-emulator.core\" -a \"armel\" -t \"GCC-4.9\" -p \"sharedLib\" all -j4";

// The example lines of EXAMPLES_TEXT whose request one of combos builds;
// when none can, examples from those combinations. Null combos: the SDK's own
// are made for it.
void print_usage_and_examples(const combination* given = NULL) {
    print_cli_usage(USAGE_TEXT);
    printf("\n");
    combination* made = given ? NULL : get_combinations();
    const combination* combos = given ? given : made;
    std::string kept;
    for (const char* line = EXAMPLES_TEXT; *line;) {
        const char* end = strchr(line + 1, '\n');
        std::string one(line, end ? static_cast<size_t>(end - line) : strlen(line));
        std::vector<std::string> words;
        plat_split_command_line(one.c_str() + one.find('$') + 2, &words);
        if (is_buildable_example(words, combos)) kept += one;
        line = end ? end : line + one.size();
    }
    if (kept.empty()) kept = "\n" + sdk_examples(combos);
    if (made) remove_combination_list(made);
    if (!kept.empty() && kept.back() == '\n') kept.pop_back();
    print_cli_example(kept.c_str());
}

// A label, every value followed by ", ", and a line end; releases the list.
void print_value_list(const char* label, string_list* list) {
    printf("%s", label);
    for (string_list* it = list; it; it = it->next) printf("%s, ", it->str ? it->str : "(null)");
    printf("\n");
    remove_string_list(list);
}

void print_help(void) {
    // One table for the examples and the SDK section: at thousands of
    // descriptors making it is most of what the help costs.
    combination* combos = get_combinations();
    print_usage_and_examples(combos);
    printf("\n");
    print_value_list("Platform Versions:\t", get_rootstrap_versions());
    print_value_list("Toolchains:\t\t", get_toolchain_names());
    print_value_list("Architectures:\t\t", get_toolchain_archs());
    string_list* configurations = get_declared_configurations();
    if (configurations) print_value_list("Configurations:\t\t", configurations);
    printf("\nOptions beyond the usage line:\n");
    for (const make_flag& f : make_flag_options) {
        std::string names = f.short_name ? std::string(f.short_name) + ", " + f.long_name : f.long_name;
        printf("  %-20s %s\n", names.c_str(), f.meaning);
    }
    // The value options the usage line leaves out.
    for (const make_option& o : make_value_options) {
        if (o.short_name) continue;
        std::string names = std::string(o.long_name) + " NAME";
        printf("  %-20s %s\n", names.c_str(), o.meaning);
    }
    print_sdk_section(combos);
    if (combos) remove_combination_list(combos);
}

void print_too_long(const char* what, size_t max) {
    char msg[256];
    snprintf(msg, sizeof msg, "%s longer than %zu characters.", what, max);
    print_cli_error(msg);
}

void set_field(char* field, const char* value) { snprintf(field, FIELD_MAX + 1, "%s", value); }

void json_list_taken(json_writer* w, const char* key, string_list* list) {
    json_string_list(w, key, list);
    if (list) remove_string_list(list);
}

// vok_make --help --json: the options, the values the help lists and the
// combinations of this SDK.
void print_help_json(void) {
    json_writer w;
    json_begin_document(&w);
    json_open_array(&w, "options");
    for (const make_option& o : make_value_options) {
        json_open_object(&w, NULL);
        json_string(&w, "long", o.long_name);
        json_string(&w, "short", o.short_name);
        json_string(&w, "value", o.value);
        json_bool(&w, "required", o.need != MAKE_OPTION_OPTIONAL);
        const char* other = NULL;
        if (o.need == MAKE_OPTION_PLATFORM)
            other = make_value_options[&o == &make_value_options[MAKE_VERSION] ? MAKE_ROOT_ID : MAKE_VERSION].long_name;
        json_string(&w, "or", other);
        json_string(&w, "meaning", o.meaning);
        json_close_object(&w);
    }
    for (const make_flag& f : make_flag_options) {
        json_open_object(&w, NULL);
        json_string(&w, "long", f.long_name);
        json_string(&w, "short", f.short_name);
        json_string(&w, "value", NULL);
        json_bool(&w, "required", 0);
        json_string(&w, "or", NULL);
        json_string(&w, "meaning", f.meaning);
        json_close_object(&w);
    }
    json_close_array(&w);
    json_list_taken(&w, "platform_versions", get_rootstrap_versions());
    json_list_taken(&w, "toolchains", get_toolchain_names());
    json_list_taken(&w, "architectures", get_toolchain_archs());
    json_list_taken(&w, "configurations", get_declared_configurations());
    json_open_array(&w, "combinations");
    combination* rows = get_combinations();
    for (combination* c = rows; c; c = c->next) {
        json_open_object(&w, NULL);
        json_string(&w, "platform_version", c->platform_version);
        json_string(&w, "platform_name", c->platform_name);
        json_string(&w, "rootstrap_id", c->rootstrap_id);
        json_string(&w, "architecture", c->architecture);
        json_string(&w, "toolchain", c->toolchain);
        json_string_list(&w, "project_types", c->project_types);
        json_close_object(&w);
    }
    if (rows) remove_combination_list(rows);
    json_close_array(&w);
    json_print_document(&w);
}

// Whether a word after --help asks for the JSON help: the words are read as
// options are, so the value of a value option is never taken for it.
bool help_as_json(int argc, char** argv, int from) {
    for (int i = from; i < argc; ++i) {
        if (find_make_value_option(argv[i]) >= 0)
            ++i;
        else if (find_make_flag_option(argv[i]) == MAKE_JSON)
            return true;
    }
    return false;
}

// What a dry run plans, for its JSON document.
struct dry_run_plan {
    const char* const* fields;  // in the order of the option table
    const std::vector<std::string>* make_options;
    const char* sdk_path;
    const char* app_id;
    bool json;
};

// vok_make --dry-run --json: the resolved request, the target, the command,
// the output folder and each step of the make action.
void print_dry_run_json(const dry_run_plan* plan, target* t, const char* target_id,
                        const std::vector<std::string>& command, const std::vector<planned_step>& steps,
                        const std::string& folder) {
    json_writer w;
    json_begin_document(&w);
    json_open_object(&w, "request");
    const char* const* f = plan->fields;
    json_string(&w, "platform_version", is_empty(f[MAKE_VERSION]) ? NULL : f[MAKE_VERSION]);
    json_string(&w, "platform_name", is_empty(f[MAKE_NAME]) ? NULL : f[MAKE_NAME]);
    json_string(&w, "rootstrap_id", is_empty(f[MAKE_ROOT_ID]) ? NULL : f[MAKE_ROOT_ID]);
    json_string(&w, "architecture", f[MAKE_ARCH]);
    json_string(&w, "toolchain", f[MAKE_TOOLCHAIN]);
    json_string(&w, "project_type", f[MAKE_PROJECT_TYPE]);
    json_string(&w, "configuration", f[MAKE_CONFIGURATION]);
    json_string(&w, "sdk_path", plan->sdk_path);
    json_string(&w, "application_id", plan->app_id);
    json_string_array(&w, "make_options", *plan->make_options);
    json_close_object(&w);
    json_open_object(&w, "target");
    json_string(&w, "id", target_id);
    json_string(&w, "rootstrap_id", t ? t->rootstrap_id : NULL);
    json_string(&w, "toolchain_id", t ? t->toolchain_id : NULL);
    json_bool(&w, "exists", !is_chosen_target_new());
    json_close_object(&w);
    json_string_array(&w, "command", command);
    json_string(&w, "output_folder", folder.c_str());
    json_open_array(&w, "steps");
    for (const planned_step& step : steps) {
        json_open_object(&w, NULL);
        json_string(&w, "program", step.program.c_str());
        json_string(&w, "script", step.script.empty() ? NULL : step.script.c_str());
        json_string_array(&w, "words", step.words);
        json_close_object(&w);
    }
    json_close_array(&w);
    json_print_document(&w);
}

// vok_make --dry-run, once the request has resolved: the target it would
// create (staged in memory, so the action sees it as the real run's vok
// will), the command it would run, and the steps of the action that command
// runs, shown by the engine's dry run; nothing is created, written or run.
int print_dry_run(const std::vector<std::string>& words, const char* target_id, const char* proj_path,
                  const char* configuration, const dry_run_plan* plan) {
    printf("Dry run: nothing is created, written or run.\n");
    target* t = search_target_id(target_id);
    printf(is_chosen_target_new() ? "Target %s would be created from rootstrap %s and toolchain %s.\n"
                                  : "Target %s exists: rootstrap %s, toolchain %s.\n",
           target_id, t ? t->rootstrap_id : "(null)", t ? t->toolchain_id : "(null)");
    printf("Command:\n  POSIX shell: %s\n  cmd.exe:     %s\n", posix_shell_line(words).c_str(),
           cmd_exe_line(words).c_str());
    // The words that vok takes after the action's name, as the real vok gets
    // them: those after "action <target> -- make" (bear's words come before).
    string_list* arguments = NULL;
    size_t at = 0;
    while (at < words.size() && words[at] != "action") ++at;
    for (size_t i = at + 4; i < words.size(); ++i)
        arguments = arguments ? append_string_to_list(arguments, words[i].c_str())
                              : create_string_list(words[i].c_str());
    fflush(stdout);
    std::vector<planned_step> steps;
    action_context ctx;
    ctx.dry_run = true;
    if (plan->json) ctx.plan = &steps;
    if (!is_target_action_available(target_id, "make")) vok_error(ERR_NO_ACTION, "make", VOK_ERROR_RETURN);
    int ret = execute_target_action(target_id, "make", arguments, ctx);
    if (arguments) remove_string_list(arguments);
    if (ret != 0) return -1;
    // The folder the build action names in its "Built:" line.
    std::string folder = std::string(proj_path) + "/" + configuration + "/" + target_id;
    printf("Would build into: %s\n", folder.c_str());
    if (plan->json) print_dry_run_json(plan, t, target_id, words, steps, folder);
    return 0;
}

// "Not given: ..." for the request's missing options; platform_only: only
// the platform is missing.
void print_not_given(const char* const* fields, bool platform_only) {
    std::string missing;
    if (!platform_only) {
        for (int f : {MAKE_ARCH, MAKE_TOOLCHAIN, MAKE_PROJECT_TYPE}) {
            if (!is_empty(fields[f])) continue;
            const make_option& o = make_value_options[f];
            missing += std::string(missing.empty() ? "" : ", ") + o.short_name + " (" + o.long_name + ")";
        }
    }
    if (is_empty(fields[MAKE_VERSION]) && is_empty(fields[MAKE_ROOT_ID]))
        missing += std::string(missing.empty() ? "" : "; also ") + "-v (--version) or -r (--root_id)";
    printf("Not given: %s.\n", missing.c_str());
}

// Warnings on standard error for words that are most likely slips: a value
// that is one of our options (its option probably lacks its value), and a
// make option close to one of our long options.
void warn_of_slips(int argc, char** argv, const std::vector<std::string>& make_options) {
    for (int i = 1; i < argc; ++i) {
        if (find_make_flag_option(argv[i]) == MAKE_HELP) break;
        if (find_make_value_option(argv[i]) < 0 || i + 1 >= argc) continue;
        const char* value = argv[++i];
        if (find_make_value_option(value) >= 0 || find_make_flag_option(value) >= 0)
            fprintf(stderr, "Warning: %s took \"%s\" for its value: %s is probably missing its value.\n", argv[i - 1],
                    value, argv[i - 1]);
    }
    for (const std::string& word : make_options) {
        std::string meant = near_make_option(word.c_str());
        if (!meant.empty())
            fprintf(stderr, "Warning: \"%s\" is no option of vok_make and goes to make; did you mean %s?\n",
                    word.c_str(), meant.c_str());
    }
}

// vok_make --list-presets [--json].
int list_presets(const preset_file& file, int loaded, bool as_json) {
    const std::string shown = shown_path(file.path.c_str());
    if (as_json) {
        json_writer w;
        json_begin_document(&w);
        json_string(&w, "file", shown.c_str());
        json_string(&w, "default", file.default_name.empty() ? NULL : file.default_name.c_str());
        json_open_array(&w, "presets");
        for (const preset& p : file.presets) {
            json_open_object(&w, NULL);
            json_string(&w, "name", p.name.c_str());
            for (int option = 0; option < MAKE_VALUE_OPTION_COUNT; ++option) {
                const char* key = preset_field_name(option);
                if (key) json_string(&w, key, p.values[option].empty() ? NULL : p.values[option].c_str());
            }
            json_string_array(&w, "make_options", p.make_options);
            json_close_object(&w);
        }
        json_close_array(&w);
        json_print_document(&w);
        return 0;
    }
    if (loaded == 1) {
        printf("No presets: %s does not exist (vok_make --save-preset NAME <options> writes it).\n", shown.c_str());
        return 0;
    }
    printf("Presets in %s:\n", shown.c_str());
    for (const preset& p : file.presets)
        printf("  %s%s: %s\n", p.name.c_str(), p.name == file.default_name ? " (default)" : "", preset_words(p).c_str());
    if (file.presets.empty()) printf("  (none)\n");
    return 0;
}

// The preset's fields into the values the command line left empty. The
// platform goes as a whole: -v or -r given beside the preset replaces its
// version, rootstrap id and name. Its make options go when none were given.
void apply_preset(const preset& p, std::string values[MAKE_VALUE_OPTION_COUNT],
                  std::vector<std::string>* make_options) {
    const bool platform_given = !values[MAKE_VERSION].empty() || !values[MAKE_ROOT_ID].empty();
    for (int option = 0; option < MAKE_VALUE_OPTION_COUNT; ++option) {
        if (!preset_field_name(option) || !values[option].empty()) continue;
        const bool platform = option == MAKE_VERSION || option == MAKE_ROOT_ID || option == MAKE_NAME;
        if (platform && platform_given) continue;
        values[option] = p.values[option];
    }
    if (make_options->empty()) *make_options = p.make_options;
}

// "Error: <file>: <why>." for a presets file that cannot be used.
void print_presets_error(const preset_file& file, const std::string& why) {
    print_cli_error((shown_path(file.path.c_str()) + ": " + why + ".").c_str());
}

// The error for a preset name the file lacks, with what it offers.
void print_no_such_preset(const preset_file& file, int loaded, const std::string& name) {
    const std::string shown = shown_path(file.path.c_str());
    if (loaded == 1) {
        print_cli_error(("There is no preset \"" + name + "\": " + shown + " does not exist.").c_str());
        printf("vok_make --save-preset %s <options> writes it.\n", name.c_str());
        return;
    }
    print_cli_error(("There is no preset \"" + name + "\" in " + shown + ".").c_str());
    std::string offered;
    string_list* list = NULL;
    for (const preset& p : file.presets) {
        list = list ? append_string_to_list(list, p.name.c_str()) : create_string_list(p.name.c_str());
        offered += (offered.empty() ? "" : ", ") + p.name;
    }
    char meant[VOK_PATH_SIZE + 32];
    suggestion_text(meant, sizeof meant, name.c_str(), list);
    if (list) remove_string_list(list);
    printf("Presets offered: %s%s%s\n", offered.empty() ? "(none)" : offered.c_str(), *meant ? "; " : ".", meant);
}

}  // namespace

namespace {

// What one run of vok_make works with, filled step by step.
struct make_run {
    int argc;
    char** argv;
    char cmd[VOK_CMD_SIZE];
    char pwd[VOK_PATH_SIZE];
    char platform_ver[VOK_PATH_SIZE];
    char platform_name[VOK_PATH_SIZE];
    char root_id[VOK_PATH_SIZE];
    char preset_name[VOK_PATH_SIZE];
    char save_name[VOK_PATH_SIZE];
    char build_configuration[VOK_PATH_SIZE];
    char arch[VOK_PATH_SIZE];
    char toolchain_arg[VOK_PATH_SIZE];
    char project_type[VOK_PATH_SIZE];
    // Room for the key prefix too, so that a long project type is never cut.
    char real_project_type[VOK_PATH_SIZE + sizeof(CLI_ARTEFACT_TYPE_PREFIX)];
    char ops[VOK_CMD_SIZE];
    char reference_proj_path[VOK_PATH_SIZE];
    owned_text proj_path, sdk_path, app_id, target_id;
    std::string values[MAKE_VALUE_OPTION_COUNT];
    bool flags[MAKE_FLAG_OPTION_COUNT];
    std::vector<std::string> make_options;        // as make gets them
    std::vector<std::string> given_make_options;  // as given, for a preset
    preset_file presets;
    int presets_loaded;
    std::vector<std::string> command;  // the delegated command's words
    std::string database;              // the compilation database's path

    char* fields[MAKE_VALUE_OPTION_COUNT];  // the fields above in the order of the option table

    void bind_fields() {
        char* const order[MAKE_VALUE_OPTION_COUNT] = {arch,          toolchain_arg,       platform_ver,
                                                      platform_name, build_configuration, project_type,
                                                      root_id,       preset_name,         save_name};
        for (int option = 0; option < MAKE_VALUE_OPTION_COUNT; ++option) fields[option] = order[option];
    }
};

// A step's result when the run goes on to the next step; any other result
// is the status the run ends with.
const int GO_ON = 1;

// Reads the words into run; ends the run at a value option without its
// value, at --tool-version and at --help.
int read_command_line(make_run* run) {
    int help_at = 0;
    make_reading reading =
        read_make_words(run->argc, run->argv, run->values, run->flags, &run->make_options, &help_at);
    if (reading == MAKE_READ_NO_VALUE) {
        print_usage_and_examples();
        const char* last = run->argv[run->argc - 1];
        const make_option& o = make_value_options[find_make_value_option(last)];
        print_cli_error(
            (std::string(last) + " is the last word and has no value: give the " + o.value + " after it.").c_str());
        return -1;
    }
    if (run->flags[MAKE_TOOL_VERSION]) {
        printf("vok_make %s (commit %s)\n", VOK_VERSION_TEXT, VOK_COMMIT_TEXT);
        return 0;
    }
    if (reading == MAKE_READ_HELP) {
        if (run->flags[MAKE_JSON] || help_as_json(run->argc, run->argv, help_at + 1))
            print_help_json();
        else
            print_help();
        return 0;
    }
    return GO_ON;
}

// The working directory, and the project folder and SDK root it lies in.
int find_folders(make_run* run) {
    if (plat_getcwd(run->pwd, FIELD_MAX) != 0) {
        print_cli_error("Cannot read the working directory.");
        return -1;
    }
    run->proj_path.reset(get_project_path(run->pwd));
    run->sdk_path.reset(get_sdk_path(run->pwd));
    return GO_ON;
}

// Presets: read only when they are asked for, or when no platform option was
// given and the file's default may stand in for them; the chosen one fills
// what the command line left empty. Ends the run at --list-presets.
int choose_preset(make_run* run) {
    const std::string* values = run->values;
    bool platform_options_given = false;
    for (int option : {MAKE_VERSION, MAKE_NAME, MAKE_ROOT_ID, MAKE_ARCH, MAKE_TOOLCHAIN, MAKE_PROJECT_TYPE})
        platform_options_given = platform_options_given || !values[option].empty();
    preset_file& presets = run->presets;
    run->presets_loaded = 1;
    presets.path = presets_path(run->proj_path.get());
    if (run->flags[MAKE_LIST_PRESETS] || !values[MAKE_PRESET].empty() ||
        (!platform_options_given && values[MAKE_SAVE_PRESET].empty())) {
        std::string why;
        run->presets_loaded = load_presets(presets.path, &presets, &why);
        if (run->presets_loaded < 0) {
            print_presets_error(presets, why);
            return -1;
        }
    }
    if (run->flags[MAKE_LIST_PRESETS]) return list_presets(presets, run->presets_loaded, run->flags[MAKE_JSON]);
    std::string chosen = values[MAKE_PRESET];
    if (chosen.empty() && !platform_options_given && values[MAKE_SAVE_PRESET].empty())
        chosen = presets.default_name;
    if (chosen.empty()) return GO_ON;
    const preset* p = find_preset(presets, chosen);
    if (!p) {
        print_no_such_preset(presets, run->presets_loaded, chosen);
        return -1;
    }
    printf("PRESET\t\t: %s%s (%s)\n", chosen.c_str(), values[MAKE_PRESET].empty() ? ", the default" : "",
           shown_path(presets.path.c_str()).c_str());
    apply_preset(*p, run->values, &run->make_options);
    return GO_ON;
}

// The values into their fields, the warnings of likely slips, and the
// checks of the request: an option that goes with another, the options
// every build needs.
int check_request(make_run* run) {
    for (int option = 0; option < MAKE_VALUE_OPTION_COUNT; ++option) {
        // A value cut to fit would name another platform, target or configuration.
        if (run->values[option].size() > FIELD_MAX) {
            const make_option& o = make_value_options[option];
            std::string names = o.short_name ? std::string(o.short_name) + " (" + o.long_name + ")" : o.long_name;
            print_too_long(("The value of " + names + " is").c_str(), FIELD_MAX);
            return -1;
        }
        set_field(run->fields[option], run->values[option].c_str());
    }
    warn_of_slips(run->argc, run->argv, run->make_options);
    if (run->flags[MAKE_JSON] && !run->flags[MAKE_DRY_RUN]) {
        print_cli_error("--json goes with --help or --dry-run: vok_make --help --json, vok_make --dry-run --json ....");
        return -1;
    }
    run->given_make_options = run->make_options;
    // The database must list every source of the target, not only those this
    // build finds out of date.
    if (run->flags[MAKE_COMPILE_COMMANDS]) run->make_options.push_back("-B");
    if (run->flags[MAKE_DRY_RUN]) set_target_creation(0);

    char* const* fields = run->fields;
    if (is_empty(run->arch) || is_empty(run->toolchain_arg) || is_empty(run->project_type)) {
        print_cli_error("Toolchain, architecture and project_type should be set.");
        print_not_given(fields, false);
        if (run->argc == 1) print_cli_usage(USAGE_TEXT);
        printf("Run vok_make --help for the platforms, architectures and toolchains of this SDK.\n");
        return -1;
    }
    if (is_empty(run->platform_ver) && is_empty(run->root_id)) {
        print_cli_error("Platform version or rootstrap ID should be set.");
        print_not_given(fields, true);
        printf("Run vok_make --help for the platforms, architectures and toolchains of this SDK.\n");
        return -1;
    }
    return GO_ON;
}

// --save-preset: writes the request as the preset and ends the run.
int save_request_as_preset(make_run* run) {
    preset saved;
    saved.name = run->save_name;
    for (int option = 0; option < MAKE_VALUE_OPTION_COUNT; ++option)
        if (preset_field_name(option)) saved.values[option] = run->values[option];
    saved.make_options = run->given_make_options;
    saved.has_make_options = !run->given_make_options.empty();
    std::string why;
    if (save_preset(run->presets.path, saved, &why) != 0) {
        print_presets_error(run->presets, why);
        return -1;
    }
    printf("Preset \"%s\" saved in %s: %s\n", run->save_name, shown_path(run->presets.path.c_str()).c_str(),
           preset_words(saved).c_str());
    return 0;
}

// The make options as the options value, which must fit its field; the
// project folder; the application id, which an application needs.
int inspect_project(make_run* run) {
    // Each make option must reach make as the one word it is here.
    const std::string value = plat_options_value(run->make_options);
    if (value.size() > OPS_MAX) {
        print_too_long("Make options are", OPS_MAX);
        return -1;
    }
    memcpy(run->ops, value.c_str(), value.size() + 1);

    const char* proj_path = run->proj_path.get();
    if (!is_project_folder(proj_path)) {
        explain_no_project(run->pwd, proj_path);
        return -1;
    }
    if (strncmp(run->project_type, "sharedLib", 9) == 0 || strncmp(run->project_type, "staticLib", 9) == 0) {
        run->app_id.reset(copy_text(""));
    } else {
        run->app_id.reset(get_appid(run->proj_path.get(), run->reference_proj_path));
        if (!run->app_id) {
            print_cli_error("Error is occurred while getting ID from manifest.xml");
            return -1;
        }
    }
    // An app built without its id would look like success and run as nothing.
    if (*run->app_id == '\0' && get_appid_reading() == APPID_UNREADABLE) return -1;
    if (*run->app_id == '\0' && get_appid_reading() == APPID_NOT_DECLARED) {
        std::string manifest = std::string(proj_path) + PLAT_SEP_STR + "zavri-manifest.xml";
        print_cli_error_fmt("%s declares no application id: no ui-application or service-application element "
                            "has an appid attribute.",
                            shown_path(manifest.c_str()).c_str());
        return -1;
    }
    print_project_root_hint(run->pwd, proj_path);
    return GO_ON;
}

// The build configuration (Debug when not given) against the toolchain that
// resolution will take, and the artefact-type key.
int resolve_configuration(make_run* run) {
    if (is_empty(run->build_configuration)) set_field(run->build_configuration, "Debug");
    snprintf(run->real_project_type, sizeof run->real_project_type, "%s.%s", CLI_ARTEFACT_TYPE_PREFIX,
             run->project_type);
    // Without a toolchain, resolution explains itself.
    owned_string_list candidates(get_toolchain(run->toolchain_arg, run->arch, run->real_project_type));
    if (candidates && check_build_configuration(run->build_configuration, candidates->str) != 0) return -1;
    return GO_ON;
}

void print_summary(const make_run* run) {
    if (is_set_value(run->platform_ver)) printf("PLATFORM_VER\t: %s\n", run->platform_ver);
    if (is_set_value(run->platform_name)) printf("PLATFORM_NAME\t: %s\n", run->platform_name);
    if (is_set_value(run->root_id)) printf("ROOTSTRAP_ID\t: %s\n", run->root_id);
    printf("ARCHITECTURE\t: %s\n", run->arch);
    printf("TOOLCHAIN\t: %s\n", run->toolchain_arg);
    printf("BUILD_CONFIG\t: %s\n", run->build_configuration);
    printf("PROJECT_TYPE\t: %s\n", run->project_type);
    printf("PROJECT_PATH\t: %s\n", run->proj_path.get());
    printf("SDK_PATH\t: %s\n", run->sdk_path.get());
    if (is_set_value(run->reference_proj_path)) printf("REFERENCE_PROJ\t: %s\n", run->reference_proj_path);
    printf("APPLICATION_ID\t: %s\n", run->app_id.get());
}

// The target pairing the toolchain and the rootstrap of the request,
// created when there is none (a dry run only stages it).
int find_or_create_target(make_run* run) {
    if (is_empty(run->root_id))
        run->target_id.reset(get_target(run->platform_name, run->platform_ver, run->arch, run->toolchain_arg,
                                        run->real_project_type));
    else
        run->target_id.reset(
            get_target_by_root_id(run->root_id, run->arch, run->toolchain_arg, run->real_project_type));
    if (!run->target_id) {
        print_cli_error("Failed to create target.");
        const cli_request request = {run->platform_ver, run->platform_name, run->root_id,
                                     run->arch,         run->toolchain_arg, run->project_type};
        explain_unresolved_request(&request);
        return -1;
    }
    return GO_ON;
}

// The delegated command's words (under bear for --compile-commands), whose
// command line must fit its field.
int compose_command(make_run* run) {
    run->command = make_command_words(get_install_dir(), run->target_id.get(), run->ops, run->proj_path.get(),
                                      run->sdk_path.get(), run->app_id.get(), run->build_configuration);
    int composed = compose_make_command(run->cmd, sizeof run->cmd, run->command);
    if (composed == -2) {
        print_cli_error("The installation folder holds a double quote: vok cannot be run from it.");
        return -1;
    }
    run->database = std::string(run->proj_path.get()) + PLAT_SEP_STR + "compile_commands.json";
    if (composed == 0 && run->flags[MAKE_COMPILE_COMMANDS]) {
        run->command = bear_words(run->database.c_str(), run->command);
        composed = compose_make_command(run->cmd, sizeof run->cmd, run->command);
    }
    if (composed != 0) {
        print_too_long("The build command is", OPS_MAX);
        return -1;
    }
    return GO_ON;
}

// Runs the delegated command and ends with its success or failure.
int hand_over_build(make_run* run) {
    // Target creation was the last XML work of the run.
    release_xml_parser();

    // The vok we start may take our check of the catalogue cache for its
    // own, unless this run changed the catalogue (a new target).
    std::string token;
    if (!is_chosen_target_new() && get_catalogue_token(&token) == 0) plat_setenv(VOK_CATALOGUE_TOKEN, token.c_str());

    // Our lines must reach the console before the build's own.
    fflush(stdout);
    int ret = plat_run_words(run->command);
    const bool compile_commands = run->flags[MAKE_COMPILE_COMMANDS];
    if (ret == -1 && compile_commands) {
        // Nothing was built, so this line says all there is.
        print_cli_error("bear could not be started: it writes the compilation database (Debian package bear).");
    } else if (ret != 0) {
        char msg[64];
        snprintf(msg, sizeof msg, "The build failed (status %d).", ret);
        print_cli_error(msg);
    }
    std::string why;
    if (ret == 0 && compile_commands && drop_configure_entries(run->database.c_str(), &why) != 0) {
        print_cli_error(
            ("The compilation database " + run->database + " could not be rewritten: " + why + ".").c_str());
        ret = -1;
    }
    return ret == 0 ? 0 : -1;
}

int run_vok_make(int argc, char** argv) {
    start_up_commands();
    make_run run{};
    run.argc = argc;
    run.argv = argv;
    run.bind_fields();
    int step = read_command_line(&run);
    if (step == GO_ON) step = find_folders(&run);
    if (step == GO_ON) step = choose_preset(&run);
    if (step == GO_ON) step = check_request(&run);
    if (step == GO_ON && !is_empty(run.save_name)) return save_request_as_preset(&run);
    if (step == GO_ON) step = inspect_project(&run);
    if (step == GO_ON) step = resolve_configuration(&run);
    if (step == GO_ON) {
        print_summary(&run);
        step = find_or_create_target(&run);
    }
    if (step == GO_ON) step = compose_command(&run);
    if (step != GO_ON) return step;
    // The dry run's engine still reads the catalogues' documents.
    if (run.flags[MAKE_DRY_RUN]) {
        const dry_run_plan plan = {run.fields, &run.make_options, run.sdk_path.get(), run.app_id.get(),
                                   run.flags[MAKE_JSON]};
        return print_dry_run(run.command, run.target_id.get(), run.proj_path.get(), run.build_configuration, &plan);
    }
    return hand_over_build(&run);
}

}  // namespace

// With --json, standard output holds one document whatever happens: our own
// lines go to standard error, and a failure leaves an error document there.
int main(int argc, char** argv) {
    plat_init_main(&argc, &argv);
    const bool json = help_as_json(argc, argv, 1);
    if (json) {
        json_set_document_stream(plat_divert_stdout());
        set_quit_report_hook(json_error_document);
    }
    int ret = run_vok_make(argc, argv);
    if (json && ret != 0 && json_documents_printed() == 0) {
        const char* why = first_cli_error();
        json_error_document(0, *why ? why : "vok_make failed: standard error holds its lines.");
    }
    return ret;
}
