// Tools a toolchain offers.
// Ownership: create_tool makes a record holding copies of its arguments; a
// list owns its records and remove_tool_list frees them all (NULL does
// nothing); load_tool_list_from_plugin hands out a list the caller owns.
#ifndef TOOL_H
#define TOOL_H

#include "registry/plugin.h"

typedef struct tool {
    char* name;         // defaults to "invalid_tool"
    char* path;         // or NULL; stored as written
    char* version;      // defaults to " "
    char* description;  // defaults to " "
    struct tool* next;
} tool;

tool* create_tool(const char* name, const char* path, const char* version, const char* desc);
tool* append_tool_list(tool* list, tool* src);
void remove_tool_list(tool* list);
// The direct `tool` children of a `toolchain` element; NULL when none.
tool* load_tool_list_from_plugin(plugin_tag* toolchain_tag);

#endif
