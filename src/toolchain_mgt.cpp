/*
 * Answers toolchain queries without consulting the plugin registry or any list: pointer results
 * are NULL, int results are 0, and the display, print, setter and removal functions have empty
 * bodies. The functions do not call one another, so the lookups by id and those that take a
 * toolchain agree only because both return the same constants.
 */
#include <stddef.h>
#include "toolchain.h"

void initialize_toolchain_mgt() {}
void finalize_toolchain_mgt() {}
string_list* get_all_available_toolchain_ids() { return NULL; }
string_list* get_all_available_toolchain_names() { return NULL; }
string_list* get_toolchain_names() { return NULL; }
string_list* get_toolchain_archs() { return NULL; }
// The list is not walked, so the answer is 0 even for a value that is in it.
int exists_tvalue_inlist(string_list*, const char*) { return 0; }
char* get_toolchain_name(const char*) { return NULL; }
char* get_toolchain_version(const char*) { return NULL; }
char* get_toolchain_architecture(const char*) { return NULL; }
char* get_toolchain_path(const char*) { return NULL; }
char* get_toolchain_toolchain_type(const char*) { return NULL; }
string_list* get_toolchain_property_list(const char*) { return NULL; }
char* get_toolchain_property_value(const char*, const char*) { return NULL; }
int is_toolchain_available(const char*) { return 0; }
string_list* get_toolchain_tool_list(const char*) { return NULL; }
char* get_toolchain_tool_path(const char*, const char*) { return NULL; }
char* get_toolchain_tool_version(const char*, const char*) { return NULL; }
void display_toolchain_list() {}
void display_toolchain_info(const char*) {}
void print_toolchain_action_list(const char*) {}
void print_toolchain_action_variable_list(const char*, const char*) {}
toolchain* find_toolchain(const char*) { return NULL; }
toolchain* create_toolchain(const char*, const char*, const char*, const char*, const char*, const char*) { return NULL; }
// With one record in each argument the result is still NULL, not a list of two; both records stay
// as they were, and with the caller.
toolchain* append_toolchain_list(toolchain*, toolchain*) { return NULL; }
void remove_toolchain_list(toolchain*) {}
toolchain_property* create_toolchain_property(const char*, const char*) { return NULL; }
toolchain_property* append_toolchain_property_list(toolchain_property*, toolchain_property*) { return NULL; }
void remove_toolchain_property_list(toolchain_property*) {}
void add_toolchain_property(toolchain*, const char*, const char*) {}
// The tool list is neither stored nor freed, so get_tool_list returns NULL for the same toolchain
// afterwards.
void set_tool_list(toolchain*, tool*) {}
string_list* get_tool_list(toolchain*) { return NULL; }
char* get_tool_path(toolchain*, const char*) { return NULL; }
char* get_tool_version(toolchain*, const char*) { return NULL; }
toolchain* load_toolchain_from_plugin(plugin*) { return NULL; }
void set_toolchain_action_list(toolchain*, toolchain_action*) {}
toolchain_action* find_toolchain_action(toolchain*, const char*) { return NULL; }
void print_action_list(toolchain*) {}
void print_action_variable_list(toolchain*, const char*) {}
