// Steps of an action: their records and loading from an `action` element,
// the argument environment, the arguments made from a step's inputs, script
// files and running the steps.
#include "engine/execute.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/shell_words.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "config/expansion.h"
#include "config/layout.h"
#include "engine/execute_input.h"
#include "platform/platform.h"
#include "registry/plugin.h"

namespace {

execute_env* create_execute_env(const char* key, const char* value) {
    execute_env* e = static_cast<execute_env*>(must_alloc(sizeof(execute_env)));
    e->key = copy_text(key);
    e->value = copy_text(value);
    return e;
}

execute_env* append_execute_env(execute_env* list, execute_env* src) {
    return list_append(list, src);
}

// Value of a hex digit of either case, -1 for anything else.
int hex2char(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Rewrites a quoted argument value in place (never lengthening it):
// backslash, colon, two hex digits -> backslash and the coded byte;
// two backslashes -> one. A coded byte 0 cannot live in the text, so
// that sequence stays as written, like any other backslash-colon.
void process_escape_char(char* value) {
    size_t len = std::strlen(value);
    size_t in = 0, out = 0;
    while (in < len) {
        if (value[in] == '\\' && in + 3 < len && value[in + 1] == ':') {
            int hi = hex2char(value[in + 2]);
            int lo = hex2char(value[in + 3]);
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
                value[out++] = '\\';
                value[out++] = static_cast<char>(hi * 16 + lo);
                in += 4;
                continue;
            }
        }
        if (value[in] == '\\' && in + 1 < len && value[in + 1] == '\\') {
            value[out++] = '\\';
            in += 2;
            continue;
        }
        value[out++] = value[in++];
    }
    value[out] = '\0';
}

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

// The program of a binary step on the command line. A path with a blank that
// names a program goes in quotes: unquoted, Windows would first try to start
// the part before the blank ("C:\Program" for C:\Program Files\...), and the
// program itself would see its path as several words. Anything else (a path
// the descriptor quoted, a program with words after it) stays as written.
std::string program_word(const char* binary_path) {
    std::string path = binary_path;
    if (path.find_first_of(" \t") == std::string::npos || path[0] == '"') return path;
    std::string with_suffix = path + PLAT_PROGRAM_SUFFIX;
    if (!is_directory(&path[0]) && (does_file_exist(&path[0]) || does_file_exist(&with_suffix[0])))
        return plat_quote_program(path);
    return path;
}

// A step's command line as it is built, and the first value of a batch step
// that a batch script cannot receive (empty while there is none).
struct command_line {
    std::string text;
    bool batch;
    std::string unsafe;
};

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

// The start of a batch step's command line: the command processor by its
// full path, so that a cmd.exe in the working folder never runs instead; /D
// keeps the user's AutoRun commands out, /V:OFF leaves ! alone whatever the
// user's DelayedExpansion setting, and /E:ON gives the extensions that %~1
// needs; then /C and the line to run.
std::string batch_start() { return plat_quote_program(plat_command_processor()) + " /D /V:OFF /E:ON /C "; }

// Characters the path of a batch script must not hold: its path goes on the
// command processor's line, where %NAME% is expanded and " ends the quotes,
// and the script may name itself again (%~f0) where ! and ^ act.
const char kBatchPathUnsafe[] = "%!^\"";

int dry_run = 0;
std::vector<planned_step>* dry_run_plan = NULL;
int hand_over = 0;

// What a script file holds: for a shell, "#!" and the program; then an
// empty line, the script and a line end.
std::string script_file_content(const char* program, const char* script) {
    std::string content;
    if (!is_bat_program(program)) {
        content += "#!";
        content += program;
        content += "\n";
    }
    content += "\n";
    content += script;
    content += "\n";
    return content;
}

// The program of a binary step with its SDK variables expanded, as inputs
// get theirs: a descriptor names a program of the SDK wherever it is
// installed. Empty for a script step.
std::string step_program(execute* ex) {
    if (!ex->binary_path) return std::string();
    owned_text program(tag_checker(ex->binary_path));
    return program.get();
}

// The command that starts a step, without its arguments; sets *script_path
// for a script step. A dry run writes no script; a run draws a new name
// each time, so a placeholder in the temporary folder stands for it.
std::string start_of_command(execute* ex, const std::string& binary, std::string* script_path) {
    if (ex->binary_path && plat_is_batch_file(binary.c_str())) return batch_start() + "\"" + binary + "\"";
    if (ex->binary_path) return program_word(binary.c_str());
    if (ex->script_name && ex->script) {
        if (dry_run)
            *script_path = std::string(get_tmp_dir_name()) + PLAT_SEP_STR + "XXXXXXXX" +
                           (is_bat_program(ex->script_name) ? ".bat" : "");
        else
            *script_path = write_script(ex->script_name, ex->script);
        // Always quoted: a folder name may hold & ( ) as well as blanks.
        if (is_bat_program(ex->script_name)) return batch_start() + "\"" + *script_path + "\"";
        std::string program = std::string(get_msys_base_dir()) + ex->script_name;
        return plat_quote_program(program) + " \"" + *script_path + "\"";
    }
    vok_error(ERR_BAD_STEP, "execute tag is wrong.\n", VOK_ERROR_QUIT);
    return std::string();
}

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

// A dry run's account of one step, before its words are made (warnings
// about them follow it): the program, or the script file it would write.
void print_planned_step(execute* ex, const std::string& program, int number, const std::string& script_path) {
    if (ex->binary_path) {
        VOK_PRINTF(1, "Step %d: program %s\n", number, program.c_str());
        return;
    }
    VOK_PRINTF(1, "Step %d: script for %s in a new file %s, holding:\n", number, ex->script_name,
               script_path.c_str());
    std::string content = script_file_content(ex->script_name, ex->script);
    size_t at = 0;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        VOK_PRINTF(1, "    | %s\n", content.substr(at, end - at).c_str());
        at = end + 1;
    }
}

