// Target resolution: the toolchain and rootstrap a platform request names,
// and the target pairing them, created when missing.
// Ownership: every list and id handed out is a fresh copy the caller frees.
#ifndef CLI_RESOLUTION_H
#define CLI_RESOLUTION_H

#include "common/vok_types.h"

// Prefix of the artefact-type key that a toolchain's PROJECT_TYPE must equal.
#define CLI_ARTEFACT_TYPE_PREFIX "org.zavri.nativecore.buildArtefactType"
// Longest composed target id.
#define CLI_TARGET_ID_MAX 511

// Candidate ids in catalogue order, each once (the caller frees the list),
// NULL for none.
string_list* get_toolchain(char* name, char* arch, char* type);
string_list* get_rootstrap_by_id(char* id);
string_list* get_rootstrap(char* name, char* ver, char* arch, char* tool_type);

// The id of the existing or newly created target for a request, as a fresh
// copy, or NULL after printing why (creation failures print nothing).
char* get_target(char* name, char* ver, char* arch, char* toolname, char* type);
char* get_target_by_root_id(char* root_id, char* arch, char* tool_name, char* type);

// The toolchain property that lists the build configurations (-c) its build
// action knows, separated by blanks or commas.
#define CLI_CONFIGURATIONS_KEY "BUILD_CONFIGURATIONS"
// The configurations a toolchain declares, in its order; NULL when it
// declares none, and then any configuration is accepted.
string_list* get_toolchain_configurations(const char* toolchain_id);
// The distinct configurations of every toolchain, in catalogue order.
string_list* get_declared_configurations(void);

// A "Warning:" line when the rootstrap and the toolchain are for different
// architectures (a build against the wrong sysroot); nothing otherwise.
void warn_other_architecture(const char* root_id, const char* toolchain_id);

// While off, a missing target is neither created nor announced but staged
// (stage_new_target): it is in the catalogues of this run and nothing is
// written (a dry run). On at the start.
void set_target_creation(int on);
// Whether the target of the pair the last successful get_target or
// get_target_by_root_id chose was missing.
int is_chosen_target_new(void);

#endif
