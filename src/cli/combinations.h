// The combinations an SDK offers: each rootstrap with each toolchain name
// that a request by platform pairs with it, and the project types that pair
// builds. What the help shows and what a failed request is explained with.
#ifndef CLI_COMBINATIONS_H
#define CLI_COMBINATIONS_H

#include "common/vok_types.h"

typedef struct combination {
    char* platform_version;
    char* platform_name;
    char* rootstrap_id;
    char* architecture;
    char* toolchain;              // the toolchain's name, as -t takes it
    string_list* project_types;   // as -p takes them; byte order, never empty
    struct combination* next;
} combination;

// Every combination of the catalogues: a rootstrap and a toolchain name such
// that "-v <version> -n <name> -a <architecture> -t <toolchain> -p <type>"
// resolves to that rootstrap, for each listed type. The toolchain that
// resolution would take for a name, architecture and project type (the first
// in catalogue order) decides whether the pair fits. Rows stand in byte order
// of version, platform name, rootstrap id, architecture and toolchain, so
// they read alike whatever order the descriptors loaded in. NULL when none;
// the caller frees the list with remove_combination_list.
combination* get_combinations(void);
void remove_combination_list(combination* list);

// The project type a toolchain's PROJECT_TYPE names (the text after the
// artefact-type prefix and its full stop) as a fresh copy, or NULL when the
// toolchain declares none that -p can name.
char* get_toolchain_project_type(const char* toolchain_id);

// The combinations as a table on standard output: a header line with the
// summary's field names, then one line per row, each indented by two blanks.
void print_combination_table(const combination* list);

#endif
