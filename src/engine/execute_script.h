// Script files of script steps. Ownership: write_script hands back a
// module buffer.
#ifndef EXECUTE_SCRIPT_H
#define EXECUTE_SCRIPT_H

#include <string>

// What a script file holds: for a shell, "#!" and the program; then an
// empty line, the script and a line end.
std::string script_file_content(const char* program, const char* script);
// Writes a new script file for program; its path (module buffer).
char* write_script(const char* program, const char* script);

#endif
