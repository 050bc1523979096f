// File and path utilities.
// Ownership: get_unix_path and get_msys_compat_path hand out fresh copies;
// trim a pointer into its argument; get_current_path a module buffer (NULL
// on failure). The other functions fill buffers of the caller.
#ifndef VOK_UTIL_H
#define VOK_UTIL_H

#include <stddef.h>

#include <string>

char* trim(char* str);
void remove_extension(const char* file_name, char* file_name2);  // file_name2: 1025 bytes
int does_file_exist(const char* path);
int is_directory(const char* path);
void make_directory(const char* path);
// Delete a folder with everything in it, or a file, through the OS: 0 when it
// is gone (also when there was none), -1 when it stays, with the reason in
// *why when given. A path holding a double quote is refused (-1).
int remove_directory(const char* path, std::string* why = NULL);
int remove_file(const char* path, std::string* why = NULL);
int is_full_path(const char* path);
int get_base_dir(const char* path, char* base_dir);               // base_dir: 1025 bytes
char* get_unix_path(const char* absolute_path);              // fresh copy
int is_msys_compat_path(const char* path);
char* get_msys_compat_path(const char* absolute_path);             // fresh copy
char* get_current_path(void);

// The path as messages show it: on Windows with backslashes alone and no
// doubled separator (but the two that open a UNC path); as it is on POSIX.
std::string shown_path(const char* path);
// The absolute form of path as text: joined to base when relative (and base
// is not empty), with ".", ".." and doubled separators removed, separators as
// the OS writes them; "." when nothing is left.
std::string normalise_path_text(const char* path, const char* base);
// The real path of a folder, by entering it and reading the working
// directory back; the working directory is back_to afterwards (NULL: what it
// was). A folder that cannot be entered is normalised as text against it.
std::string canonical_folder(const char* path, const char* back_to);

#endif
