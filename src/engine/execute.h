// Steps of an action: a program to run, or a script and its interpreter.
// Ownership: create_* make steps holding copies of their arguments;
// set_execute_input gives the input list to the step; a step list owns its
// steps with their inputs, and remove_execute_list frees it all (NULL does
// nothing). Loaders and get_input_variable_list hand out lists the caller
// owns.
#ifndef EXECUTE_H
#define EXECUTE_H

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

#endif
