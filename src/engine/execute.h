// Steps of an action: a program to run, or a script and its interpreter.
// Ownership: create_* make steps holding copies of their arguments;
// set_execute_input gives the input list to the step; a step list owns its
// steps with their inputs, and remove_execute_list frees it all (NULL does
// nothing). Loaders and get_input_variable_list hand out lists the caller
// owns; parse_execute_env a list freed with remove_execute_env (NULL does
// nothing); write_script a module buffer.
#ifndef EXECUTE_H
#define EXECUTE_H

#include <string>
#include <vector>

#include "common/vok_types.h"
#include "engine/execute_input.h"
#include "registry/plugin.h"

typedef struct execute {
    char* binary_path;  // set for a binary step
    char* script_name;  // set for a script step: "bat" (any case) or an interpreter
    char* script;       // set for a script step: the script text
    execute_input* input_list;
    char* description;  // or NULL
    struct execute* next;
} execute;

execute* create_execute_binary_path(const char* binary_path, const char* description);
execute* create_execute_script(const char* script_name, const char* description,
                               const char* script);
void set_execute_input(execute* dst, execute_input* input);
execute* append_execute_list(execute* list, execute* src);
void remove_execute_list(execute* list);
// The direct `execute` children of an `action` element that make steps; NULL when none.
execute* load_execute_list_from_plugin(plugin_tag* action_tag);
// Copy of the text of the first `script` child; NULL when none.
char* load_script_contents_from_plugin(plugin_tag* execute_tag);
// Copy: values of the inputs of type "variable", in order; NULL when none.
string_list* get_input_variable_list(execute* exe);

// ---- Running actions (action engine) ----
// One argument of a running action: "-key=value".
typedef struct execute_env {
    char* key;
    char* value;  // after escape processing when quoted
    struct execute_env* next;
} execute_env;

// The argument environment of a word list; stops (warning 25 or 26) at the
// first malformed word. NULL when empty.
execute_env* parse_execute_env(string_list* arguments);
void remove_execute_env(execute_env* list);
// Runs the steps in order; 0, or the first non-zero step result. No step
// inherits VOK_CATALOGUE_TOKEN: it is removed from the environment first.
int execute_all_steps(execute* ex_list, execute_env* env);
// The variable in which vok_make hands the vok it starts its check of the
// catalogue cache; meant for that vok alone.
extern const char VOK_CATALOGUE_TOKEN[];
// What the program of a binary or shell step receives for a value (the
// quoted form read as one word), and the value as it goes onto the step's
// command line, in double quotes: that line splits back into exactly that
// one word. Exposed for the tests.
std::string execute_value_text(const char* value);
std::string execute_value_word(const char* value);
// Dry run: each step prints what it would write and run, quoted for a POSIX
// shell and for cmd.exe, and writes and runs nothing; it counts as having
// returned 0 (-1 for a batch step that would not run).
void set_execute_dry_run(int on);
int is_execute_dry_run(void);
// One step as a dry run plans it: the program (a binary step's, or the
// interpreter of a script step), the script text (script steps only) and the
// words the program would receive, its own name first.
struct planned_step {
    std::string program;
    std::string script;
    std::vector<std::string> words;
};
// While set, a dry run also appends each step it plans to *plan (NULL: it
// only prints them).
void set_execute_dry_run_plan(std::vector<planned_step>* plan);
// For a caller that ends as soon as the action has run (vok action): the
// last step of an action may hand the process over to its program (see
// plat_run_last) when it is a binary step and nothing of ours would follow
// it, no trace of its result and no file to remove.
void set_execute_last_step_hand_over(int on);
// Writes a new script file for program; its path (module buffer).
char* write_script(const char* program, const char* script);

#endif
