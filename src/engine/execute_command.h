// A step's command line: the program's word, and a word for each of the
// step's inputs, quoted so that the program receives each as one word.
// Ownership: everything is handed back by value.
#ifndef EXECUTE_COMMAND_H
#define EXECUTE_COMMAND_H

#include <string>

#include "engine/execute_env.h"
#include "engine/execute_input.h"

// A step's command line as it is built, and the first value of a batch step
// that a batch script cannot receive (empty while there is none).
struct command_line {
    std::string text;
    bool batch;
    std::string unsafe;
};

// The program of a binary step on the command line: quoted when it is a
// path with a blank that names a program, else as written.
std::string program_word(const char* binary_path);
// The start of a batch step's command line, up to the line the command
// processor runs.
std::string batch_start();
// Appends a word for each input: "tag" inputs looked up, "variable" inputs
// read from env (warning 27 when missing), "string" inputs as written
// (warning 28 for any other type). program is the step's script interpreter,
// or NULL for a binary step.
void append_inputs(command_line* cmd, execute_input* input_list, execute_env* env,
                   const char* program);
// What the program of a binary or shell step receives for a value (the
// quoted form read as one word), and the value as it goes onto the step's
// command line, in double quotes: that line splits back into exactly that
// one word. Exposed for the tests.
std::string execute_value_text(const char* value);
std::string execute_value_word(const char* value);

#endif
