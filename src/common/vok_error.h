// The numbered error catalogue and the usage texts of vok's commands.
#ifndef VOK_ERROR_H
#define VOK_ERROR_H

// A fixed underlying type keeps any int a valid value, so print_usage can
// refuse values outside the list instead of the program misbehaving.
typedef enum : int {
    USAGE_ALL = 0,
    USAGE_CREATE = 1,
    USAGE_REMOVE = 2,
    USAGE_SELECT = 3,
    USAGE_LIST = 4,
    USAGE_SHOW = 5,
    USAGE_ACTION = 6,
    USAGE_QUERY = 7
} USAGE_TYPE;

// Prints the usage and ends the process with status 1.
[[noreturn]] void print_usage(USAGE_TYPE usage_type);
// The one-line usage text of a command; NULL for USAGE_ALL and values
// outside the list.
const char* get_usage_text(USAGE_TYPE usage_type);

// The numbers of the error catalogue, one per message; every report names
// its number by one of these.
enum vok_error_number : int {
    // Falls to the internal message like ERR_INTERNAL; kept for the one step
    // failure that has always used it.
    ERR_BAD_STEP = 0,
    ERR_TARGET_EXISTS = 1,
    ERR_INVALID_OPTIONS = 2,
    ERR_NO_ROOTSTRAP = 3,
    ERR_NO_TOOLCHAIN = 4,
    ERR_ROOTSTRAP_CONFIG = 5,
    ERR_TOOLCHAIN_CONFIG = 6,
    ERR_NO_TARGET = 7,
    ERR_NO_DEFAULT_TARGET = 8,
    ERR_EXECUTION_PATH = 9,
    ERR_PROJECT_PATH = 10,
    ERR_NOT_CONFIGURED = 11,
    ERR_NO_PACKAGE = 12,
    ERR_NO_EXECUTABLE = 13,
    ERR_INVALID_MODE = 14,
    ERR_TOOLCHAIN_TYPE = 15,
    ERR_TARGET_NAME = 16,
    ERR_TARGET_NOT_CREATED = 17,
    ERR_NO_PROJECT_NAME = 18,
    ERR_NOT_IN_PARENT = 19,
    ERR_CANNOT_OPEN = 20,
    ERR_PLUGIN_EXECUTION = 21,
    ERR_NO_DIRECTORY = 22,
    ERR_NO_FILE = 23,
    ERR_NO_PLUGIN = 24,
    WARN_ARGUMENT_DASH = 25,
    WARN_OPTION_VALUE = 26,
    WARN_ARGUMENT_NEEDED = 27,
    WARN_INPUT_TYPE = 28,
    ERR_NO_ACTION = 29,
    WARN_ACTION_NAME = 30,
    ERR_SHARED_TARGET = 31,
    ERR_INTERNAL = 99
};

// The quit argument of vok_error.
enum vok_error_end : int { VOK_ERROR_RETURN = 0, VOK_ERROR_QUIT = 1 };

// Prints the message of `no` with `arg` at print level 1 (plus the id list
// for 3, 4 and 7), then ends the process with status 1 when quit is non-zero.
// Number 2 never returns: it prints the usage of the command named by arg.
void vok_error(int no, const char* arg, int quit);
// Called with the number and the text of a report that ends the process,
// just before it ends (a command's --json error document); NULL for none.
typedef void (*quit_report_hook)(int no, const char* report);
void set_quit_report_hook(quit_report_hook hook);
// How many reports vok_error has made so far in this process.
int vok_error_reports(void);

// The id listing that follows errors 3 (rootstraps), 4 (toolchains) and 7
// (targets). The catalogues register theirs when they start up; a number
// with none prints no listing.
typedef void (*error_listing)(void);
void set_error_listing(int no, error_listing listing);

#endif
