// The delegated build command that vok_make hands to the installation's vok.
// Ownership: the command goes into the caller's buffer.
#ifndef CLI_COMMAND_H
#define CLI_COMMAND_H

#include <stddef.h>

#include <string>
#include <vector>

// The words of the delegated build command:
// <install_dir>/bin/vok action <target_id> -- make, then the arguments
// -options, -cliprojpath, -clisdkpath, -cliappid and -clibuildconfig with
// these values, each made so that the action's program receives the value
// exactly as given: a value in the quoted form ("...") goes as the quoted
// form of itself, with its backslashes doubled (so "a b" reaches the
// program as "a b", quotes included). ops is the options value
// (plat_options_value of the make options).
std::vector<std::string> make_command_words(const char* install_dir, const char* target_id, const char* ops,
                                            const char* proj_path, const char* sdk_path, const char* app_id,
                                            const char* build_config);

// The command line of the words (make_command_words', or bear_words' of
// them) into cmd (size bytes, size > 0), as plat_command_line writes it.
// Returns 0; -1 when the command would not fit size - 1 characters; -2 when
// the program path holds a double quote, which no command line can pass.
// cmd is empty on failure.
int compose_make_command(char* cmd, size_t size, const std::vector<std::string>& words);

// The words that run a build command under bear, which writes to
// database_path the compilation database of every compiler the build
// starts: "bear --output <path> --", then the command's words.
std::vector<std::string> bear_words(const char* database_path, const std::vector<std::string>& command);

// Rewrites the compilation database at database_path without the entries
// whose folder lies in a CMakeFiles folder: the compiler checks of CMake's
// configure, no source of the project. 0 (also when there was nothing to
// drop, or no database); -1 with *why when the file is no JSON array of
// objects or cannot be written.
int drop_configure_entries(const char* database_path, std::string* why);

#endif
