// Target records and reading one from a "targetDefinition" descriptor.
#include <stdlib.h>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "common/vok_util.h"
#include "registry/plugin.h"

// Makes, frees and reads target records, which name their rootstrap and toolchain by id and hold
// no pointer to either. Reading a descriptor and checking that both ids exist are separate steps;
// the loader runs them in turn and drops a record that fails the check.
target* create_target(const char* id, const char* name, const char* rootstrap_id,
                      const char* toolchain_id) {
    target* t = static_cast<target*>(must_alloc(sizeof(target)));
    t->id = copy_or_null(id);
    t->name = copy_or_null(name ? name : id);
    t->rootstrap_id = copy_or_null(rootstrap_id);
    t->toolchain_id = copy_or_null(toolchain_id);
    return t;
}

target* append_target(target* list, target* src) {
    return list_append(list, src);
}

void remove_target(target* list) {
    while (list) {
        target* next = list->next;
        free(list->id);
        free(list->name);
        free(list->rootstrap_id);
        free(list->toolchain_id);
        free(list);
        list = next;
    }
}

target* read_target_from_plugin(plugin* p) {
    plugin_tag* tag = get_plugin_tag(p, "target");
    if (!tag) return NULL;
    char* id = get_plugin_tag_attribute(tag, "id");
    char* name = get_plugin_tag_attribute(tag, "name");
    char* rootstrap_id = get_plugin_tag_attribute(tag, "rootstrapId");
    char* toolchain_id = get_plugin_tag_attribute(tag, "toolchainId");
    target* t = NULL;
    // All four attributes are required, so the fallback from name to id never applies to a target
    // read from a descriptor.
    if (id && name && toolchain_id && rootstrap_id) t = create_target(id, name, rootstrap_id, toolchain_id);
    free(id);
    free(name);
    free(rootstrap_id);
    free(toolchain_id);
    return t;
}

int is_target_loadable(const target* t) {
    // Both catalogues must be filled before this is asked, or a good target is turned down.
    return t && is_toolchain_available(t->toolchain_id) && is_rootstrap_available(t->rootstrap_id);
}

target* load_target_from_plugin(plugin* p) {
    target* t = read_target_from_plugin(p);
    if (t && !is_target_loadable(t)) {
        // The rejected record is still owned here, so it is freed before the caller gets NULL.
        remove_target(t);
        t = NULL;
    }
    return t;
}