// Why a batch step does not run: the value it cannot receive.
void report_unsafe_batch_value(const std::string& value) {
    VOK_PRINTF(1,
               "Batch step not run: a batch script cannot receive the value '%s' safely (the "
               "command processor acts on \", %% and line ends whatever the quoting); pass it "
               "to a binary or shell step instead.\n",
               value.c_str());
}

// Why a batch step does not run: the path of its batch file (the folder its
// script would be written in, or the file a binary step names) holds a
// character the command processor would act on.
void report_unsafe_batch_path(const std::string& path, char c, bool script) {
    std::string shown = shown_path(path.c_str());
    if (script)
        VOK_PRINTF(1,
                   "Batch step not run: the folder '%s' for its script holds the character '%c', which "
                   "the command processor would act on in the script's path; use a folder without %% ! ^ "
                   "or \".\n",
                   shown.c_str(), c);
    else
        VOK_PRINTF(1,
                   "Batch step not run: the path of the batch file '%s' holds the character '%c', which "
                   "the command processor would act on; use a path without %% ! ^ or \".\n",
                   shown.c_str(), c);
}

// Then its command line as the words the program would receive, quoted for
// both shells. A batch step's line is the command processor's own: it is
// shown as it gets it, and its words as the command processor splits them.
int print_planned_words(const command_line& cmd, const std::string& line) {
    std::vector<std::string> words;
    plat_split_command_line(cmd.text.c_str(), &words);
    if (dry_run_plan) dry_run_plan->back().words = words;
    VOK_PRINTF(1, "  POSIX shell: %s\n", posix_shell_line(words).c_str());
    VOK_PRINTF(1, "  cmd.exe:     %s\n", cmd.batch ? line.c_str() : cmd_exe_line(words).c_str());
    if (cmd.unsafe.empty()) return 0;
    report_unsafe_batch_value(cmd.unsafe);
    return -1;
}

