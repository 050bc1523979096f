// What vok_make says beyond its fixed lines: why a request matched nothing,
// what this SDK offers (the help's "In this SDK:"), and hints about the
// folders it runs in.
#ifndef CLI_EXPLANATION_H
#define CLI_EXPLANATION_H

#include <string>
#include <vector>

#include "cli/combinations.h"

// A request as the command line gave it; "" for what was not given.
typedef struct cli_request {
    const char* platform_version;  // -v
    const char* platform_name;     // -n
    const char* root_id;           // -r; when given, -v and -n play no part
    const char* architecture;      // -a
    const char* toolchain;         // -t, a toolchain name
    const char* project_type;      // -p, without the artefact-type prefix
} cli_request;

// After a resolution that failed: the request as understood, the first field
// that nothing matches given the fields before it, the values offered there
// (with a suggestion when one is close) and the combinations table. Without
// a plugins folder, where the installation was looked for instead. Prints
// nothing when every field matches (the target itself could not be made).
void explain_unresolved_request(const cli_request* request);

// 0 when the toolchain declares no build configurations or this one; else
// -1 after the "Error:" line, the configurations offered and the likely one.
int check_build_configuration(const char* configuration, const char* toolchain_id);

// Two example command lines ("\t$ vok_make ...\n" each) that work in this
// SDK as printed, from its combinations; "" when nothing pairs.
std::string sdk_examples(const combination* combos);
// Whether the words of a vok_make command line (the program first) name a
// request that one of the SDK's combinations builds.
bool is_buildable_example(const std::vector<std::string>& words, const combination* combos);

// The help's last section: "In this SDK:", the combinations table and two
// commands built from it that work as printed. Null given: the SDK's own
// are made for it.
void print_sdk_section(const combination* given = NULL);

// Why proj_path (the parent of pwd) is no project, and how one starts.
void explain_no_project(const char* pwd, const char* proj_path);

// "Info:" hint when the working folder holds the project's manifest and
// proj_path (its parent, taken as the project) does not: vok_make was run
// from the project folder itself.
void print_project_root_hint(const char* pwd, const char* proj_path);

#endif
