// Tag references of "tag" inputs: splitting "id:name:attr:attr_value:find_attr".
#include "engine/execute_input.h"

#include <cstdlib>
#include <cstring>

namespace {

const size_t TAG_FIELD_MAX = 512;

// A copy of at most TAG_FIELD_MAX characters of [begin, begin+len); NULL when empty.
char* copy_field(const char* begin, size_t len) {
    if (len == 0) return NULL;
    if (len > TAG_FIELD_MAX) len = TAG_FIELD_MAX;
    char* field = static_cast<char*>(std::malloc(len + 1));
    if (!field) return NULL;
    std::memcpy(field, begin, len);
    field[len] = '\0';
    return field;
}

}  // namespace

execute_tag_value* parse_tag_value(execute_input* input) {
    execute_tag_value* tv = static_cast<execute_tag_value*>(std::calloc(1, sizeof(execute_tag_value)));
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
