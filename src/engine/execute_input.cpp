// Inputs of a step: their records and loading from an `execute` element, and
// splitting the tag references of "tag" inputs ("id:name:attr:attr_value:find_attr").
#include "engine/execute_input.h"

#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "common/vok_types.h"

namespace {

const size_t TAG_FIELD_MAX = 512;

// A copy of at most TAG_FIELD_MAX characters of [begin, begin+len); NULL when empty.
char* copy_field(const char* begin, size_t len) {
    if (len == 0) return NULL;
    if (len > TAG_FIELD_MAX) len = TAG_FIELD_MAX;
    char* field = static_cast<char*>(must_alloc(len + 1));
    std::memcpy(field, begin, len);
    field[len] = '\0';
    return field;
}

}  // namespace

execute_tag_value* parse_tag_value(execute_input* input) {
    execute_tag_value* tv = static_cast<execute_tag_value*>(must_alloc(sizeof(execute_tag_value)));
    if (!tv || !input || !input->value) return tv;
    char** fields[5] = {&tv->id, &tv->name, &tv->attr, &tv->attr_value, &tv->find_attr};
    const char* p = input->value;
    for (int i = 0; i < 5; ++i) {
        // The fifth field keeps the rest of the text, colons and all, so that a
        // namespaced attribute such as xml:lang can still be the result.
        const char* colon = (i < 4) ? std::strchr(p, ':') : NULL;
        size_t len = colon ? static_cast<size_t>(colon - p) : std::strlen(p);
        *fields[i] = copy_field(p, len);
        if (!colon) break;
        p = colon + 1;
    }
    return tv;
}

void remove_execute_tag_value(execute_tag_value* value) {
    if (!value) return;
    std::free(value->id);
    std::free(value->name);
    std::free(value->attr);
    std::free(value->attr_value);
    std::free(value->find_attr);
    std::free(value);
}

execute_input* create_execute_input(const char* type, const char* value) {
    execute_input* in = static_cast<execute_input*>(must_alloc(sizeof(execute_input)));
    in->type = copy_or_null(type);
    in->value = copy_or_null(value);
    return in;
}

execute_input* append_execute_input_list(execute_input* list, execute_input* src) {
    return list_append(list, src);
}

void remove_execute_input_list(execute_input* list) {
    while (list) {
        execute_input* next = list->next;
        free(list->type);
        free(list->value);
        free(list);
        list = next;
    }
}

execute_input* load_execute_input_list_from_plugin(plugin_tag* execute_tag) {
    execute_input* head = NULL;
    execute_input* tail = NULL;
    for (plugin_tag* t = first_plugin_subtag(execute_tag, "input"); t;
         t = next_plugin_subtag(t, "input")) {
        char* type = get_plugin_tag_attribute(t, "type");
        char* value = get_plugin_tag_attribute(t, "value");
        execute_input* in = create_execute_input(type, value);
        list_link(head, tail, in);
        free(type);
        free(value);
    }
    return head;
}
