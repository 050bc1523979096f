// The options of vok_make: one table serves reading its command line,
// completing it in a shell and describing it in JSON.
#ifndef CLI_MAKE_OPTIONS_H
#define CLI_MAKE_OPTIONS_H

#include <string>
#include <vector>

// How much a value option is needed.
enum make_option_need {
    MAKE_OPTION_OPTIONAL = 0,
    MAKE_OPTION_REQUIRED = 1,
    MAKE_OPTION_PLATFORM = 2  // this or the other platform option (version or rootstrap id)
};

// The value options, in the order an argument is matched against them.
enum make_value_option {
    MAKE_ARCH,
    MAKE_TOOLCHAIN,
    MAKE_VERSION,
    MAKE_NAME,
    MAKE_CONFIGURATION,
    MAKE_PROJECT_TYPE,
    MAKE_ROOT_ID,
    MAKE_PRESET,
    MAKE_SAVE_PRESET,
    MAKE_VALUE_OPTION_COUNT
};

typedef struct {
    const char* long_name;
    const char* short_name;  // or NULL
    const char* value;  // what the value is, as the usage text says
    make_option_need need;
    const char* meaning;
} make_option;

extern const make_option make_value_options[MAKE_VALUE_OPTION_COUNT];

// The options without a value.
enum make_flag_option {
    MAKE_HELP,
    MAKE_DRY_RUN,
    MAKE_COMPILE_COMMANDS,
    MAKE_JSON,
    MAKE_TOOL_VERSION,
    MAKE_LIST_PRESETS,
    MAKE_FLAG_OPTION_COUNT
};

typedef struct {
    const char* long_name;
    const char* short_name;  // or NULL
    const char* meaning;
} make_flag;

extern const make_flag make_flag_options[MAKE_FLAG_OPTION_COUNT];

// The flag that arg names (a whole word), or -1.
int find_make_flag_option(const char* arg);

// The value option that arg names (a whole word, long or short), or -1.
int find_make_value_option(const char* arg);

// What reading vok_make's words gave.
typedef enum { MAKE_READ_DONE, MAKE_READ_NO_VALUE, MAKE_READ_HELP } make_reading;

// Reads the words argv[1] to argv[argc - 1]: a value option takes the next
// word whatever it is, into values[option] (the last one wins); a flag sets
// flags[flag]; every other word is a make option, in order. Stops at a value
// option without its value (MAKE_READ_NO_VALUE) and at --help
// (MAKE_READ_HELP, *help_at its index).
make_reading read_make_words(int argc, char** argv, std::string values[MAKE_VALUE_OPTION_COUNT],
                             bool flags[MAKE_FLAG_OPTION_COUNT], std::vector<std::string>* make_options,
                             int* help_at);

// For a make option that looks like a slip of one of ours (at most two
// edits from a long name, or a long name with "=value"), what was likely
// meant ("--dry-run", "--arch x86_64"); "" for the others, make's own long
// options and their abbreviations included.
std::string near_make_option(const char* word);

#endif
