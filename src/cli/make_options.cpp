// The options of vok_make.
#include "cli/make_options.h"

#include <string.h>

#include "cli/suggestion.h"
#include "common/vok_types.h"

// A row's index is the option's number: find_make_value_option returns it and read_make_words
// stores the value under it, so reordering rows moves values. Each of the MAKE_VALUE_OPTION_COUNT
// places needs a row, since an empty one would hand strcmp a NULL long name. A NULL short name is
// allowed.
const make_option make_value_options[MAKE_VALUE_OPTION_COUNT] = {
    {"--arch", "-a", "architecture", MAKE_OPTION_REQUIRED, "the architecture of the toolchain and the rootstrap"},
    {"--toolchain", "-t", "toolchain", MAKE_OPTION_REQUIRED, "the toolchain's name"},
    {"--version", "-v", "platform version", MAKE_OPTION_PLATFORM, "the rootstrap's platform version"},
    {"--name", "-n", "platform name", MAKE_OPTION_OPTIONAL, "the rootstrap's platform name, when a version has several"},
    {"--configuration", "-c", "build configuration (Debug/Release)", MAKE_OPTION_OPTIONAL,
     "the build configuration, Debug when not given"},
    {"--project_type", "-p", "project type (app/sharedLib/staticLib)", MAKE_OPTION_REQUIRED,
     "what the project builds, as the toolchains' PROJECT_TYPE names it"},
    {"--root_id", "-r", "rootstrap id", MAKE_OPTION_PLATFORM, "the rootstrap by its id, in place of version and name"},
    {"--preset", NULL, "preset name", MAKE_OPTION_OPTIONAL,
     "the options of that preset of vok-presets.json in the project folder; options given beside it win"},
    {"--save-preset", NULL, "preset name", MAKE_OPTION_OPTIONAL,
     "writes the options given beside it as that preset into vok-presets.json, and builds nothing"},
};

// The --help row must stay at index MAKE_HELP, because read_make_words compares the index found
// with that constant.
const make_flag make_flag_options[MAKE_FLAG_OPTION_COUNT] = {
    {"--help", "-h", "prints the usage, the examples and what this SDK offers"},
    {"--dry-run", NULL, "shows the target, the vok command and the steps of the build, and creates, writes and runs nothing"},
    {"--compile-commands", NULL, "writes compile_commands.json in the project folder for the build (with bear)"},
    {"--json", NULL, "with --help: the help as one JSON document"},
    {"--tool-version", NULL, "prints the version of vok_make and the commit it was built from"},
    {"--list-presets", NULL, "prints the presets of vok-presets.json in the project folder (with --json: as JSON)"},
};

int find_make_flag_option(const char* arg) {
    for (int i = 0; i < MAKE_FLAG_OPTION_COUNT; ++i) {
        const make_flag& f = make_flag_options[i];
        if (strcmp(arg, f.long_name) == 0 || (f.short_name && strcmp(arg, f.short_name) == 0)) return i;
    }
    return -1;
}

// Compares whole words, so "--arch=arm" is not found here and read_make_words passes it on among
// make's options; near_make_option is what turns such a word into a hint.
int find_make_value_option(const char* arg) {
    for (int i = 0; i < MAKE_VALUE_OPTION_COUNT; ++i)
        if (strcmp(arg, make_value_options[i].long_name) == 0 ||
            (make_value_options[i].short_name && strcmp(arg, make_value_options[i].short_name) == 0))
            return i;
    return -1;
}

// Sorts the words into values, flags and the rest, and stops early at help or at an option without
// a value, leaving what was read up to then. Nothing is cleared first, so the caller sets flags
// and help_at beforehand. "--json --help" has the json flag set on return, "--help --json" does
// not.
make_reading read_make_words(int argc, char** argv, std::string values[MAKE_VALUE_OPTION_COUNT],
                             bool flags[MAKE_FLAG_OPTION_COUNT], std::vector<std::string>* make_options,
                             int* help_at) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        int option = find_make_value_option(arg);
        int flag = find_make_flag_option(arg);
        if (option >= 0) {
            if (i + 1 >= argc) return MAKE_READ_NO_VALUE;
            // The next word is taken whatever it looks like: in "-t -h" the -h is the toolchain,
            // not a call for help. A repeated option keeps its last value.
            values[option] = argv[++i];
        } else if (flag == MAKE_HELP) {
            *help_at = i;
            return MAKE_READ_HELP;
        } else if (flag >= 0) {
            flags[flag] = true;
        } else {
            make_options->push_back(arg);
        }
    }
    return MAKE_READ_DONE;
}

namespace {

// make's own long options, which go to make without a word from us even
// when they look like one of ours (--jobs and --json, say).
const char* const make_long_options[] = {
    "--always-make", "--assume-new", "--assume-old", "--check-symlink-times", "--debug", "--directory",
    "--dry-run", "--environment-overrides", "--eval", "--file", "--help", "--ignore-errors", "--include-dir",
    "--jobs", "--just-print", "--keep-going", "--load-average", "--makefile", "--max-load", "--new-file",
    "--no-builtin-rules", "--no-builtin-variables", "--no-keep-going", "--no-print-directory", "--no-silent",
    "--old-file", "--output-sync", "--print-data-base", "--print-directory", "--question", "--quiet", "--recon",
    "--shuffle", "--silent", "--stop", "--touch", "--trace", "--version", "--warn-undefined-variables",
    "--what-if",
};

}  // namespace

std::string near_make_option(const char* word) {
    // A bare "--" and words with a single dash get no hint.
    if (strncmp(word, "--", 2) != 0 || !word[2]) return "";
    std::string name = word;
    const size_t eq = name.find('=');
    if (eq != std::string::npos) name.erase(eq);
    // make takes any unambiguous start of its options too.
    for (const char* m : make_long_options)
        if (strncmp(m, name.c_str(), name.size()) == 0) return "";
    // Reached only when no option of make starts with the name: "--arch=arm" gives "--arch arm",
    // while "--version=8.0" has already returned empty because make has --version too.
    if (find_make_value_option(name.c_str()) >= 0 && eq != std::string::npos)
        return name + " " + std::string(word + eq + 1);
    string_list* ours = NULL;
    for (const make_option& o : make_value_options)
        ours = ours ? append_string_to_list(ours, o.long_name) : create_string_list(o.long_name);
    // The list exists by now, made from the value options, so its head needs no test and the
    // returned pointer is not kept.
    for (const make_flag& f : make_flag_options) append_string_to_list(ours, f.long_name);
    const char* close = closest_value(name.c_str(), ours);
    // Copied before the list is freed, so the result does not depend on where close points.
    std::string out = close ? close : "";
    remove_string_list(ours);
    return out;
}
