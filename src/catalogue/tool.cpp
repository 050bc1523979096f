// Tool records and loading them from a `toolchain` element.
#include <stdlib.h>
#include <string.h>

#include "catalogue/tool.h"
#include "common/text.h"
#include "common/vok_types.h"

// Builds tool records from text and chains them into a list that is released as a whole. Loading
// reads the attributes of each `tool` element, passes them through create_tool, which copies them
// and fills in defaults, and links the record to the list. Name, version and description thus
// always hold a text, while a missing path stays NULL so that callers can tell it was not given.
tool* create_tool(const char* name, const char* path, const char* version, const char* desc) {
    tool* t = static_cast<tool*>(must_alloc(sizeof(tool)));
    t->name = copy_text(name ? name : "invalid_tool");
    t->path = copy_or_null(path);
    t->version = copy_text(version ? version : " ");
    t->description = copy_text(desc ? desc : " ");
    return t;
}

tool* append_tool_list(tool* list, tool* src) {
    return list_append(list, src);
}

void remove_tool_list(tool* list) {
    while (list) {
        // The link is read before the record is freed, as it lives inside that record.
        tool* next = list->next;
        free(list->name);
        free(list->path);
        free(list->version);
        free(list->description);
        free(list);
        list = next;
    }
}

tool* load_tool_list_from_plugin(plugin_tag* toolchain_tag) {
    tool* head = NULL;
    // Remembers the last record, so that linking the next one needs no walk from the head.
    tool* tail = NULL;
    for (plugin_tag* e = first_plugin_subtag(toolchain_tag, "tool"); e;
         e = next_plugin_subtag(e, "tool")) {
        char* name = get_plugin_tag_attribute(e, "name");
        char* version = get_plugin_tag_attribute(e, "version");
        char* path = get_plugin_tag_attribute(e, "path");
        char* desc = get_plugin_tag_attribute(e, "description");
        tool* t = create_tool(name, path, version, desc);
        list_link(head, tail, t);
        // The record holds its own copies, so the attribute texts are released on every round.
        free(name);
        free(version);
        free(path);
        free(desc);
    }
    return head;
}
