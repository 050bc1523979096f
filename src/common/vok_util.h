// File and path utilities.
#ifndef VOK_UTIL_H
#define VOK_UTIL_H

char* trim(char* str);
void remove_extension(char* file_name, char* file_name2);  // file_name2: 1025 bytes
int does_file_exist(char* path);
int is_directory(char* path);
void make_directory(char* path);
int remove_directory(char* path);  // status of the delete command; -1 refused
int remove_file(char* path);
int is_full_path(char* path);
int get_base_dir(char* path, char* base_dir);               // base_dir: 1025 bytes
char* get_unix_path(const char* absolue_path);              // fresh copy
int is_msys_compat_path(const char* path);
char* get_msys_compat_path(char* absolue_path);             // fresh copy
char* replaceAll(char* s, const char* olds, const char* news);
char* get_current_path(void);

#endif
