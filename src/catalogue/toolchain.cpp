// Toolchain records with their properties, tools and actions, loading one
// from a descriptor, and running one of its actions.
#include <stdlib.h>
#include <string.h>

#include "catalogue/toolchain.h"
#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"

// Builds toolchain records from descriptors, answers questions about one record, and runs its
// actions by name. A record's tools and actions may be left pending: toolchain_tools and
// toolchain_actions fetch both on first use through one registered reader, so code here that looks
// up or prints them goes through those two rather than the fields. The loader instead fills both
// lists at once and leaves nothing pending. Running an action is a lookup by name followed by a
// call to the action engine.
static const char* shown(const char* s) { return s ? s : "(null)"; }

// Copies every argument, so the caller keeps its own texts. A missing name falls back to the id
// and a missing version to "1.0"; the others stay NULL. The lists, pending and next are not
// assigned here, so this relies on must_alloc handing out zeroed memory: read_pending tests
// pending on each access.
toolchain* create_toolchain(const char* id, const char* name, const char* version,
                            const char* architecture, const char* path,
                            const char* toolchain_type) {
    toolchain* t = static_cast<toolchain*>(must_alloc(sizeof(toolchain)));
    t->id = copy_or_null(id);
    t->name = copy_or_null(name ? name : id);
    t->version = copy_text(version ? version : "1.0");
    t->architecture = copy_or_null(architecture);
    t->path = copy_or_null(path);
    t->toolchain_type = copy_or_null(toolchain_type);
    return t;
}

toolchain* append_toolchain_list(toolchain* list, toolchain* src) {
    return list_append(list, src);
}

// Frees the whole chain from this record on, with the properties, tools and actions each record
// owns. It uses the list fields directly, because going through toolchain_tools would read pending
// data just to free it.
void remove_toolchain_list(toolchain* list) {
    while (list) {
        toolchain* next = list->next;
        free(list->id);
        free(list->name);
        free(list->version);
        free(list->architecture);
        free(list->path);
        free(list->toolchain_type);
        remove_toolchain_property_list(list->property_list);
        remove_tool_list(list->tool_list);
        remove_toolchain_action_list(list->action_list);
        free(list);
        list = next;
    }
}

toolchain_property* create_toolchain_property(const char* key, const char* value) {
    return create_key_value<toolchain_property>(key, value);
}

toolchain_property* append_toolchain_property_list(toolchain_property* list,
                                                   toolchain_property* src) {
    return list_append(list, src);
}

void remove_toolchain_property_list(toolchain_property* list) { remove_key_value_list(list); }

void add_toolchain_property(toolchain* t, const char* key, const char* value) {
    if (!t) return;
    t->property_list = append_toolchain_property_list(t->property_list,
                                                      create_toolchain_property(key, value));
}

// Takes over the list without copying it. The field is simply overwritten, so this is for a
// toolchain that holds no tools yet.
void set_tool_list(toolchain* tc, tool* t) {
    if (tc) tc->tool_list = t;
}

string_list* get_tool_list(toolchain* tc) {
    return tc ? field_texts(toolchain_tools(tc), &tool::name) : NULL;
}

// Compares names without a NULL check, since create_tool gives every record a name. The first
// match wins when two tools share one.
static tool* find_tool(toolchain* tc, const char* tool_name) {
    if (!tc || !tool_name) return NULL;
    for (tool* t = toolchain_tools(tc); t; t = t->next)
        if (strcmp(t->name, tool_name) == 0) return t;
    return NULL;
}

// Hands out the record's own text, which the caller must not free and which dies with the
// toolchain. NULL means no such tool or a tool without a path.
char* get_tool_path(toolchain* tc, const char* tool_name) {
    tool* t = find_tool(tc, tool_name);
    return t ? t->path : NULL;
}

char* get_tool_version(toolchain* tc, const char* tool_name) {
    tool* t = find_tool(tc, tool_name);
    return t ? t->version : NULL;
}

void set_toolchain_action_list(toolchain* tc, toolchain_action* t) {
    if (tc) tc->action_list = t;
}

// One reader serves all toolchains; setting another replaces it. It must be registered before the
// tools or actions of a pending record are first asked for.
static toolchain_pending_reader pending_reader = NULL;

