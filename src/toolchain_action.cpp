/*
 * Gives NULL for each action, execute step and input asked for, whether by creating, appending or
 * loading from a descriptor element, and for the variable lists and script text. The setters and
 * removers have empty bodies, so nothing is attached, freed or remembered between calls.
 */
#include <stddef.h>
#include "toolchain_action.h"
#include "execute.h"
#include "execute_input.h"

toolchain_action* create_toolchain_action(const char*, const char*, const char*) { return NULL; }
// The execute is neither attached to the action nor freed: whoever passed it still holds it after
// the call.
void set_execute(toolchain_action*, execute*) {}
toolchain_action* append_toolchain_action_list(toolchain_action*, toolchain_action*) { return NULL; }
void remove_toolchain_action_list(toolchain_action*) {}
toolchain_action* load_toolchain_action_list_from_plugin(plugin_tag*) { return NULL; }
string_list* get_toolchain_action_variable_list(toolchain_action*) { return NULL; }
execute* create_execute_binary_path(const char*, const char*) { return NULL; }
execute* create_execute_script(const char*, const char*, const char*) { return NULL; }
void set_execute_input(execute*, execute_input*) {}
execute* append_execute_list(execute*, execute*) { return NULL; }
void remove_execute_list(execute*) {}
execute* load_execute_list_from_plugin(plugin_tag*) { return NULL; }
char* load_script_contents_from_plugin(plugin_tag*) { return NULL; }
string_list* get_input_variable_list(execute*) { return NULL; }
execute_input* create_execute_input(const char*, const char*) { return NULL; }
execute_input* append_execute_input_list(execute_input*, execute_input*) { return NULL; }
void remove_execute_input_list(execute_input*) {}
execute_input* load_execute_input_list_from_plugin(plugin_tag*) { return NULL; }
