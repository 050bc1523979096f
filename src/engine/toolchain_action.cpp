// Actions, their steps and the steps' inputs: records, loading them from a
// `toolchain` element, and the variable names an action takes.
#include <stdlib.h>
#include <string.h>

#include "common/vok_error.h"
#include "engine/execute.h"
#include "engine/execute_input.h"
#include "engine/toolchain_action.h"

static char* copy_or_null(const char* s) { return s ? strdup(s) : NULL; }

// ---- actions ----

toolchain_action* create_toolchain_action(const char* name, const char* predefined,
                                          const char* description) {
    if (!name) {
        vok_error(30, NULL, 0);
        return NULL;
    }
    toolchain_action* a = static_cast<toolchain_action*>(calloc(1, sizeof(toolchain_action)));
    a->name = strdup(name);
    a->predefined = predefined && strcmp(predefined, "YES") == 0;
    a->description = strdup(description ? description : " ");
    return a;
}

void set_execute(toolchain_action* dst, execute* list) {
    if (dst) dst->exec_list = list;
}

toolchain_action* append_toolchain_action_list(toolchain_action* list, toolchain_action* src) {
    return list_append(list, src);
}

void remove_toolchain_action_list(toolchain_action* list) {
    while (list) {
        toolchain_action* next = list->next;
        free(list->name);
        free(list->description);
        remove_execute_list(list->exec_list);
        free(list);
        list = next;
    }
}

toolchain_action* load_toolchain_action_list_from_plugin(plugin_tag* toolchain_tag) {
    toolchain_action* head = NULL;
    toolchain_action* tail = NULL;
    for (plugin_tag* e = first_plugin_subtag(toolchain_tag, "action"); e;
         e = next_plugin_subtag(e, "action")) {
        char* name = get_plugin_tag_attribute(e, "name");
        char* predefined = get_plugin_tag_attribute(e, "predefined");
        char* desc = get_plugin_tag_attribute(e, "description");
        toolchain_action* a = create_toolchain_action(name, predefined, desc);
        if (a) {
            set_execute(a, load_execute_list_from_plugin(e));
            list_link(head, tail, a);
        }
        free(name);
        free(predefined);
        free(desc);
    }
    return head;
}

// The first step's variables, then each later step's names not seen yet.
string_list* get_toolchain_action_variable_list(toolchain_action* action) {
    if (!action) return NULL;
    string_list* result = NULL;
    for (execute* e = action->exec_list; e; e = e->next) {
        string_list* vars = get_input_variable_list(e);
        if (!vars) continue;
        if (!result) {
            result = vars;
            continue;
        }
        append_string_list_to_list(result, vars);
        remove_string_list(vars);
    }
    return result;
}

// ---- steps ----

execute* create_execute_binary_path(const char* binary_path, const char* description) {
    execute* e = static_cast<execute*>(calloc(1, sizeof(execute)));
    e->binary_path = copy_or_null(binary_path);
    e->description = copy_or_null(description);
    return e;
}

execute* create_execute_script(const char* script_name, const char* description,
                               const char* script) {
    execute* e = static_cast<execute*>(calloc(1, sizeof(execute)));
    e->script_name = copy_or_null(script_name);
    e->script = copy_or_null(script);
    e->description = copy_or_null(description);
    return e;
}

void set_execute_input(execute* dst, execute_input* input) {
    if (dst) dst->input_list = input;
}

execute* append_execute_list(execute* list, execute* src) {
    return list_append(list, src);
}

void remove_execute_list(execute* list) {
    while (list) {
        execute* next = list->next;
        free(list->binary_path);
        free(list->script_name);
        free(list->script);
        free(list->description);
        remove_execute_input_list(list->input_list);
        free(list);
        list = next;
    }
}

char* load_script_contents_from_plugin(plugin_tag* execute_tag) {
    return get_plugin_tag_value(first_plugin_subtag(execute_tag, "script"));
}

execute* load_execute_list_from_plugin(plugin_tag* action_tag) {
    execute* head = NULL;
    execute* tail = NULL;
    for (plugin_tag* t = first_plugin_subtag(action_tag, "execute"); t;
         t = next_plugin_subtag(t, "execute")) {
        char* binary = get_plugin_tag_attribute(t, "binaryPath");
        char* desc = get_plugin_tag_attribute(t, "description");
        execute* step = NULL;
        if (binary) {
            step = create_execute_binary_path(binary, desc);
        } else {
            char* program = get_plugin_tag_attribute(t, "script");
            if (program) {
                char* text = load_script_contents_from_plugin(t);
                if (text) step = create_execute_script(program, desc, text);
                free(text);
            }
            free(program);
        }
        if (step) {
            set_execute_input(step, load_execute_input_list_from_plugin(t));
            list_link(head, tail, step);
        }
        free(binary);
        free(desc);
    }
    return head;
}

// A variable input without a value names nothing and is left out.
string_list* get_input_variable_list(execute* exe) {
    if (!exe) return NULL;
    string_list* head = NULL;
    string_list* tail = NULL;
    for (execute_input* in = exe->input_list; in; in = in->next) {
        if (!in->type || strcmp(in->type, "variable") != 0 || !in->value) continue;
        list_link(head, tail, create_string_list(in->value));
    }
    return head;
}

// ---- inputs ----

execute_input* create_execute_input(const char* type, const char* value) {
    execute_input* in = static_cast<execute_input*>(calloc(1, sizeof(execute_input)));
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
