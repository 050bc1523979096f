// The toolchain catalogue: its queries, listings and action entry points by
// toolchain id.
#include <stdlib.h>
#include <string.h>

#include "catalogue/record_source.h"
#include "catalogue/toolchain.h"
#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "config/expansion.h"

// First record of each id: target loading asks once per target.
// Keyed by the records' own ids, which live as long as the index.
static record_catalogue<toolchain> toolchains;

// Keeps NULL out of the "%s" arguments below, where it would be undefined; absent fields print as
// "(null)".
static const char* shown(const char* s) { return s ? s : "(null)"; }

// The NULL check lets initialize_toolchain_mgt pass on the loader's result directly, even for a
// descriptor that gave no record.
void add_toolchain_to_catalogue(toolchain* t) {
    if (t) toolchains.add(t);
}

void set_toolchain_source(const record_source<toolchain>& source) {
    toolchains.take(source);
}

toolchain* get_toolchain_catalogue(void) { return toolchains.all(); }

// Kept apart from the registry read so that a start-up which fills the catalogue by other means
// still gets the listing of ids with this error.
void start_toolchain_mgt(void) {
    set_error_listing(ERR_NO_TOOLCHAIN, display_toolchain_list);  // error 4: no such toolchain
}

// Adds records in the order of the plugin list. That order matters, since lookups by id find the
// first record when several share one.
void initialize_toolchain_mgt(void) {
    start_toolchain_mgt();
    plugin_list* list = get_plugin_list("toolchainDefinition");
    for (plugin_list* p = list; p; p = p->next) add_toolchain_to_catalogue(load_toolchain_from_plugin(p));
    remove_plugin_list(list);
}

// Pointers from find_toolchain, first_toolchain and find_toolchains_named are dead after this, and
// so are the stored texts reached through them. Copies handed out by the getters stay valid.
void finalize_toolchain_mgt(void) {
    toolchains.clear(remove_toolchain_list);
}

toolchain* first_toolchain(void) { return toolchains.all(); }

// The query functions by id below start here, so they share its handling of unknown and NULL ids.
// The result belongs to the catalogue and must not be freed.
toolchain* find_toolchain(const char* toolchain_id) { return toolchains.find(toolchain_id); }

std::vector<toolchain*> find_toolchains_named(const char* name) {
    return toolchains.firsts_with(&toolchain::name, name);
}

string_list* get_all_available_toolchain_ids(void) { return field_texts(toolchains.all(), &toolchain::id); }

string_list* get_all_available_toolchain_names(void) { return field_texts(toolchains.all(), &toolchain::name); }

string_list* get_toolchain_names(void) { return field_texts(toolchains.all(), &toolchain::name, true); }
string_list* get_toolchain_archs(void) { return field_texts(toolchains.all(), &toolchain::architecture, true); }

int exists_tvalue_inlist(string_list* list, const char* value) { return string_list_has(list, value); }

// This and the next four getters return a copy the caller frees. NULL stands both for an unknown
// toolchain and for a field that was not given, so use is_toolchain_available where the difference
// matters.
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

// Returns only the keys; each value is fetched with get_toolchain_property_value.
string_list* get_toolchain_property_list(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    return t ? field_texts(t->property_list, &toolchain_property::key) : NULL;
}

// The first property with the key wins: with A=1 followed by A=2, asking for A gives "1". NULL can
// mean an unknown toolchain, a missing key or a property without a value.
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

// An unknown toolchain needs no check here, because get_tool_list answers NULL for a NULL record.
// Asking for the tools may trigger the read of a pending record.
string_list* get_toolchain_tool_list(const char* toolchain_id) {
    return get_tool_list(find_toolchain(toolchain_id));
}

// get_tool_path hands out the record's own text, so it is copied here to let the caller free the
// result like that of the other queries by id.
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

// Prints KEY=value lines: the fixed fields first, then the properties, then two lines per tool. A
// tool named gcc, for instance, gives TOOL_gcc_PATH= and TOOL_gcc_VERSION=. An unknown id gets a
// plain message instead of an error code.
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
    // Printed as stored, unlike property values and tool paths, which go through tag_checker
    // first.
    VOK_PRINTF(1, "TOOLCHAIN_PATH=%s\n", shown(path));
    VOK_PRINTF(1, "TOOLCHAIN_TYPE=%s\n", shown(type));

    string_list* keys = get_toolchain_property_list(toolchain_id);
    for (string_list* k = keys; k; k = k->next) {
        char* value = get_toolchain_property_value(toolchain_id, k->str);
        // The expansion is a text of its own, so both it and the raw value are freed on each
        // round.
        char* expanded = tag_checker(value);
        VOK_PRINTF(1, "%s=%s\n", shown(k->str), shown(expanded));
        free(value);
        free(expanded);
    }
    remove_string_list(keys);

    string_list* tools = get_toolchain_tool_list(toolchain_id);
    for (string_list* n = tools; n; n = n->next) {
        // Each tool is looked up again by its name, so tools that share a name all show the data
        // of the first.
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

// An unknown toolchain prints nothing and reports no error, here and in the function below.
void print_toolchain_action_list(const char* toolchain_id) {
    toolchain* t = find_toolchain(toolchain_id);
    if (t) print_action_list(t);
}

void print_toolchain_action_variable_list(const char* toolchain_id, const char* action_name) {
    toolchain* t = find_toolchain(toolchain_id);
    if (t) print_action_variable_list(t, action_name);
}

// Reports ERR_NO_TOOLCHAIN for an unknown toolchain, but a missing action is just 0.
// VOK_ERROR_RETURN makes the report come back here, so 0 is still returned.
int is_toolchain_action_available(const char* toolchain_id, const char* action_name,
                                  int predefined) {
    toolchain* tc = find_toolchain(toolchain_id);
    if (!tc) {
        vok_error(ERR_NO_TOOLCHAIN, toolchain_id ? toolchain_id : "(null)", VOK_ERROR_RETURN);
        return 0;
    }
    if (!action_name) return 0;
    for (toolchain_action* act = toolchain_actions(tc); act; act = act->next) {
        // Both the name and the predefined flag must match, so the search goes on past a namesake
        // of the other kind. With a predefined "build" followed by one whose flag is 0, asking
        // with 0 gives 1, although find_toolchain_action would return the predefined one.
        if (act->predefined == predefined && act->name && strcmp(act->name, action_name) == 0)
            return 1;
    }
    return 0;
}

// An unknown toolchain gives -1 without a message, whereas an unknown action is reported by
// perform_toolchain_action before it returns -1. A caller that wants the toolchain error reported
// can ask is_toolchain_action_available first.
int execute_toolchain_action(const char* toolchain_id, const char* action_name,
                             string_list* argument, const action_context& ctx) {
    toolchain* tc = find_toolchain(toolchain_id);
    if (!tc) return -1;
    return perform_toolchain_action(tc, action_name, argument, ctx);
}
