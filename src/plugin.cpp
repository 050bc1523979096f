/*
 * Answers the plugin record, tag and writer calls without doing any work: arguments are ignored,
 * nothing is allocated or freed, and no state is kept, so call order does not matter.
 */
#include <stddef.h>
#include "plugin.h"

plugin* create_plugin(const char*) { return NULL; }
// NULL comes back even for two non-empty lists, so assigning the result to the list head loses
// that list.
plugin* append_plugin(plugin*, plugin*) { return NULL; }
void remove_plugin(plugin*) {}
plugin_tag_list* create_plugin_tag_list(plugin_tag*, const char*) { return NULL; }
plugin_tag_list* append_plugin_tag_list(plugin_tag_list*, plugin_tag_list*) { return NULL; }
void remove_plugin_tag_list(plugin_tag_list*) {}
plugin_tag* search_plugin_first_tag(plugin_tag*, const char*) { return NULL; }
plugin_tag* get_plugin_tag(plugin*, const char*) { return NULL; }
plugin_tag_list* get_plugin_subtag_list(plugin_tag*, const char*) { return NULL; }
char* get_plugin_tag_attribute(plugin_tag*, const char*) { return NULL; }
char* get_plugin_tag_value(plugin_tag*) { return NULL; }
plugin_tag* get_plugin_sub_tags(plugin_tag*) { return NULL; }
char* query_tag(plugin_doc*, const char*, const char*, const char*, const char*) { return NULL; }
plugin_writer* create_writer(plugin_doc**) { return NULL; }
// 0 is returned for a NULL writer too, so it does not show that output exists.
int start_write_doc(plugin_writer*) { return 0; }
int start_write_elm(plugin_writer*, const char*) { return 0; }
int write_attr(plugin_writer*, const char*, const char*) { return 0; }
int write_string(plugin_writer*, const char*) { return 0; }
int end_write_elm(plugin_writer*) { return 0; }
int end_write_doc(plugin_writer*) { return 0; }
void free_writer(plugin_writer*) {}
void free_doc(plugin_doc*) {}
// Returns 0 with no file created or changed.
int save_doc_file(plugin_doc*, const char*) { return 0; }
