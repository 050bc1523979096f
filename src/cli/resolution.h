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

// Candidate ids in catalogue order (the caller frees the list), NULL for none.
string_list* get_toolchain(char* name, char* arch, char* type);
string_list* get_rootstrap_by_id(char* id);
string_list* get_rootstrap(char* name, char* ver, char* arch, char* tool_type);

// The id of the existing or newly created target for a request, as a fresh
// copy, or NULL after printing why (creation failures print nothing).
char* get_target(char* name, char* ver, char* arch, char* toolname, char* type);
char* get_target_by_root_id(char* root_id, char* arch, char* tool_name, char* type);

#endif
