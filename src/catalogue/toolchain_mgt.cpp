// The toolchain catalogue: toolchain records with their properties, tools and
// actions, loading them from descriptors, and the queries and listings by id.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "catalogue/record_source.h"
#include "catalogue/toolchain.h"
#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "config/expansion.h"

// First record of each id: target loading asks once per target.
// Keyed by the records' own ids, which live as long as the index.
static record_catalogue<toolchain> toolchains;

static const char* shown(const char* s) { return s ? s : "(null)"; }

// ---- records ----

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

void set_tool_list(toolchain* tc, tool* t) {
    if (tc) tc->tool_list = t;
}

string_list* get_tool_list(toolchain* tc) {
    return tc ? field_texts(toolchain_tools(tc), &tool::name) : NULL;
}

static tool* find_tool(toolchain* tc, const char* tool_name) {
    if (!tc || !tool_name) return NULL;
    for (tool* t = toolchain_tools(tc); t; t = t->next)
        if (strcmp(t->name, tool_name) == 0) return t;
    return NULL;
}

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

static toolchain_pending_reader pending_reader = NULL;

void set_toolchain_pending_reader(toolchain_pending_reader reader) { pending_reader = reader; }

static void read_pending(toolchain* tc) {
    if (!tc->pending) return;
    const void* pending = tc->pending;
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

void print_action_variable_list(toolchain* t, const char* action_cmd) {
    toolchain_action* a = find_toolchain_action(t, action_cmd);
    if (!a) return;
    string_list* vars = get_toolchain_action_variable_list(a);
    for (string_list* v = vars; v; v = v->next) VOK_PRINTF(1, " %s", shown(v->str));
    VOK_PRINTF(1, "\n");
    remove_string_list(vars);
}

// ---- catalogue ----

void add_toolchain_to_catalogue(toolchain* t) {
    if (t) toolchains.add(t);
}

void set_toolchain_source(const record_source<toolchain>& source) {
    toolchains.take(source);
}

toolchain* get_toolchain_catalogue(void) { return toolchains.all(); }

void start_toolchain_mgt(void) {
    set_error_listing(ERR_NO_TOOLCHAIN, display_toolchain_list);  // error 4: no such toolchain
}

void initialize_toolchain_mgt(void) {
    start_toolchain_mgt();
    plugin_list* list = get_plugin_list("toolchainDefinition");
    for (plugin_list* p = list; p; p = p->next) add_toolchain_to_catalogue(load_toolchain_from_plugin(p));
    remove_plugin_list(list);
}

void finalize_toolchain_mgt(void) {
    toolchains.clear(remove_toolchain_list);
}

toolchain* first_toolchain(void) { return toolchains.all(); }

toolchain* find_toolchain(const char* toolchain_id) { return toolchains.find(toolchain_id); }

std::vector<toolchain*> find_toolchains_named(const char* name) {
    return toolchains.firsts_with(&toolchain::name, name);
}

string_list* get_all_available_toolchain_ids(void) { return field_texts(toolchains.all(), &toolchain::id); }

string_list* get_all_available_toolchain_names(void) { return field_texts(toolchains.all(), &toolchain::name); }

string_list* get_toolchain_names(void) { return field_texts(toolchains.all(), &toolchain::name, true); }
string_list* get_toolchain_archs(void) { return field_texts(toolchains.all(), &toolchain::architecture, true); }

int exists_tvalue_inlist(string_list* list, const char* value) { return string_list_has(list, value); }

char* get_toolchain_name(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    return t ? copy_or_null(t->name) : NULL;
}

char* get_toolchain_version(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    return t ? copy_or_null(t->version) : NULL;
}

char* get_toolchain_architecture(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    return t ? copy_or_null(t->architecture) : NULL;
}

char* get_toolchain_path(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    return t ? copy_or_null(t->path) : NULL;
}

char* get_toolchain_toolchain_type(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    return t ? copy_or_null(t->toolchain_type) : NULL;
}

string_list* get_toolchain_property_list(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    return t ? field_texts(t->property_list, &toolchain_property::key) : NULL;
}

char* get_toolchain_property_value(const char* toolchain_id, const char* key) {
    toolchain* t = find_toolchain(toolchain_id);
    if (!t || !key) return NULL;
    for (toolchain_property* p = t->property_list; p; p = p->next)
        if (p->key && strcmp(p->key, key) == 0) return copy_or_null(p->value);
    return NULL;
}

int is_toolchain_available(const char* toolchain_id) {
    return find_toolchain(toolchain_id) != NULL;
}

string_list* get_toolchain_tool_list(const char* toolchain_id) {
    return get_tool_list(find_toolchain(toolchain_id));
}

char* get_toolchain_tool_path(const char* toolchain_id, const char* tool_name) {
    return copy_or_null(get_tool_path(find_toolchain(toolchain_id), tool_name));
}

char* get_toolchain_tool_version(const char* toolchain_id, const char* tool_name) {
    return copy_or_null(get_tool_version(find_toolchain(toolchain_id), tool_name));
}

void display_toolchain_list(void) {
    string_list* ids = get_all_available_toolchain_ids();
    for (string_list* e = ids; e; e = e->next) VOK_PRINTF(1, "%s\n", e->str);
    remove_string_list(ids);
}

void display_toolchain_info(const char* toolchain_id) {
    if (!is_toolchain_available(toolchain_id)) {
        VOK_PRINTF(1, "%s is not available toolchain name\n", shown(toolchain_id));
        return;
    }
    char* name = get_toolchain_name(toolchain_id);
    char* version = get_toolchain_version(toolchain_id);
    char* arch = get_toolchain_architecture(toolchain_id);
    char* path = get_toolchain_path(toolchain_id);
    char* type = get_toolchain_toolchain_type(toolchain_id);
    VOK_PRINTF(1, "NAME=%s\n", shown(name));
    VOK_PRINTF(1, "VERSION=%s\n", shown(version));
    VOK_PRINTF(1, "ARCHITECTURE=%s\n", shown(arch));
    VOK_PRINTF(1, "TOOLCHAIN_PATH=%s\n", shown(path));
    VOK_PRINTF(1, "TOOLCHAIN_TYPE=%s\n", shown(type));

    string_list* keys = get_toolchain_property_list(toolchain_id);
    for (string_list* k = keys; k; k = k->next) {
        char* value = get_toolchain_property_value(toolchain_id, k->str);
        char* expanded = tag_checker(value);
        VOK_PRINTF(1, "%s=%s\n", shown(k->str), shown(expanded));
        free(value);
        free(expanded);
    }
    remove_string_list(keys);

    string_list* tools = get_toolchain_tool_list(toolchain_id);
    for (string_list* n = tools; n; n = n->next) {
        char* tpath = get_toolchain_tool_path(toolchain_id, n->str);
        char* expanded = tag_checker(tpath);
        char* tversion = get_toolchain_tool_version(toolchain_id, n->str);
        VOK_PRINTF(1, "TOOL_%s_PATH=%s\n", shown(n->str), shown(expanded));
        VOK_PRINTF(1, "TOOL_%s_VERSION=%s\n", shown(n->str), shown(tversion));
        free(tpath);
        free(expanded);
        free(tversion);
    }
    remove_string_list(tools);
    free(name);
    free(version);
    free(arch);
    free(path);
    free(type);
}

void print_toolchain_action_list(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    if (t) print_action_list(t);
}

void print_toolchain_action_variable_list(const char* toolchain_id, const char* action_name) {
    toolchain* t = find_toolchain(toolchain_id);
    if (t) print_action_variable_list(t, action_name);
}
