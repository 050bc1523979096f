// JSON documents for scripts and IDEs: a writer that builds one document in
// memory, indented, in pure ASCII, and valid whatever bytes it is given.
#ifndef COMMON_JSON_H
#define COMMON_JSON_H

#include <stddef.h>

#include <string>
#include <vector>

#include "common/vok_types.h"

// Version of the documents' layout, the "schema_version" member of each.
#define VOK_JSON_SCHEMA_VERSION 1

// One document under construction. Values are written in order; members of
// an object take their key, elements of an array and the top value take NULL.
struct json_writer {
    std::string out;
    std::vector<int> members;  // values written so far in each open object or array
};

// The bytes as a JSON string literal, quotes included: '"', '\\' and the
// control characters escaped, every other non-ASCII character as \uXXXX
// (surrogate pairs beyond the basic plane), and each byte that does not
// belong to a well-formed UTF-8 sequence as \ufffd.
std::string json_quote(const char* text, size_t len);
std::string json_quote(const char* text);  // NULL gives null

void json_open_object(json_writer* w, const char* key);
void json_close_object(json_writer* w);
void json_open_array(json_writer* w, const char* key);
void json_close_array(json_writer* w);
void json_string(json_writer* w, const char* key, const char* value);  // NULL gives null
void json_bool(json_writer* w, const char* key, int value);
void json_int(json_writer* w, const char* key, long value);
// An array of the list's texts, in order (NULL texts give null).
void json_string_list(json_writer* w, const char* key, string_list* list);

#endif
