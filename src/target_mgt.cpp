/*
 * Holds no targets: lookups and constructors return NULL, int results are 0, and the remaining
 * functions have empty bodies, with no state shared between calls.
 */
#include <stddef.h>
#include "target.h"

void initialize_target_mgt() {}
void finalize_target_mgt() {}
string_list* get_all_available_target_ids() { return NULL; }
string_list* get_all_available_target_names() { return NULL; }
char* get_rootstrap_id(const char*) { return NULL; }
char* get_toolchain_id(const char*) { return NULL; }
char* get_target_name(const char*) { return NULL; }
int is_target_available(const char*) { return 0; }
void display_target_list() {}
void display_target_info(const char*) {}
// The 0 is a constant, whatever the three strings are, and no file is written or target registered
// on the way.
int create_new_target(const char*, const char*, const char*) { return 0; }
int remove_target_xml(const char*) { return 0; }
target* search_target_id(const char*) { return NULL; }
target* create_target(const char*, const char*, const char*, const char*) { return NULL; }
target* append_target(target*, target*) { return NULL; }
void remove_target(target*) {}
plugin* create_target_plugin(target*) { return NULL; }
target* load_target_from_plugin(plugin*) { return NULL; }
