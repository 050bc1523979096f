// Steps of an action: their records and loading from an `action` element.
#include "engine/execute.h"

#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "common/vok_util.h"
#include "engine/execute_input.h"
#include "registry/plugin.h"

// Builds an action's steps from its plugin element and manages them as a linked list. The loader
// takes each direct execute child in turn, reads its attributes, creates a binary or script step
// from them, attaches the child's inputs and links the step at the end. Steps hold copies of their
// text but take over the input list itself, so freeing the step list frees the inputs too.
execute* create_execute_binary_path(const char* binary_path, const char* description) {
    execute* e = static_cast<execute*>(must_alloc(sizeof(execute)));
    e->binary_path = copy_or_null(binary_path);
    e->description = copy_or_null(description);
    return e;
}

execute* create_execute_script(const char* script_name, const char* description,
                               const char* script) {
    execute* e = static_cast<execute*>(must_alloc(sizeof(execute)));
    e->script_name = copy_or_null(script_name);
    e->script = copy_or_null(script);
    e->description = copy_or_null(description);
    return e;
}

// With a null dst nothing is taken over, and input still belongs to the caller.
void set_execute_input(execute* dst, execute_input* input) {
    if (dst) dst->input_list = input;
}

execute* append_execute_list(execute* list, execute* src) {
    return list_append(list, src);
}

void remove_execute_list(execute* list) {
    while (list) {
        // Read before the record is freed, since list->next is gone afterwards.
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
        // binaryPath wins: when it is present, a script attribute or child is not looked at.
        if (binary) {
            step = create_execute_binary_path(binary, desc);
        } else {
            char* program = get_plugin_tag_attribute(t, "script");
            if (program) {
                char* text = load_script_contents_from_plugin(t);
                // A script step needs both the interpreter name and the text; with either missing,
                // step stays NULL and the loop goes on to the next element.
                if (text) step = create_execute_script(program, desc, text);
                free(text);
            }
            free(program);
        }
        if (step) {
            // Inputs are loaded only once a step exists to own them.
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
        // Repeats are kept: two variable inputs with value "out" give "out" twice.
        list_link(head, tail, create_string_list(in->value));
    }
    return head;
}
