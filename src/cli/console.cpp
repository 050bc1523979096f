// The front-end's console lines and text tests.
#include "cli/console.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// Bounds a formatted message with its terminating NUL: text past 1023 bytes is cut off.
const size_t CLI_MSG_SIZE = 1024;

}  // namespace

// Returns 1 for equal texts, the reverse of strcmp's 0; neither pointer may be NULL.
int compare_str(const char* src, const char* dst) { return strcmp(src, dst) == 0 ? 1 : 0; }

int is_empty(const char* src) { return src[0] == '\0' ? 1 : 0; }

int is_set_value(const char* src) { return is_empty(src) ? 0 : 1; }

void print_cli_usage(const char* usage) { printf("Usage: %s\n", usage); }

void print_cli_example(const char* ex) { printf("Examples: %s\n", ex); }

// The first error the front-end printed this process, for its JSON report.
static std::string first_error;

void print_cli_error(const char* msg) {
    // An empty message doesn't take the slot, so the next error with text still can.
    if (first_error.empty() && msg) first_error = msg;
    printf("Error: %s\n", msg);
}

// Empty string until an error with text is printed; the pointer belongs to first_error, so callers
// must not free it.
const char* first_cli_error(void) { return first_error.c_str(); }

void print_cli_info(const char* msg) { printf("Info: %s\n", msg); }

void print_cli_warning(const char* msg) { printf("Warning: %s\n", msg); }

// fmt should consume one string argument. Going through print_cli_error also records the finished
// text for first_cli_error.
void print_cli_error_fmt(const char* fmt, const char* arg) {
    char msg[CLI_MSG_SIZE];
    snprintf(msg, sizeof msg, fmt, arg ? arg : "(null)");
    print_cli_error(msg);
}

void print_cli_info_fmt(const char* fmt, const char* arg) {
    char msg[CLI_MSG_SIZE];
    snprintf(msg, sizeof msg, fmt, arg ? arg : "(null)");
    print_cli_info(msg);
}
