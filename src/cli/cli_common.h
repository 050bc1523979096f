// The build front-end's shared functions: console line printers and text
// tests, project inspection (project and SDK folders, manifest values, the
// build-data text) and target resolution from a platform request.
#ifndef CLI_COMMON_H
#define CLI_COMMON_H

#include <stddef.h>
#include <stdio.h>

#include "common/vok_types.h"

// Prefix of the artefact-type key that a toolchain's PROJECT_TYPE must equal.
#define CLI_ARTEFACT_TYPE_PREFIX "org.zavri.nativecore.buildArtefactType"
// Longest value read from a project file, and longest composed target id.
#define CLI_XML_VALUE_MAX 512
#define CLI_TARGET_ID_MAX 511

// Text tests; none accepts NULL.
int compare_str(const char* src, const char* dst);
int is_empty(const char* src);
int is_set_value(const char* src);

// Console lines on standard output: "Usage: ", "Examples: ", "Error: ", "Info: ".
void print_cli_usage(const char* usage);
void print_cli_example(const char* ex);
void print_cli_error(const char* msg);
void print_cli_info(const char* msg);

// Absolute folders as fresh copies: the parent of pwd, and the SDK
// installation root (two levels above the installation folder). The working
// directory is pwd again afterwards.
char* get_project_path(char* pwd);
char* get_sdk_path(char* pwd);

// Manifest and unit-test file values; fresh copies, or NULL after an
// "Error:"/"Info:" line. get_appid's empty answers are one constant empty
// text, never to be freed: release an application id only when it is not empty.
char* get_unittest_proj_path(char* proj_path);
char* get_project_version(char* proj_path);
char* get_project_name(char* proj_path);
char* get_appid(char* proj_path, char* ref_proj_path);

// Reads "KEY:value" build data from fin into the four fields (at least 1024
// bytes each) that are still empty.
void init_build_data(FILE* fin, char* ver, char* arch, char* tool_field, char* type);

// Appends the found values to name (CLI_XML_VALUE_MAX + 1 bytes, empty at the
// start; a value that does not fit is cut). 1 when the file parsed, else 0.
int get_attr_from_xml(char* xmlfile_path, char* attr, char* prop, char* name);
// The search itself over a chain of sibling nodes of the XML library.
void _get_attr_from_xml(struct _xmlNode* a_node, char* attr, char* prop, char* name);

// Candidate ids in catalogue order (the caller frees the list), NULL for none.
string_list* get_toolchain(char* name, char* arch, char* type);
string_list* get_rootstrap_by_id(char* id);
string_list* get_rootstrap(char* name, char* ver, char* arch, char* tool_type);

// The id of the existing or newly created target for a request, as a fresh
// copy, or NULL after printing why (creation failures print nothing).
char* get_target(char* name, char* ver, char* arch, char* toolname, char* type);
char* get_target_by_root_id(char* root_id, char* arch, char* tool_name, char* type);

// The delegated build command into cmd (size bytes, size > 0). The target id
// and each value are inserted so that the command line splits back into
// exactly these words by the Windows argument rules; the program path is
// quoted when it holds a blank or a tab. Returns 0; -1 when the command would
// not fit size - 1 characters; -2 when the program path holds a double quote,
// which no command line can pass. cmd is empty on failure.
int compose_make_command(char* cmd, size_t size, const char* install_dir, const char* target_id,
                         const char* ops, const char* proj_path, const char* sdk_path,
                         const char* app_id, const char* build_config);

#endif