void set_toolchain_pending_reader(toolchain_pending_reader reader) { pending_reader = reader; }

// Fills both lists in one go, so whichever of the tools or actions is asked for first, the other
// needs no second read.
static void read_pending(toolchain* tc) {
    if (!tc->pending) return;
    const void* pending = tc->pending;
    // Cleared before the reader runs: if the reader itself calls toolchain_tools or
    // toolchain_actions, it finds nothing pending and does not recurse, and later accesses do not
    // read again.
    tc->pending = NULL;
    if (pending_reader) pending_reader(tc, pending);
}

tool* toolchain_tools(toolchain* tc) {
    if (!tc) return NULL;
    read_pending(tc);
    return tc->tool_list;
}

toolchain_action* toolchain_actions(toolchain* tc) {
    if (!tc) return NULL;
    read_pending(tc);
    return tc->action_list;
}

toolchain_action* find_toolchain_action(toolchain* tc, const char* action_name) {
    if (!tc || !action_name) return NULL;
    // Actions without a name are passed over, as strcmp needs two texts.
    for (toolchain_action* a = toolchain_actions(tc); a; a = a->next)
        if (a->name && strcmp(a->name, action_name) == 0) return a;
    return NULL;
}

// A `toolchain` element without `id` gives no record, and a `property`
// without `key` is left out: neither could ever be looked up.
toolchain* load_toolchain_from_plugin(plugin* p) {
    plugin_tag* tag = get_plugin_tag(p, "toolchain");
    if (!tag) return NULL;
    char* id = get_plugin_tag_attribute(tag, "id");
    if (!id) return NULL;
    char* name = get_plugin_tag_attribute(tag, "name");
    char* version = get_plugin_tag_attribute(tag, "version");
    char* arch = get_plugin_tag_attribute(tag, "architecture");
    char* path = get_plugin_tag_attribute(tag, "path");
    char* type = get_plugin_tag_attribute(tag, "toolchainType");
    toolchain* t = create_toolchain(id, name, version, arch, path, type);

    // The record is new and its lists are empty, so each can be set outright. All three loaders
    // look under the same `toolchain` element.
    t->property_list = load_property_list_from_plugin<toolchain_property>(tag);
    set_tool_list(t, load_tool_list_from_plugin(tag));
    set_toolchain_action_list(t, load_toolchain_action_list_from_plugin(tag));

    free(id);
    free(name);
    free(version);
    free(arch);
    free(path);
    free(type);
    return t;
}

// Prints one line per action that is not predefined: the name, then each variable after a space,
// so "build" with variables A and B gives "build A B".
void print_action_list(toolchain* t) {
    if (!t) return;
    for (toolchain_action* a = toolchain_actions(t); a; a = a->next) {
        if (a->predefined == 1) continue;
        VOK_PRINTF(1, "%s", shown(a->name));
        string_list* vars = get_toolchain_action_variable_list(a);
        for (string_list* v = vars; v; v = v->next) VOK_PRINTF(1, " %s", shown(v->str));
        remove_string_list(vars);
        VOK_PRINTF(1, "\n");
    }
}

// Prints only the variables, each after a space. An unknown action prints nothing at all, while a
// known one without variables still prints its line break.
void print_action_variable_list(toolchain* t, const char* action_cmd) {
    toolchain_action* a = find_toolchain_action(t, action_cmd);
    if (!a) return;
    string_list* vars = get_toolchain_action_variable_list(a);
    for (string_list* v = vars; v; v = v->next) VOK_PRINTF(1, " %s", shown(v->str));
    VOK_PRINTF(1, "\n");
    remove_string_list(vars);
}

// A NULL toolchain ends in the same branch as an unknown action, because the lookup gives NULL for
// both: ERR_NO_ACTION is reported and -1 returned. Otherwise the result is whatever execute_action
// returns.
int perform_toolchain_action(toolchain* tc, const char* action_name, string_list* argument,
                             const action_context& ctx) {
    toolchain_action* act = find_toolchain_action(tc, action_name);
    if (!act) {
        vok_error(ERR_NO_ACTION, action_name ? action_name : "(null)", VOK_ERROR_RETURN);
        return -1;
    }
    return execute_action(act, argument, ctx);
}
