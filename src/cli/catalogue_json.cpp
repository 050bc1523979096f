// The catalogue as JSON: rootstraps, toolchains with their tools and actions,
// and targets.
#include "cli/catalogue_json.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/expansion.h"
#include "config/settings.h"

namespace {

// key, and "expanded_<key>" with the SDK variables of value expanded.
void json_expandable(json_writer* w, const char* key, const char* value) {
    json_string(w, key, value);
    // The expansion is a separate allocation that belongs to this function, so it is freed once
    // the writer has taken it.
    char* expanded = tag_checker(value);
    // The key "path", for example, gives the second member the name "expanded_path". The string is
    // a local so that its text stays alive during the call that reads it.
    std::string name = std::string("expanded_") + key;
    json_string(w, name.c_str(), expanded);
    free(expanded);
}

// Takes any list node with key, value and next, so rootstrap and toolchain properties share one
// layout. Each property becomes an object of its own in an array, which keeps the list order and
// lets a repeated key appear twice; an empty list gives an empty array.
template <typename Property>
void json_properties(json_writer* w, Property* list) {
    json_open_array(w, "properties");
    for (Property* p = list; p; p = p->next) {
        json_open_object(w, NULL);
        json_string(w, "key", p->key);
        json_expandable(w, "value", p->value);
        json_close_object(w);
    }
    json_close_array(w);
}

// binary_path alone decides the kind of step. When it is set, "script" is written as null even if
// the record holds a script, so a reader can rely on "kind" to know which members count.
void json_step(json_writer* w, execute* ex) {
    json_open_object(w, NULL);
    json_string(w, "kind", ex->binary_path ? "binary" : "script");
    json_string(w, "program", ex->binary_path ? ex->binary_path : ex->script_name);
    json_string(w, "script", ex->binary_path ? NULL : ex->script);
    json_string(w, "description", ex->description);
    json_open_array(w, "inputs");
    for (execute_input* in = ex->input_list; in; in = in->next) {
        json_open_object(w, NULL);
        json_string(w, "type", in->type);
        json_string(w, "value", in->value);
        json_close_object(w);
    }
    json_close_array(w);
    json_close_object(w);
}

void json_action(json_writer* w, toolchain_action* a) {
    json_open_object(w, NULL);
    json_string(w, "name", a->name);
    // Only the value 1 counts as predefined; any other number is written as false.
    json_bool(w, "predefined", a->predefined == 1);
    json_string(w, "description", a->description);
    // The variable list is made for this call and released here after writing. It may be NULL,
    // which is why the release is guarded.
    string_list* vars = get_toolchain_action_variable_list(a);
    json_string_list(w, "variables", vars);
    if (vars) remove_string_list(vars);
    json_open_array(w, "steps");
    for (execute* ex = a->exec_list; ex; ex = ex->next) json_step(w, ex);
    json_close_array(w);
    json_close_object(w);
}

}  // namespace

// Leaves the top object open so that the caller can add members to it; json_print_document closes
// it. The two calls must therefore be paired on the same writer.
void json_begin_document(json_writer* w) {
    json_open_object(w, NULL);
    json_int(w, "schema_version", VOK_JSON_SCHEMA_VERSION);
}

// Where this process prints its documents (NULL: standard output), and how many it printed.
static FILE* document_stream = NULL;
// Counts for the whole process: changing the stream does not reset it.
static int documents_printed = 0;

// The stream stays the caller's: it is not closed here, and it must remain open until the last
// document has been printed or another stream is set.
void json_set_document_stream(FILE* stream) { document_stream = stream; }

int json_documents_printed(void) { return documents_printed; }

// Call it once per writer, after every nested object and array has been closed, because it adds
// the final closing of the top object itself.
void json_print_document(json_writer* w) {
    json_close_object(w);
    FILE* out = document_stream ? document_stream : stdout;
    fwrite(w->out.data(), 1, w->out.size(), out);
    // Flushed at once so that the document does not linger in the buffer behind output written by
    // other means.
    fflush(out);
    ++documents_printed;
}

// The fields rootstraps and toolchains share.
template <typename Record>
void json_platform_fields(json_writer* w, Record* r) {
    // These members go into whatever object is open, so the caller opens it first and may add its
    // own members afterwards.
    json_string(w, "id", r->id);
    json_string(w, "name", r->name);
    json_string(w, "version", r->version);
    json_string(w, "architecture", r->architecture);
    json_expandable(w, "path", r->path);
}

void json_rootstrap(json_writer* w, const char* key, rootstrap* r) {
    json_open_object(w, key);
    json_platform_fields(w, r);
    json_string(w, "support_toolchain_type", r->support_toolchain_type);
    json_properties(w, r->property_list);
    json_close_object(w);
}

void json_toolchain(json_writer* w, const char* key, toolchain* t) {
    json_open_object(w, key);
    json_platform_fields(w, t);
    json_string(w, "toolchain_type", t->toolchain_type);
    json_properties(w, t->property_list);
    json_open_array(w, "tools");
    // The tool and action lists are only walked here and stay with the toolchain, unlike the
    // variable list in json_action.
    for (tool* tl = toolchain_tools(t); tl; tl = tl->next) {
        json_open_object(w, NULL);
        json_string(w, "name", tl->name);
        json_expandable(w, "path", tl->path);
        json_string(w, "version", tl->version);
        json_string(w, "description", tl->description);
        json_close_object(w);
    }
    json_close_array(w);
    json_open_array(w, "actions");
    for (toolchain_action* a = toolchain_actions(t); a; a = a->next) json_action(w, a);
    json_close_array(w);
    json_close_object(w);
}

void json_target(json_writer* w, const char* key, target* t) {
    json_open_object(w, key);
    json_string(w, "id", t->id);
    json_string(w, "name", t->name);
    json_string(w, "rootstrap_id", t->rootstrap_id);
    json_string(w, "toolchain_id", t->toolchain_id);
    // A target without an id is written as not default, without asking the catalogue.
    json_bool(w, "default", t->id && is_default_target(t->id));
    json_close_object(w);
}

void json_default_target(json_writer* w) {
    json_string(w, "default_target", does_default_target_exist() ? get_default_target() : NULL);
}

// Goes from the target id to its toolchain and then to that toolchain's actions. Names must match
// exactly, including case, and the first match ends the search.
void json_target_action(json_writer* w, const char* target_id, const char* action_name) {
    target* t = search_target_id(target_id);
    toolchain* tc = t ? find_toolchain(t->toolchain_id) : NULL;
    for (toolchain_action* a = tc ? toolchain_actions(tc) : NULL; a; a = a->next) {
        if (!a->name || strcmp(a->name, action_name) != 0) continue;
        // Nothing is written before a match is found, so a failed search leaves the writer's open
        // object as it was.
        json_string(w, "target", target_id);
        json_open_array(w, "actions");
        json_action(w, a);
        json_close_array(w);
        return;
    }
}

// Builds and prints a complete document with its own writer, so it needs no json_begin_document
// from the caller. A NULL report becomes an empty message, and trailing line ends are dropped.
void json_error_document(int no, const char* report) {
    std::string message = report ? report : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    char code[16];
    // Keeps the code at three digits: 7 gives "ERR007", while -1 and 1000 both give "ERR099".
    snprintf(code, sizeof code, "ERR%03d", no >= 0 && no < 1000 ? no : 99);
    json_writer w;
    json_begin_document(&w);
    json_open_object(&w, "error");
    json_string(&w, "code", code);
    json_string(&w, "message", message.c_str());
    json_close_object(&w);
    json_print_document(&w);
}
