/*
 * Builds no tools: pointer results are NULL and removal leaves its argument untouched.
 */
#include <stddef.h>
#include "tool.h"

tool* create_tool(const char*, const char*, const char*, const char*) { return NULL; }
tool* append_tool_list(tool*, tool*) { return NULL; }
void remove_tool_list(tool*) {}
tool* load_tool_list_from_plugin(plugin_tag*) { return NULL; }
