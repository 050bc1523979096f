// Rootstrap catalogue: the sysroots defined by "rootstrapDefinition" descriptors.
// Ownership: queries hand out fresh copies (texts and lists) that the caller
// frees, NULL when absent; find_rootstrap hands out the catalogue's own record.
// create_* make records holding copies of their arguments; a list owns the
// records linked into it with their texts and properties, and remove_*_list
// frees it all (NULL does nothing). The catalogue owns what
// initialize_rootstrap_mgt loads until finalize_rootstrap_mgt.
#ifndef ROOTSTRAP_H
#define ROOTSTRAP_H

#include <vector>

#include "catalogue/record_source.h"
#include "common/vok_types.h"
#include "registry/plugin.h"

typedef struct rootstrap_property {
    char* key;
    char* value;  // NULL when absent; may hold SDK variables, unexpanded
    struct rootstrap_property* next;
} rootstrap_property;

// The catalogue cache (catalogue_cache) stores every field of these records:
// a field added here must be added there.
typedef struct rootstrap {
    char* id;
    char* name;                    // defaults to the id
    char* version;                 // defaults to "1.0"
    char* architecture;            // or NULL
    char* path;                    // or NULL; unexpanded
    char* support_toolchain_type;  // or NULL
    rootstrap_property* property_list;
    struct rootstrap* next;
} rootstrap;

void initialize_rootstrap_mgt(void);
// What initialize_rootstrap_mgt does before it reads the registry (the error
// catalogue's listing of the ids), for a start-up that fills the catalogue itself.
void start_rootstrap_mgt(void);
void finalize_rootstrap_mgt(void);
// Appends a record (the catalogue takes it; NULL adds nothing), and the head
// of the catalogue in order: how start-up and the catalogue cache fill and
// read it.
void add_rootstrap_to_catalogue(rootstrap* r);
// The records that follow, in order, are source's, each made when first reached.
void set_rootstrap_source(const record_source<rootstrap>& source);
rootstrap* get_rootstrap_catalogue(void);

// Queries: every string and list returned is a fresh copy the caller frees.
string_list* get_all_available_rootstrap_ids(int verbose);
string_list* get_all_available_rootstrap_names(void);
string_list* get_rootstrap_versions(void);
int exists_rversion_inlist(string_list* list, const char* value);
char* get_rootstrap_name(const char* rootstrap_id);
char* get_rootstrap_version(const char* rootstrap_id);
char* get_rootstrap_architecture(const char* rootstrap_id);
char* get_rootstrap_path(const char* rootstrap_id);
char* get_rootstrap_support_toolchain_type(const char* rootstrap_id);
string_list* get_rootstrap_property_list(const char* rootstrap_id);
char* get_rootstrap_property_value(const char* rootstrap_id, const char* key);
int is_rootstrap_available(const char* rootstrap_id);
void display_rootstrap_list(int verbose);
void display_rootstrap_info(const char* rootstrap_id);

// Records.
rootstrap* create_rootstrap(const char* id, const char* name, const char* version,
                            const char* architecture, const char* path,
                            const char* toolchain_type);
rootstrap* append_rootstrap_list(rootstrap* list, rootstrap* src);
void remove_rootstrap_list(rootstrap* list);
void add_rootstrap_property(rootstrap* r, const char* key, const char* value);
rootstrap* load_rootstrap_from_plugin(plugin* p);

// Module internals, exposed for the tests.
rootstrap* find_rootstrap(const char* rootstrap_id);  // the catalogue's record
// The records whose version is version, each the first of its id, in catalogue order
// (the catalogue's own): of the catalogue cache's records only those are
// made, which a build's resolution needs of thousands.
std::vector<rootstrap*> find_rootstraps_of_version(const char* version);
// The catalogue's first record, for walking every record in order, read-only.
rootstrap* first_rootstrap(void);
rootstrap_property* create_rootstrap_property(const char* key, const char* value);
rootstrap_property* append_rootstrap_property_list(rootstrap_property* list,
                                                   rootstrap_property* src);
void remove_rootstrap_property_list(rootstrap_property* list);

#endif
