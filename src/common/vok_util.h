// Levelled output, usage texts, file and path utilities.
#ifndef VOK_UTIL_H
#define VOK_UTIL_H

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

// Prints when level <= the configured print level; no line end added.
void VOK_PRINTF(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

char* trim(char* str);
void remove_extension(char* file_name, char* file_name2);  // file_name2: 1025 bytes
int does_file_exist(char* path);
int is_directory(char* path);
void make_directory(char* path);
int remove_directory(char* path);  // status of the delete command; -1 refused
int remove_file(char* path);
int is_full_path(char* path);
void get_tool_full_path(char* full_path, char* src_path);  // full_path: 1025 bytes
int get_base_dir(char* path, char* base_dir);               // base_dir: 1025 bytes
char* get_unix_path(const char* absolue_path);              // fresh copy
int is_msys_compat_path(const char* path);
char* get_msys_compat_path(char* absolue_path);             // fresh copy
char* replaceAll(char* s, const char* olds, const char* news);
char* get_current_path(void);

#endif
