// The delegated build command that vok_make hands to the installation's vok.
// Ownership: the command goes into the caller's buffer.
#ifndef CLI_COMMAND_H
#define CLI_COMMAND_H

#include <stddef.h>

#include <string>
#include <vector>

// The delegated build command into cmd (size bytes, size > 0). The target id
// and each value are inserted so that the command line splits back into
// exactly these words by the Windows argument rules, and so that the
// action's program receives each value exactly as given: a value in the
// quoted form ("...") goes as the quoted form of itself, with its backslashes
// doubled (so "a b" reaches the program as "a b", quotes included); the
// program path is
// quoted when it holds a blank or a tab. Returns 0; -1 when the command would
// not fit size - 1 characters; -2 when the program path holds a double quote,
// which no command line can pass. cmd is empty on failure.
int compose_make_command(char* cmd, size_t size, const char* install_dir, const char* target_id,
                         const char* ops, const char* proj_path, const char* sdk_path,
                         const char* app_id, const char* build_config);

// The make options as the one text of the action's options argument: each
// word as the Windows argument rules give it back (quoted when it holds a
// blank, a tab or a double quote), joined by single blanks; empty words add
// nothing. A text that would begin and end with a double quote gets one
// blank more at its end, so that the action never takes it for the quoted
// form of an argument value, which has a meaning of its own.
std::string join_make_options(const std::vector<std::string>& words);

// The build command in cmd (size bytes) run under bear, which writes to
// database_path the compilation database of every compiler the build starts:
// "bear --output <path> --" goes before it. 0; -1 when the command would not
// fit size - 1 characters, and cmd is unchanged.
int wrap_in_bear(char* cmd, size_t size, const char* database_path);

// Rewrites the compilation database at database_path without the entries
// whose folder lies in a CMakeFiles folder: the compiler checks of CMake's
// configure, no source of the project. 0 (also when there was nothing to
// drop, or no database); -1 with *why when the file is no JSON array of
// objects or cannot be written.
int drop_configure_entries(const char* database_path, std::string* why);

#endif
