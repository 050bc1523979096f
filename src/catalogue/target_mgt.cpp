// The target catalogue and its queries and listings by target id.
#include <stdlib.h>

#include "catalogue/record_source.h"
#include "catalogue/target.h"
#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "registry/plugin.h"

// First record of each id: lookups stay constant-time as the catalogue grows.
// Keyed by the records' own ids, which live as long as the index.
static record_catalogue<target> targets;

// Stands in for a NULL text in listings, because passing NULL to a printf "%s" is undefined.
static const char* shown(const char* s) { return s ? s : "(null)"; }

void add_target_to_catalogue(target* t) {
    if (t) targets.add(t);
}

void set_target_source(const record_source<target>& source) {
    targets.take(source);
}

target* get_target_catalogue(void) { return targets.all(); }

// ---- catalogue ----

void start_target_mgt(void) {
    set_error_listing(ERR_NO_TARGET, display_target_list);  // error 7: no such target
}

// Registers the error listing, then walks the "targetDefinition" plugins in list order and adds
// one record per plugin. A plugin that yields no record is dropped by the NULL check in
// add_target_to_catalogue, so one bad descriptor does not stop the others.
void initialize_target_mgt(void) {
    start_target_mgt();
    plugin_list* list = get_plugin_list("targetDefinition");
    for (plugin_list* p = list; p; p = p->next) {
        add_target_to_catalogue(load_target_from_plugin(p));
    }
    // Frees the list that get_plugin_list handed out; the loaded records are not looked up through
    // it later.
    remove_plugin_list(list);
}

// Records obtained from search_target_id or first_target must not be used after this, since the
// catalogue gives them to remove_target.
void finalize_target_mgt(void) {
    targets.clear(remove_target);
}

target* first_target(void) { return targets.all(); }

target* search_target_id(const char* target_id) { return targets.find(target_id); }

string_list* get_all_available_target_ids(void) { return field_texts(targets.all(), &target::id); }

string_list* get_all_available_target_names(void) { return field_texts(targets.all(), &target::name); }

// The caller frees the result. NULL means either that no such target exists or that it has no
// rootstrap id; is_target_available tells the two apart.
char* get_rootstrap_id(const char* target_id) {
    target* t = search_target_id(target_id);
    return t ? copy_or_null(t->rootstrap_id) : NULL;
}

char* get_toolchain_id(const char* target_id) {
    target* t = search_target_id(target_id);
    return t ? copy_or_null(t->toolchain_id) : NULL;
}

char* get_target_name(const char* target_id) {
    target* t = search_target_id(target_id);
    return t ? copy_or_null(t->name) : NULL;
}

int is_target_available(const char* target_id) {
    return search_target_id(target_id) != NULL;
}

// Prints one id per line, and nothing for an empty catalogue. It is also the listing
// start_target_mgt attaches to ERR_NO_TARGET.
void display_target_list(void) {
    string_list* ids = get_all_available_target_ids();
    for (string_list* e = ids; e; e = e->next) VOK_PRINTF(1, "%s\n", e->str);
    remove_string_list(ids);
}

// Works on copies from the getters, so all three are freed at the end. An unknown id is no error
// here: each getter gives NULL and the three lines read NAME=(null), ROOTSTRAP_ID=(null) and
// TOOLCHAIN_ID=(null).
void display_target_info(const char* target_id) {
    char* name = get_target_name(target_id);
    char* rootstrap_id = get_rootstrap_id(target_id);
    char* toolchain_id = get_toolchain_id(target_id);
    VOK_PRINTF(1, "NAME=%s\n", shown(name));
    VOK_PRINTF(1, "ROOTSTRAP_ID=%s\n", shown(rootstrap_id));
    VOK_PRINTF(1, "TOOLCHAIN_ID=%s\n", shown(toolchain_id));
    free(name);
    free(rootstrap_id);
    free(toolchain_id);
}
