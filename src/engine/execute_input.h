// Inputs of an action step: the sources of its command-line arguments.
// Ownership: create_execute_input makes a record holding copies; a list owns
// its records and remove_execute_input_list frees them all (NULL does
// nothing); the loader hands out a list the caller owns; parse_tag_value a
// record freed with remove_execute_tag_value (NULL does nothing).
#ifndef EXECUTE_INPUT_H
#define EXECUTE_INPUT_H

#include "registry/plugin.h"

typedef struct execute_input {
    char* type;   // "tag", "variable", "string" (others stored as written)
    char* value;
    struct execute_input* next;
} execute_input;

execute_input* create_execute_input(const char* type, const char* value);
execute_input* append_execute_input_list(execute_input* list, execute_input* src);
void remove_execute_input_list(execute_input* list);
// The direct `input` children of an `execute` element; NULL when none.
execute_input* load_execute_input_list_from_plugin(plugin_tag* execute_tag);

// ---- Running actions (action engine) ----
// The five fields of a tag reference "id:name:attr:attr_value:find_attr";
// empty or missing fields are NULL.
typedef struct execute_tag_value {
    char* id;
    char* name;
    char* attr;
    char* attr_value;
    char* find_attr;
} execute_tag_value;

execute_tag_value* parse_tag_value(execute_input* input);
void remove_execute_tag_value(execute_tag_value* value);

#endif
