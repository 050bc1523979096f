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
