// The rootstrap catalogue and its queries by rootstrap id.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "catalogue/record_source.h"
#include "catalogue/rootstrap.h"
#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "config/expansion.h"

// First record of each id: lookups stay constant-time as the catalogue grows.
static record_catalogue<rootstrap> rootstraps;

// Stands in for NULL where a text goes into a std::string or a %s, neither of which may be given
// NULL.
static const char* shown(const char* s) { return s ? s : "(null)"; }

// Appends a copy of s to a string list whose tail the caller keeps.
static void push(string_list** head, string_list** tail, const char* s) {
    // Both pointers are updated through their addresses, so a caller starts them at NULL and
    // passes the same pair for the whole list.
    list_link(*head, *tail, create_string_list(s));
}

// Error 3 names a rootstrap that does not exist; the ids follow it.
static void list_rootstraps_after_error(void) { display_rootstrap_list(0); }

void add_rootstrap_to_catalogue(rootstrap* r) {
    // Whatever a source still holds is made and linked first, so that r comes after it in order.
    // Adding one record to a large cached catalogue therefore makes all of it.
    if (r) rootstraps.add(r);
}

void set_rootstrap_source(const record_source<rootstrap>& source) {
    rootstraps.take(source);
}

rootstrap* get_rootstrap_catalogue(void) { return rootstraps.all(); }

void start_rootstrap_mgt(void) {
    set_error_listing(ERR_NO_ROOTSTRAP, list_rootstraps_after_error);
}

void initialize_rootstrap_mgt(void) {
    start_rootstrap_mgt();
    plugin_list* list = get_plugin_list("rootstrapDefinition");
    // A descriptor that yields no record gives NULL here, which the add skips, so one incomplete
    // descriptor does not stop the others from loading.
    for (plugin_list* p = list; p; p = p->next) add_rootstrap_to_catalogue(load_rootstrap_from_plugin(p));
    remove_plugin_list(list);
}

void finalize_rootstrap_mgt(void) {
    // Clearing first makes the records a source still holds and then frees them with the rest, so
    // the source must still be readable at this point. Afterwards the catalogue is empty and can
    // be filled again.
    rootstraps.clear(remove_rootstrap_list);
}

rootstrap* first_rootstrap(void) { return rootstraps.all(); }

// While a source is pending, only the matching record is made, not the list. The result stays the
// catalogue's and must not be freed; a NULL id gives NULL.
rootstrap* find_rootstrap(const char* rootstrap_id) { return rootstraps.find(rootstrap_id); }

std::vector<rootstrap*> find_rootstraps_of_version(const char* version) {
    // A record counts only if a lookup of its id leads back to it. With a/1.0, b/2.0 and a/2.0 in
    // that order, asking for 2.0 gives b alone, because "a" finds the 1.0 record.
    return rootstraps.firsts_with(&rootstrap::version, version);
}

// Walks the whole list, so an id defined twice is listed twice. In verbose form a record that
// states nothing but the id r1 reads "r1,r1,1.0,(null),(null)".
string_list* get_all_available_rootstrap_ids(int verbose) {
    string_list* head = NULL;
    string_list* tail = NULL;
    for (rootstrap* r = rootstraps.all(); r; r = r->next) {
        if (!verbose) {
            push(&head, &tail, r->id);
            continue;
        }
        // Grown as needed rather than cut at a fixed width.
        std::string line = std::string(r->id) + "," + r->name + "," + r->version + "," +
                           shown(r->architecture) + "," + shown(r->support_toolchain_type);
        push(&head, &tail, line.c_str());
    }
    return head;
}

string_list* get_all_available_rootstrap_names(void) { return field_texts(rootstraps.all(), &rootstrap::name); }

// Versions are never NULL (they default to "1.0").
string_list* get_rootstrap_versions(void) { return field_texts(rootstraps.all(), &rootstrap::version, true); }

int exists_rversion_inlist(string_list* list, const char* value) { return string_list_has(list, value); }