int execute_step(execute* ex, execute_env* env, int number, bool last) {
    std::string script_path;
    std::string program = step_program(ex);
    // A batch file named as a binary step runs as a batch step does: the
    // process start would hand it to the command processor unguarded. By its
    // path, found as a program is: the command processor would look in the
    // working folder first.
    const bool batch_file = ex->binary_path && plat_is_batch_file(program.c_str());
    std::string found;
    if (batch_file && plat_find_program(program.c_str(), &found) == 0) program = found;
    const bool batch = batch_file || (!ex->binary_path && is_bat_program(ex->script_name));
    if (batch) {
        const std::string path = batch_file ? program : std::string(get_tmp_dir_name());
        size_t bad = path.find_first_of(kBatchPathUnsafe);
        if (bad != std::string::npos) {
            report_unsafe_batch_path(path, path[bad], !batch_file);
            return -1;
        }
    }
    command_line cmd = {start_of_command(ex, program, &script_path), batch, std::string()};
    if (dry_run) print_planned_step(ex, program, number, script_path);
    if (dry_run && dry_run_plan) {
        planned_step planned;
        if (ex->binary_path)
            planned.program = program;
        else if (is_bat_program(ex->script_name))
            planned.program = plat_command_processor();
        else
            planned.program = std::string(get_msys_base_dir()) + ex->script_name;
        if (!ex->binary_path) planned.script = ex->script;
        dry_run_plan->push_back(planned);
    }
    const size_t start_size = cmd.text.size();
    append_inputs(&cmd, ex->input_list, env, ex->script_name);
    std::string line = cmd.text;
    // The trace shows the program as it runs, unquoted.
    std::string shown = ex->binary_path ? program + line.substr(start_size) : line;
    // The command processor drops the first and the last double quote of the
    // line after /C when it starts with one (the batch path): one more pair
    // around all that follows leaves it the line it was.
    if (cmd.batch) {
        const size_t at = batch_start().size();
        line = line.substr(0, at) + "\"" + line.substr(at) + "\"";
        shown = line;
    }
    if (dry_run) return print_planned_words(cmd, line);

    int result = -1;
    if (cmd.unsafe.empty()) {
        VOK_PRINTF(2, "CMD : %s\n", shown.c_str());
        // At level 2 the result is traced after the step, so it runs as any other.
        if (hand_over && last && script_path.empty() && current_print_level() < 2)
            result = plat_run_last(line.c_str());
        else
            result = plat_run(line.c_str());
        VOK_PRINTF(2, "return : %d\n", result);
    } else {
        report_unsafe_batch_value(cmd.unsafe);
    }
    if (!script_path.empty() && remove_file(&script_path[0]) == 0) plat_keep_at_exit(script_path.c_str());
    return result;
}

}  // namespace

// ---- step records ----

execute* create_execute_binary_path(const char* binary_path, const char* description) {
    execute* e = static_cast<execute*>(must_alloc(sizeof(execute)));
    e->binary_path = copy_or_null(binary_path);
    e->description = copy_or_null(description);
    return e;
}

execute* create_execute_script(const char* script_name, const char* description,
                               const char* script) {
    execute* e = static_cast<execute*>(must_alloc(sizeof(execute)));
    e->script_name = copy_or_null(script_name);
    e->script = copy_or_null(script);
    e->description = copy_or_null(description);
    return e;
}

void set_execute_input(execute* dst, execute_input* input) {
    if (dst) dst->input_list = input;
}

execute* append_execute_list(execute* list, execute* src) {
    return list_append(list, src);
}

void remove_execute_list(execute* list) {
    while (list) {
        execute* next = list->next;
        free(list->binary_path);
        free(list->script_name);
        free(list->script);
        free(list->description);
        remove_execute_input_list(list->input_list);
        free(list);
        list = next;
    }
}

char* load_script_contents_from_plugin(plugin_tag* execute_tag) {
    return get_plugin_tag_value(first_plugin_subtag(execute_tag, "script"));
}

