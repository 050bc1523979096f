// Actions of a toolchain: named, ordered lists of steps.
// Ownership: create_toolchain_action makes a record holding copies; set_execute
// gives the step list to the action; a list owns its actions with their steps,
// and remove_toolchain_action_list frees it all (NULL does nothing). The loader
// and get_toolchain_action_variable_list hand out lists the caller owns.
#ifndef TOOLCHAIN_ACTION_H
#define TOOLCHAIN_ACTION_H

#include "common/vok_types.h"
#include "engine/execute.h"
#include "engine/execute_run.h"
#include "registry/plugin.h"

typedef struct toolchain_action {
    char* name;
    int predefined;     // 1 when marked "YES"
    char* description;  // defaults to " "
    execute* exec_list;
    struct toolchain_action* next;
} toolchain_action;

// NULL (after warning 30) when name is NULL.
toolchain_action* create_toolchain_action(const char* name, const char* predefined,
                                          const char* description);
void set_execute(toolchain_action* dst, execute* list);
toolchain_action* append_toolchain_action_list(toolchain_action* list, toolchain_action* src);
void remove_toolchain_action_list(toolchain_action* list);
// The direct `action` children of a `toolchain` element; NULL when none.
toolchain_action* load_toolchain_action_list_from_plugin(plugin_tag* toolchain_tag);
// Copy: the variable names of all steps, merged without repeats across steps.
string_list* get_toolchain_action_variable_list(toolchain_action* action);

// ---- Running actions (action engine) ----
// Runs the action's steps with the words as its argument environment, the
// context's ids published for variable expansion meanwhile; -1 for no action.
int execute_action(toolchain_action* act, string_list* arguments, const action_context& ctx);

#endif
