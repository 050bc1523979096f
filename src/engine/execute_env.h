// The argument environment of a running action: one record per "-key=value"
// word. Ownership: parse_execute_env hands out a list freed with
// remove_execute_env (NULL does nothing).
#ifndef EXECUTE_ENV_H
#define EXECUTE_ENV_H

#include "common/vok_types.h"

// One argument of a running action: "-key=value".
typedef struct execute_env {
    char* key;
    char* value;  // after escape processing when quoted
    struct execute_env* next;
} execute_env;

// The argument environment of a word list; stops (warning 25 or 26) at the
// first malformed word. NULL when empty.
execute_env* parse_execute_env(string_list* arguments);
void remove_execute_env(execute_env* list);

#endif