char* get_rootstrap_name(const char* rootstrap_id) {
    rootstrap* r = find_rootstrap(rootstrap_id);
    return r ? copy_or_null(r->name) : NULL;
}

char* get_rootstrap_version(const char* rootstrap_id) {
    rootstrap* r = find_rootstrap(rootstrap_id);
    return r ? copy_or_null(r->version) : NULL;
}

// NULL means either an unknown id or a rootstrap that states no architecture;
// is_rootstrap_available tells the two apart.
char* get_rootstrap_architecture(const char* rootstrap_id) {
    rootstrap* r = find_rootstrap(rootstrap_id);
    return r ? copy_or_null(r->architecture) : NULL;
}

// The path comes back as the descriptor states it, variables unexpanded; display_rootstrap_info
// puts it through tag_checker before printing.
char* get_rootstrap_path(const char* rootstrap_id) {
    rootstrap* r = find_rootstrap(rootstrap_id);
    return r ? copy_or_null(r->path) : NULL;
}

char* get_rootstrap_support_toolchain_type(const char* rootstrap_id) {
    rootstrap* r = find_rootstrap(rootstrap_id);
    return r ? copy_or_null(r->support_toolchain_type) : NULL;
}

string_list* get_rootstrap_property_list(const char* rootstrap_id) {
    rootstrap* r = find_rootstrap(rootstrap_id);
    return r ? field_texts(r->property_list, &rootstrap_property::key) : NULL;
}

char* get_rootstrap_property_value(const char* rootstrap_id, const char* key) {
    rootstrap* r = find_rootstrap(rootstrap_id);
    // NULL has three causes that look the same to the caller: no such rootstrap, no such key, or a
    // property stored without a value. A repeated key gives its first value.
    if (!r || !key) return NULL;
    for (rootstrap_property* p = r->property_list; p; p = p->next)
        if (p->key && strcmp(p->key, key) == 0) return copy_or_null(p->value);
    return NULL;
}

int is_rootstrap_available(const char* rootstrap_id) {
    return find_rootstrap(rootstrap_id) != NULL;
}

void display_rootstrap_list(int verbose) {
    string_list* ids = get_all_available_rootstrap_ids(verbose);
    for (string_list* e = ids; e; e = e->next) VOK_PRINTF(1, "%s\n", e->str);
    remove_string_list(ids);
}

void display_rootstrap_info(const char* rootstrap_id) {
    // Checked first, so that a NULL from the getters below can only mean a field left out, which
    // prints as "(null)".
    if (!is_rootstrap_available(rootstrap_id)) {
        VOK_PRINTF(1, "%s rootstrap name is not available", shown(rootstrap_id));
        return;
    }
    char* name = get_rootstrap_name(rootstrap_id);
    char* version = get_rootstrap_version(rootstrap_id);
    char* arch = get_rootstrap_architecture(rootstrap_id);
    char* path = get_rootstrap_path(rootstrap_id);
    char* type = get_rootstrap_support_toolchain_type(rootstrap_id);
    // A separate text from path, so both are freed at the end.
    char* shown_path = tag_checker(path);
    VOK_PRINTF(1, "NAME=%s\n", shown(name));
    VOK_PRINTF(1, "VERSION=%s\n", shown(version));
    VOK_PRINTF(1, "ARCHITECTURE=%s\n", shown(arch));
    VOK_PRINTF(1, "SYSROOT_PATH=%s\n", shown(shown_path));
    VOK_PRINTF(1, "SUPPORT_TOOLCHAIN_TYPE=%s\n", shown(type));

    string_list* keys = get_rootstrap_property_list(rootstrap_id);
    for (string_list* k = keys; k; k = k->next) {
        char* value = get_rootstrap_property_value(rootstrap_id, k->str);
        char* expanded = tag_checker(value);
        VOK_PRINTF(1, "%s=%s\n", shown(k->str), shown(expanded));
        free(value);
        free(expanded);
    }
    remove_string_list(keys);
    free(name);
    free(version);
    free(arch);
    free(path);
    free(type);
    free(shown_path);
}
