// Words shown as command lines a person can paste into a shell and get
// exactly those words back: once for a POSIX shell, once for the Windows
// command processor.
#ifndef COMMON_SHELL_WORDS_H
#define COMMON_SHELL_WORDS_H

#include <string>
#include <vector>

// Words joined by blanks; a word that holds anything but letters, digits and
// "@%+=:,./_-" is put in single quotes (a quote inside as '\'').
std::string posix_shell_line(const std::vector<std::string>& words);

// Words quoted by the Windows argument rules (the first, the program, by the
// program-name rule) and joined by blanks. When the line would hold a double
// quote inside a word or a character the command processor acts on
// ("%!^&|<>()"), every such character and every double quote gets a caret,
// so that the command processor passes the line on as it stands.
std::string cmd_exe_line(const std::vector<std::string>& words);

#endif
