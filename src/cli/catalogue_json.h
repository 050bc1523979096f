// The catalogue as JSON for scripts and IDEs: one member per record field,
// values as the descriptors hold them and, where SDK variables may stand,
// also expanded; absent values are null.
#ifndef CLI_CATALOGUE_JSON_H
#define CLI_CATALOGUE_JSON_H

#include <stdio.h>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "common/json.h"

// A document's top object and its "schema_version".
void json_begin_document(json_writer* w);
// Closes the top object and prints the document on standard output. It is
// printed whatever the print level: a script asked for it.
void json_print_document(json_writer* w);
// Where json_print_document prints from now on (NULL: standard output), and
// how many documents it has printed.
void json_set_document_stream(FILE* stream);
int json_documents_printed(void);

void json_rootstrap(json_writer* w, const char* key, rootstrap* r);
void json_toolchain(json_writer* w, const char* key, toolchain* t);
void json_target(json_writer* w, const char* key, target* t);
// "default_target": the selected target's id, or null when none is selected.
void json_default_target(json_writer* w);

// The target's id and its action of that name (in "actions", as the
// toolchain document holds it); nothing when either is missing.
void json_target_action(json_writer* w, const char* target_id, const char* action_name);

// {"schema_version": 1, "error": {"code": "ERR007", "message": "..."}} on
// standard output: a command given --json that fails still prints a document.
void json_error_document(int no, const char* report);

#endif
