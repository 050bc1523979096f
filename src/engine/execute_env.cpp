// The argument environment of a running action: "-key=value" words read
// into key and value, quoted values with their escapes decoded.
#include "engine/execute_env.h"

#include <cstring>
#include <string>

#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"

namespace {

execute_env* create_execute_env(const char* key, const char* value) {
    execute_env* e = static_cast<execute_env*>(must_alloc(sizeof(execute_env)));
    e->key = copy_text(key);
    e->value = copy_text(value);
    return e;
}

execute_env* append_execute_env(execute_env* list, execute_env* src) {
    return list_append(list, src);
}

// Value of a hex digit of either case, -1 for anything else.
int hex2char(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Rewrites a quoted argument value in place (never lengthening it):
// backslash, colon, two hex digits -> backslash and the coded byte;
// two backslashes -> one. A coded byte 0 cannot live in the text, so
// that sequence stays as written, like any other backslash-colon.
void process_escape_char(char* value) {
    size_t len = std::strlen(value);
    size_t in = 0, out = 0;
    while (in < len) {
        if (value[in] == '\\' && in + 3 < len && value[in + 1] == ':') {
            int hi = hex2char(value[in + 2]);
            int lo = hex2char(value[in + 3]);
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
                value[out++] = '\\';
                value[out++] = static_cast<char>(hi * 16 + lo);
                in += 4;
                continue;
            }
        }
        if (value[in] == '\\' && in + 1 < len && value[in + 1] == '\\') {
            value[out++] = '\\';
            in += 2;
            continue;
        }
        value[out++] = value[in++];
    }
    value[out] = '\0';
}

}  // namespace

execute_env* parse_execute_env(string_list* arguments) {
    execute_env* env = NULL;
    for (string_list* a = arguments; a; a = a->next) {
        const char* arg = a->str ? a->str : "";
        if (arg[0] != '-') {
            vok_error(WARN_ARGUMENT_DASH, arg, VOK_ERROR_RETURN);
            break;
        }
        const char* eq = std::strchr(arg, '=');
        if (!eq) {
            vok_error(WARN_OPTION_VALUE, arg, VOK_ERROR_RETURN);
            break;
        }
        std::string key(arg + 1, static_cast<size_t>(eq - arg - 1));
        execute_env* e = create_execute_env(key.c_str(), eq + 1);
        size_t n = std::strlen(e->value);
        if (n >= 1 && e->value[0] == '"' && e->value[n - 1] == '"') process_escape_char(e->value);
        env = append_execute_env(env, e);
    }
    return env;
}

void remove_execute_env(execute_env* list) { remove_key_value_list(list); }
