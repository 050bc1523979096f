/*
 * Keeps no registry: lookups give NULL whatever was added or initialized before, and a plugin
 * passed in stays the caller's.
 */
#include <stddef.h>
#include "plugin.h"

void initialize_plugins(char*) {}
plugin_list* get_plugin_list(const char*) { return NULL; }
void remove_plugin_list(plugin_list*) {}
char* search_tag(const char*, const char*, const char*, const char*, const char*) { return NULL; }
plugin* get_plugin(const char*) { return NULL; }
void add_new_plugin(plugin*) {}
void add_target(const char*) {}
void finalize_plugins() {}
