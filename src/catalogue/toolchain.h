// Toolchain catalogue: toolchains defined by "toolchainDefinition" descriptors,
// with their properties, tools and actions.
// Ownership: queries by id hand out fresh copies (texts and lists) that the
// caller frees, NULL when absent; find_toolchain and find_toolchain_action hand
// out records the catalogue keeps, get_tool_path and get_tool_version the
// tool's own texts. create_* make records holding copies of their arguments;
// set_tool_list and set_toolchain_action_list give the list to the toolchain,
// which frees it with itself; remove_*_list frees a whole list with all it
// owns (NULL does nothing). The catalogue owns what initialize_toolchain_mgt
// loads until finalize_toolchain_mgt.
#ifndef TOOLCHAIN_H
#define TOOLCHAIN_H

#include <vector>

#include "catalogue/record_source.h"
#include "catalogue/tool.h"
#include "common/vok_types.h"
#include "engine/toolchain_action.h"
#include "registry/plugin.h"

// The catalogue cache (catalogue_cache) stores every field of these records,
// and of tools, actions, steps and inputs: a field added must be added there.
typedef struct toolchain_property {
    char* key;
    char* value;  // or NULL
    struct toolchain_property* next;
} toolchain_property;

typedef struct toolchain {
    char* id;
    char* name;            // defaults to the id
    char* version;         // defaults to "1.0"
    char* architecture;    // or NULL
    char* path;            // or NULL; stored as written
    char* toolchain_type;  // or NULL
    toolchain_property* property_list;
    tool* tool_list;                // read it through toolchain_tools
    toolchain_action* action_list;  // read it through toolchain_actions
    // Set while the tools and actions are still to be read from where the
    // record came from (the catalogue cache), which the two functions below
    // do on first use: most runs need one toolchain's, or none.
    const void* pending;
    struct toolchain* next;
} toolchain;

// The toolchain's tools and actions, read first when they were left
// pending; NULL for none or a NULL toolchain. The catalogue cache registers
// the reader, which sets both lists.
tool* toolchain_tools(toolchain* tc);
toolchain_action* toolchain_actions(toolchain* tc);
typedef void (*toolchain_pending_reader)(toolchain* tc, const void* pending);
void set_toolchain_pending_reader(toolchain_pending_reader reader);

// Catalogue (toolchain_mgt). Strings and lists returned are fresh copies the
// caller frees.
void initialize_toolchain_mgt(void);
// What initialize_toolchain_mgt does before it reads the registry (the error
// catalogue's listing of the ids), for a start-up that fills the catalogue itself.
void start_toolchain_mgt(void);
void finalize_toolchain_mgt(void);
// Appends a record (the catalogue takes it; NULL adds nothing), and the head
// of the catalogue in order: how start-up and the catalogue cache fill and
// read it.
void add_toolchain_to_catalogue(toolchain* t);
// The records that follow, in order, are source's, each made when first reached.
void set_toolchain_source(const record_source<toolchain>& source);
toolchain* get_toolchain_catalogue(void);
string_list* get_all_available_toolchain_ids(void);
string_list* get_all_available_toolchain_names(void);
string_list* get_toolchain_names(void);
string_list* get_toolchain_archs(void);
int exists_tvalue_inlist(string_list* list, const char* value);
char* get_toolchain_name(const char* toolchain_id);
char* get_toolchain_version(const char* toolchain_id);
char* get_toolchain_architecture(const char* toolchain_id);
char* get_toolchain_path(const char* toolchain_id);
char* get_toolchain_toolchain_type(const char* toolchain_id);
string_list* get_toolchain_property_list(const char* toolchain_id);
char* get_toolchain_property_value(const char* toolchain_id, const char* key);
int is_toolchain_available(const char* toolchain_id);
string_list* get_toolchain_tool_list(const char* toolchain_id);
char* get_toolchain_tool_path(const char* toolchain_id, const char* tool_name);
char* get_toolchain_tool_version(const char* toolchain_id, const char* tool_name);
void display_toolchain_list(void);
void display_toolchain_info(const char* toolchain_id);
void print_toolchain_action_list(const char* toolchain_id);
void print_toolchain_action_variable_list(const char* toolchain_id, const char* action_name);
// The catalogue's record, or NULL (a NULL id finds none).
toolchain* find_toolchain(const char* toolchain_id);
// The records whose name is name, each the first of its id, in catalogue order
// (the catalogue's own): of the catalogue cache's records only those are
// made, which a build's resolution needs of thousands.
std::vector<toolchain*> find_toolchains_named(const char* name);
// The catalogue's first record, for walking every record in order, read-only.
toolchain* first_toolchain(void);

// Records (toolchain).
toolchain* create_toolchain(const char* id, const char* name, const char* version,
                            const char* architecture, const char* path,
                            const char* toolchain_type);
toolchain* append_toolchain_list(toolchain* list, toolchain* src);
void remove_toolchain_list(toolchain* list);
toolchain_property* create_toolchain_property(const char* key, const char* value);
toolchain_property* append_toolchain_property_list(toolchain_property* list,
                                                   toolchain_property* src);
void remove_toolchain_property_list(toolchain_property* list);
void add_toolchain_property(toolchain* t, const char* key, const char* value);
void set_tool_list(toolchain* tc, tool* t);
string_list* get_tool_list(toolchain* tc);                         // copy
char* get_tool_path(toolchain* tc, const char* tool_name);         // stored
char* get_tool_version(toolchain* tc, const char* tool_name);      // stored
toolchain* load_toolchain_from_plugin(plugin* p);
void set_toolchain_action_list(toolchain* tc, toolchain_action* t);
// First action of that name, predefined or not; NULL when none.
toolchain_action* find_toolchain_action(toolchain* tc, const char* action_name);
void print_action_list(toolchain* t);
void print_action_variable_list(toolchain* t, const char* action_cmd);

// ---- Running actions (action engine) ----
// Run the action of that name with the words, in the context given (see
// action_context); -1 when the toolchain or the action is missing.
int perform_toolchain_action(toolchain* tc, const char* action_name, string_list* argument,
                             const action_context& ctx = action_context());
int is_toolchain_action_available(const char* toolchain_id, const char* action_name,
                                  int predefined);
int execute_toolchain_action(const char* toolchain_id, const char* action_name,
                             string_list* argument, const action_context& ctx = action_context());

#endif
