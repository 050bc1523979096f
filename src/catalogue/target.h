// Target catalogue: pairings of a rootstrap with a toolchain, persisted as
// "targetDefinition" descriptors in the plugin folder.
// Ownership: queries hand out fresh copies (texts and lists) that the caller
// frees, NULL when absent; search_target_id hands out the catalogue's own
// record, get_create_target_error module storage. create_target makes a
// record holding copies of its arguments; a list owns its records and
// remove_target frees them all (NULL does nothing). The catalogue owns the
// targets it loads or creates until finalize_target_mgt.
#ifndef TARGET_H
#define TARGET_H

#include <string>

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
// 1 when the id may name a new target: a letter first, then only letters,
// digits, '.', '_' and '-'; 0 otherwise (NULL included).
int is_valid_target_name(const char* target_id);
// Writes <target folder>/<target_id>.xml, registers it and appends the
// target; the folder is get_target_write_dir(): the installation's plugins,
// or the user's when the installation cannot be written.
// A file of that name that already holds this very target (another process
// made it meanwhile) is registered instead. 0 on success; -1 when the
// descriptor was not produced, the id cannot be a file name, or the file
// (or, for the user's folder, the installation's file of that name) holds
// anything else (a rootstrap, a toolchain, another pairing), which is
// never written over or shadowed; get_create_target_error then says why.
int create_new_target(const char* target_id, const char* rootstrap_id, const char* toolchain_id);
// For a dry run: the new target as create_new_target would add it to the
// catalogue and the registry, with its descriptor made only in memory (under
// the path the file would have): nothing is written. 0, or -1 with
// get_create_target_error saying why.
int stage_new_target(const char* target_id, const char* rootstrap_id, const char* toolchain_id);
// The reason of the last failed create_new_target, as one sentence naming
// the target and the file (module storage).
const char* get_create_target_error(void);
// Deletes <target folder>/<target_id>.xml (never a descriptor of a shared
// installation that the user cannot write): 0 when it is gone, -1 when it
// stays or the id cannot be a file name; *why (when given) then says why.
int remove_target_xml(const char* target_id, std::string* why = NULL);
// For a target found in the catalogue read at start: 0 when it came from
// the file remove_target_xml deletes and that file is gone now (another
// process removed the target meanwhile), else 1. A target declared by
// another file is never removed that way.
int is_target_still_there(const char* target_id);
// 1 when <target folder>/<target_id>.xml is a loaded descriptor that declares
// the target, so that remove_target_xml deletes the target itself; else 0.
int is_own_target(const char* target_id);
// The catalogue's record, or NULL.
target* search_target_id(const char* target_id);
// The catalogue's first record, for walking every record in order, read-only.
target* first_target(void);

// Records.
target* create_target(const char* id, const char* name, const char* rootstrap_id,
                      const char* toolchain_id);
target* append_target(target* list, target* src);
void remove_target(target* list);
// The descriptor of t written and read back; NULL (with *why, when not NULL,
// telling the reason) when it was not produced.
plugin* create_target_plugin(target* t, std::string* why = NULL);
target* load_target_from_plugin(plugin* p);
// load_target_from_plugin in two halves: the record as the descriptor states
// it (NULL when an attribute is missing), and whether its rootstrap and
// toolchain are in their catalogues. Start-up reads every target while the
// descriptors stream past and checks them once the catalogues are complete.
target* read_target_from_plugin(plugin* p);
int is_target_loadable(const target* t);

// ---- Running actions (action engine) ----
int is_target_predefined_action_available(const char* target_id, const char* action_name);
int is_target_action_available(const char* target_id, const char* action_cmd);
int execute_target_action(const char* target_id, const char* action_cmd, string_list* arguments);

void print_target_action_variables(const char* target_id, const char* action_name);
void print_target_action_list(const char* target_id);

#endif
