/*
 * Answers every rootstrap query with an empty result: functions that return a pointer give NULL,
 * those that return an int give 0, and the void ones do nothing. No argument is read and no state
 * is kept, so the calls can come in any order and initialization changes no later answer.
 */
#include <stddef.h>
#include "rootstrap.h"

void initialize_rootstrap_mgt() {}
void finalize_rootstrap_mgt() {}
string_list* get_all_available_rootstrap_ids(int) { return NULL; }
string_list* get_all_available_rootstrap_names() { return NULL; }
string_list* get_rootstrap_versions() { return NULL; }
int exists_rversion_inlist(string_list*, const char*) { return 0; }
char* get_rootstrap_name(const char*) { return NULL; }
char* get_rootstrap_version(const char*) { return NULL; }
char* get_rootstrap_architecture(const char*) { return NULL; }
char* get_rootstrap_path(const char*) { return NULL; }
char* get_rootstrap_support_toolchain_type(const char*) { return NULL; }
string_list* get_rootstrap_property_list(const char*) { return NULL; }
char* get_rootstrap_property_value(const char*, const char*) { return NULL; }
int is_rootstrap_available(const char*) { return 0; }
void display_rootstrap_list(int) {}
void display_rootstrap_info(const char*) {}
rootstrap* create_rootstrap(const char*, const char*, const char*, const char*, const char*, const char*) { return NULL; }
// Neither list is linked or freed, and the result is NULL even when both are given, so storing it
// over a list head loses that head.
rootstrap* append_rootstrap_list(rootstrap*, rootstrap*) { return NULL; }
void remove_rootstrap_list(rootstrap*) {}
void add_rootstrap_property(rootstrap*, const char*, const char*) {}
rootstrap* load_rootstrap_from_plugin(plugin*) { return NULL; }
rootstrap* find_rootstrap(const char*) { return NULL; }
rootstrap_property* create_rootstrap_property(const char*, const char*) { return NULL; }
rootstrap_property* append_rootstrap_property_list(rootstrap_property*, rootstrap_property*) { return NULL; }
void remove_rootstrap_property_list(rootstrap_property*) {}
