// Rootstrap records, their properties, and loading one from a descriptor.
#include <stdlib.h>
#include <string.h>

#include "catalogue/rootstrap.h"

#include "common/text.h"


// Makes, extends and frees rootstrap records, each owning copies of its texts and a chain of
// key/value properties. Loading fetches the attributes of one descriptor element, has the
// constructor copy them and fill in defaults, hangs the properties on the new record and then
// frees the fetched texts. Removal frees field by field, so a text added to the record needs a
// copy on creation and a free on removal.
rootstrap* create_rootstrap(const char* id, const char* name, const char* version,
                            const char* architecture, const char* path,
                            const char* toolchain_type) {
    rootstrap* r = static_cast<rootstrap*>(must_alloc(sizeof(rootstrap)));
    r->id = copy_or_null(id);
    // An id "r1" without a name is named "r1" too; the name stays NULL only when both are NULL.
    r->name = copy_or_null(name ? name : id);
    r->version = copy_text(version ? version : "1.0");
    r->architecture = copy_or_null(architecture);
    r->path = copy_or_null(path);
    r->support_toolchain_type = copy_or_null(toolchain_type);
    return r;
}

rootstrap* append_rootstrap_list(rootstrap* list, rootstrap* src) {
    return list_append(list, src);
}

void remove_rootstrap_list(rootstrap* list) {
    while (list) {
        // Read before the record is freed, since next lives inside it.
        rootstrap* next = list->next;
        free(list->id);
        free(list->name);
        free(list->version);
        free(list->architecture);
        free(list->path);
        free(list->support_toolchain_type);
        remove_rootstrap_property_list(list->property_list);
        free(list);
        list = next;
    }
}

rootstrap_property* create_rootstrap_property(const char* key, const char* value) {
    return create_key_value<rootstrap_property>(key, value);
}

rootstrap_property* append_rootstrap_property_list(rootstrap_property* list,
                                                   rootstrap_property* src) {
    return list_append(list, src);
}

void remove_rootstrap_property_list(rootstrap_property* list) { remove_key_value_list(list); }

void add_rootstrap_property(rootstrap* r, const char* key, const char* value) {
    if (!r) return;
    // The result is stored back because the first property becomes the head of an empty list.
    r->property_list = append_rootstrap_property_list(r->property_list,
                                                      create_rootstrap_property(key, value));
}

// A `rootstrap` element without `id` gives no record: nothing could address
// it, since every query goes by id. A `property` without `key` is left out
// for the same reason.
rootstrap* load_rootstrap_from_plugin(plugin* p) {
    plugin_tag* tag = get_plugin_tag(p, "rootstrap");
    if (!tag) return NULL;
    char* id = get_plugin_tag_attribute(tag, "id");
    if (!id) return NULL;
    char* name = get_plugin_tag_attribute(tag, "name");
    char* version = get_plugin_tag_attribute(tag, "version");
    char* arch = get_plugin_tag_attribute(tag, "architecture");
    char* type = get_plugin_tag_attribute(tag, "supportToolchainType");
    char* path = get_plugin_tag_attribute(tag, "path");
    rootstrap* r = create_rootstrap(id, name, version, arch, path, type);

    r->property_list = load_property_list_from_plugin<rootstrap_property>(tag);
    // The record holds its own copies, so the fetched texts end here; an absent attribute is NULL,
    // which free accepts.
    free(id);
    free(name);
    free(version);
    free(arch);
    free(type);
    free(path);
    return r;
}
