// Target catalogue: pairings of a rootstrap with a toolchain, persisted as
// "targetDefinition" descriptors in the plugin folder (target_file).
// Ownership: queries hand out fresh copies (texts and lists) that the caller
// frees, NULL when absent; search_target_id hands out the catalogue's own
// record. create_target makes a record holding copies of its arguments; a
// list owns its records and remove_target frees them all (NULL does nothing).
// The catalogue owns the targets it loads or creates until finalize_target_mgt.
#ifndef TARGET_H
#define TARGET_H

#include "catalogue/record_source.h"
#include "common/vok_types.h"
#include "registry/plugin.h"

// The catalogue cache (catalogue_cache) stores every field of these records:
// a field added here must be added there.
typedef struct target {
    char* id;
    char* name;
    char* rootstrap_id;
    char* toolchain_id;
    struct target* next;
} target;

// Catalogue (target_mgt). Strings and lists returned are fresh copies the
// caller frees.
void initialize_target_mgt(void);
// What initialize_target_mgt does before it reads the registry (the error
// catalogue's listing of the ids), for a start-up that fills the catalogue itself.
void start_target_mgt(void);
void finalize_target_mgt(void);
// Appends a record (the catalogue takes it; NULL adds nothing), and the head
// of the catalogue in order: how start-up and the catalogue cache fill and
// read it.
void add_target_to_catalogue(target* t);
// The records that follow, in order, are source's, each made when first reached.
void set_target_source(const record_source<target>& source);
target* get_target_catalogue(void);
string_list* get_all_available_target_ids(void);
string_list* get_all_available_target_names(void);
char* get_rootstrap_id(const char* target_id);
char* get_toolchain_id(const char* target_id);
char* get_target_name(const char* target_id);
int is_target_available(const char* target_id);
void display_target_list(void);
void display_target_info(const char* target_id);
// The catalogue's record, or NULL.
target* search_target_id(const char* target_id);
// The catalogue's first record, for walking every record in order, read-only.
target* first_target(void);

// Records.
target* create_target(const char* id, const char* name, const char* rootstrap_id,
                      const char* toolchain_id);
target* append_target(target* list, target* src);
void remove_target(target* list);
target* load_target_from_plugin(plugin* p);
// load_target_from_plugin in two halves: the record as the descriptor states
// it (NULL when an attribute is missing), and whether its rootstrap and
// toolchain are in their catalogues. Start-up reads every target while the
// descriptors stream past and checks them once the catalogues are complete.
target* read_target_from_plugin(plugin* p);
int is_target_loadable(const target* t);

#endif
