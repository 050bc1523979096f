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
// An array of the words, in order.
void json_string_array(json_writer* w, const char* key, const std::vector<std::string>& words);

// A parsed JSON value. Numbers keep their text as written.
struct json_value {
    enum kind_t { JSON_NULL, JSON_BOOL, JSON_NUMBER, JSON_STRING, JSON_ARRAY, JSON_OBJECT } kind = JSON_NULL;
    bool boolean = false;
    std::string text;                                         // string (UTF-8) or number
    std::vector<json_value> items;                            // array
    std::vector<std::pair<std::string, json_value>> members;  // object, in document order
};

// Nesting deeper than this is refused, so that no input exhausts the stack.
#define JSON_MAX_DEPTH 64

// Parses one whole document (RFC 8259; blanks around it allowed) into *out.
// 0; -1 with *why naming the problem and its line ("line 3: ...").
int json_parse(const std::string& text, json_value* out, std::string* why);

// The member of that name in an object, or NULL.
const json_value* json_member(const json_value& object, const char* key);

// Writes a parsed value, as the writer writes, under key (NULL in arrays).
void json_value_write(json_writer* w, const char* key, const json_value& v);

#endif
