// A step's command line: the program's word, and the words made from the
// step's inputs as the program takes them.
#include "engine/execute_command.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "config/expansion.h"
#include "config/layout.h"
#include "engine/execute_input.h"
#include "platform/command_words.h"
#include "platform/platform.h"

namespace {

// The text a value stands for. A value in the quoted form (at least two
// characters, the first and the last a double quote, its escapes decoded
// when it is an argument) stands for the text between its quotes read as one
// command-line word by the Windows argument rules, except that blanks never
// end it: "a\:22b" (decoded a\"b) gives a"b, "C:\\d" gives C:\d, "a b" gives
// a b, "" the empty word. No value ever becomes more than one word.
std::string value_text(const char* value) {
    size_t n = std::strlen(value);
    if (n >= 2 && value[0] == '"' && value[n - 1] == '"')
        return plat_read_word(std::string(value + 1, n - 2).c_str());
    return value;
}

// The word the program should receive, as it goes between the double quotes
// on the command line: escaped by the Windows argument rules, so that it
// reaches the program intact and as one word.
std::string word_text(const char* value) { return plat_escape_in_quotes(value_text(value).c_str()); }

// The word a batch script receives between double quotes: the command
// processor takes backslashes as they are, so %~1 gives the value back whole.
// (What it cannot receive at all is refused in append_word.)
std::string batch_word_text(const char* value) { return value_text(value); }

// The word for the value as the step's program takes it.
std::string step_word(const command_line* cmd, const char* value) {
    return cmd->batch ? batch_word_text(value) : word_text(value);
}

// Appends a space and the text in double quotes.
void append_word(command_line* cmd, const std::string& text) {
    // The command processor ends a quoted part at any double quote, expands
    // %NAME% even inside one and ends the command at a line end; no quoting
    // or escaping protects a batch script from any of them.
    if (cmd->batch && cmd->unsafe.empty() && text.find_first_of("\"%\r\n") != std::string::npos)
        cmd->unsafe = text;
    cmd->text += " \"";
    cmd->text += text;
    cmd->text += '"';
}

void append_tag(command_line* cmd, execute_input* input, const char* program) {
    execute_tag_value* tv = parse_tag_value(input);
    char* found = NULL;
    if (tv) {
        char* id = tag_checker(tv->id);
        // Without a plugin id, an element name or a result attribute there is
        // nothing to look up.
        if (id && tv->name && tv->find_attr)
            found = search_tag(id, tv->name, tv->attr, tv->attr_value, tv->find_attr);
        std::free(id);
        remove_execute_tag_value(tv);
    }
    if (!found) {
        append_word(cmd, "");
        return;
    }
    char* text = tag_checker(found);
    std::free(found);
    // Only the MSYS interpreter of a shell-script step needs the shell form;
    // native programs (binary steps, batch scripts) keep the drive form.
    if (program && !is_bat_program(program) && is_msys_compat_path(text)) {
        char* unix_form = get_unix_path(text);
        std::free(text);
        text = unix_form;
    }
    append_word(cmd, step_word(cmd, text));
    std::free(text);
}

void append_variable(command_line* cmd, execute_input* input, execute_env* env) {
    if (input->value) {
        for (execute_env* e = env; e; e = e->next) {
            if (std::strcmp(e->key, input->value) == 0) {
                append_word(cmd, step_word(cmd, e->value));
                return;
            }
        }
    }
    vok_error(WARN_ARGUMENT_NEEDED, input->value ? input->value : "(null)", VOK_ERROR_RETURN);
}

}  // namespace

// The program of a binary step on the command line. A path with a blank that
// names a program goes in quotes: unquoted, Windows would first try to start
// the part before the blank ("C:\Program" for C:\Program Files\...), and the
// program itself would see its path as several words. Anything else (a path
// the descriptor quoted, a program with words after it) stays as written.
std::string program_word(const char* binary_path) {
    std::string path = binary_path;
    if (path.find_first_of(" \t") == std::string::npos || path[0] == '"') return path;
    std::string with_suffix = path + PLAT_PROGRAM_SUFFIX;
    if (!is_directory(path.c_str()) && (does_file_exist(path.c_str()) || does_file_exist(with_suffix.c_str())))
        return plat_quote_program(path);
    return path;
}

// The start of a batch step's command line: the command processor by its
// full path, so that a cmd.exe in the working folder never runs instead; /D
// keeps the user's AutoRun commands out, /V:OFF leaves ! alone whatever the
// user's DelayedExpansion setting, and /E:ON gives the extensions that %~1
// needs; then /C and the line to run.
std::string batch_start() { return plat_quote_program(plat_command_processor()) + " /D /V:OFF /E:ON /C "; }

void append_inputs(command_line* cmd, execute_input* input_list, execute_env* env,
                   const char* program) {
    for (execute_input* in = input_list; in; in = in->next) {
        const char* type = in->type ? in->type : "";
        if (std::strcmp(type, "tag") == 0) {
            append_tag(cmd, in, program);
        } else if (std::strcmp(type, "variable") == 0) {
            append_variable(cmd, in, env);
        } else if (std::strcmp(type, "string") == 0) {
            append_word(cmd, step_word(cmd, in->value ? in->value : ""));
        } else {
            vok_error(WARN_INPUT_TYPE, in->type ? in->type : "(null)", VOK_ERROR_RETURN);
        }
    }
}

std::string execute_value_text(const char* value) { return value_text(value); }

std::string execute_value_word(const char* value) { return "\"" + word_text(value) + "\""; }
