// The front-end's console lines and text tests.
#ifndef CLI_CONSOLE_H
#define CLI_CONSOLE_H

// Text tests; none accepts NULL.
int compare_str(const char* src, const char* dst);
int is_empty(const char* src);
int is_set_value(const char* src);

// Console lines on standard output: "Usage: ", "Examples: ", "Error: ",
// "Info: ", "Warning: ".
void print_cli_usage(const char* usage);
void print_cli_example(const char* ex);
void print_cli_error(const char* msg);
void print_cli_info(const char* msg);
void print_cli_warning(const char* msg);
// The text of the first "Error: " line printed so far ("" when none).
const char* first_cli_error(void);

// The same lines with fmt's one "%s" filled with arg ("(null)" for NULL).
void print_cli_error_fmt(const char* fmt, const char* arg);
void print_cli_info_fmt(const char* fmt, const char* arg);

#endif