execute* load_execute_list_from_plugin(plugin_tag* action_tag) {
    execute* head = NULL;
    execute* tail = NULL;
    for (plugin_tag* t = first_plugin_subtag(action_tag, "execute"); t;
         t = next_plugin_subtag(t, "execute")) {
        char* binary = get_plugin_tag_attribute(t, "binaryPath");
        char* desc = get_plugin_tag_attribute(t, "description");
        execute* step = NULL;
        if (binary) {
            step = create_execute_binary_path(binary, desc);
        } else {
            char* program = get_plugin_tag_attribute(t, "script");
            if (program) {
                char* text = load_script_contents_from_plugin(t);
                if (text) step = create_execute_script(program, desc, text);
                free(text);
            }
            free(program);
        }
        if (step) {
            set_execute_input(step, load_execute_input_list_from_plugin(t));
            list_link(head, tail, step);
        }
        free(binary);
        free(desc);
    }
    return head;
}

// A variable input without a value names nothing and is left out.
string_list* get_input_variable_list(execute* exe) {
    if (!exe) return NULL;
    string_list* head = NULL;
    string_list* tail = NULL;
    for (execute_input* in = exe->input_list; in; in = in->next) {
        if (!in->type || strcmp(in->type, "variable") != 0 || !in->value) continue;
        list_link(head, tail, create_string_list(in->value));
    }
    return head;
}

// ---- running steps ----

execute_env* parse_execute_env(string_list* arguments) {
    execute_env* env = NULL;
    for (string_list* a = arguments; a; a = a->next) {
        const char* arg = a->str ? a->str : "";
        if (arg[0] != '-') {
            vok_error(WARN_ARGUMENT_DASH, arg, VOK_ERROR_RETURN);
            break;
        }
        const char* eq = std::strchr(arg, '=');
        if (!eq) {
            vok_error(WARN_OPTION_VALUE, arg, VOK_ERROR_RETURN);
            break;
        }
        std::string key(arg + 1, static_cast<size_t>(eq - arg - 1));
        execute_env* e = create_execute_env(key.c_str(), eq + 1);
        size_t n = std::strlen(e->value);
        if (n >= 1 && e->value[0] == '"' && e->value[n - 1] == '"') process_escape_char(e->value);
        env = append_execute_env(env, e);
    }
    return env;
}

void remove_execute_env(execute_env* list) { remove_key_value_list(list); }

char* write_script(const char* program, const char* script) {
    std::string content = script_file_content(program, script);
    // Another build may have drawn the same name: take a fresh one rather
    // than run or delete its script.
    char* path = NULL;
    std::string why = "no free name";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path = get_script_file(program);
        // Another user who may write to the folder could put their own script
        // in its place between its writing and its running.
        if (attempt == 0 && !plat_is_private_dir(get_tmp_dir_name(), &why)) break;
        int made = plat_replace_file(path, content.data(), content.size(), PLAT_WRITE_NEW | PLAT_WRITE_TEXT,
                                     &why);
        if (made == 0) {
            // Removed at the end of the step, or however the process ends first
            // (but SIGKILL: the next script written takes those along).
            plat_remove_at_exit(path);
            plat_remove_stale_temp_files(get_tmp_dir(), "", "", PLAT_STALE_TEMP_AGE_S);
            return path;
        }
        if (made != -1) break;
    }
    std::string msg = std::string("can't open script file path : ") + shown_path(path) + " (" + why + ")";
    vok_error(ERR_INTERNAL, msg.c_str(), VOK_ERROR_QUIT);
    return NULL;
}

std::string execute_value_text(const char* value) { return value_text(value); }

std::string execute_value_word(const char* value) { return "\"" + word_text(value) + "\""; }

const char VOK_CATALOGUE_TOKEN[] = "VOK_CATALOGUE_TOKEN";

int execute_all_steps(execute* ex_list, execute_env* env) {
    plat_unsetenv(VOK_CATALOGUE_TOKEN);
    int number = 0;
    for (execute* ex = ex_list; ex; ex = ex->next) {
        int result = execute_step(ex, env, ++number, ex->next == NULL);
        if (result != 0) return result;
    }
    return 0;
}

void set_execute_dry_run(int on) { dry_run = on ? 1 : 0; }
void set_execute_dry_run_plan(std::vector<planned_step>* plan) { dry_run_plan = plan; }
int is_execute_dry_run(void) { return dry_run; }

void set_execute_last_step_hand_over(int on) { hand_over = on ? 1 : 0; }
