// Running the steps of an action in order, or, in a dry run, showing what
// each would write and run instead.
#include "engine/execute_run.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "config/expansion.h"
#include "config/layout.h"
#include "engine/execute_command.h"
#include "engine/execute_script.h"
#include "platform/command_words.h"
#include "platform/platform.h"

namespace {

// Characters the path of a batch script must not hold: its path goes on the
// command processor's line, where %NAME% is expanded and " ends the quotes,
// and the script may name itself again (%~f0) where ! and ^ act.
const char kBatchPathUnsafe[] = "%!^\"";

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
std::string start_of_command(execute* ex, const std::string& binary, std::string* script_path, bool dry_run) {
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
int print_planned_words(const command_line& cmd, const std::string& line, std::vector<planned_step>* plan) {
    std::vector<std::string> words;
    plat_split_command_line(cmd.text.c_str(), &words);
    if (plan) plan->back().words = words;
    VOK_PRINTF(1, "  POSIX shell: %s\n", posix_shell_line(words).c_str());
    VOK_PRINTF(1, "  cmd.exe:     %s\n", cmd.batch ? line.c_str() : cmd_exe_line(words).c_str());
    if (cmd.unsafe.empty()) return 0;
    report_unsafe_batch_value(cmd.unsafe);
    return -1;
}

int execute_step(execute* ex, execute_env* env, int number, bool last, const action_context& ctx) {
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
    command_line cmd = {start_of_command(ex, program, &script_path, ctx.dry_run), batch, std::string()};
    if (ctx.dry_run) print_planned_step(ex, program, number, script_path);
    if (ctx.dry_run && ctx.plan) {
        planned_step planned;
        if (ex->binary_path)
            planned.program = program;
        else if (is_bat_program(ex->script_name))
            planned.program = plat_command_processor();
        else
            planned.program = std::string(get_msys_base_dir()) + ex->script_name;
        if (!ex->binary_path) planned.script = ex->script;
        ctx.plan->push_back(planned);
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
    if (ctx.dry_run) return print_planned_words(cmd, line, ctx.plan);

    int result = -1;
    if (cmd.unsafe.empty()) {
        VOK_PRINTF(2, "CMD : %s\n", shown.c_str());
        // At level 2 the result is traced after the step, so it runs as any other.
        if (ctx.last_step_hand_over && last && script_path.empty() && current_print_level() < 2)
            result = plat_run_last(line.c_str());
        else
            result = plat_run(line.c_str());
        VOK_PRINTF(2, "return : %d\n", result);
    } else {
        report_unsafe_batch_value(cmd.unsafe);
    }
    if (!script_path.empty() && remove_file(script_path.c_str()) == 0) plat_keep_at_exit(script_path.c_str());
    return result;
}

}  // namespace

const char VOK_CATALOGUE_TOKEN[] = "VOK_CATALOGUE_TOKEN";

int execute_all_steps(execute* ex_list, execute_env* env, const action_context& ctx) {
    plat_unsetenv(VOK_CATALOGUE_TOKEN);
    int number = 0;
    for (execute* ex = ex_list; ex; ex = ex->next) {
        int result = execute_step(ex, env, ++number, ex->next == NULL, ctx);
        if (result != 0) return result;
    }
    return 0;
}
