// Target descriptors on disk: creating a target, its dry-run stand-in,
// and a target's own descriptor file.
// Ownership: a plugin handed out is the caller's until it is registered.
#ifndef TARGET_FILE_H
#define TARGET_FILE_H

#include <string>

#include "catalogue/target.h"
#include "registry/plugin.h"

// Writes <target folder>/<target_id>.xml, registers it and appends the
// target; the folder is get_target_write_dir(): the installation's plugins,
// or the user's when the installation cannot be written.
// A file of that name that already holds this very target (another process
// made it meanwhile) is registered instead. 0 on success; -1 when the
// descriptor was not produced, the id cannot be a file name, or the file
// (or, for the user's folder, the installation's file of that name) holds
// anything else (a rootstrap, a toolchain, another pairing), which is
// never written over or shadowed. On -1, *why (when given) is the reason, as
// one sentence naming the target and the file.
int create_new_target(const char* target_id, const char* rootstrap_id, const char* toolchain_id,
                      std::string* why = NULL);
// For a dry run: the new target as create_new_target would add it to the
// catalogue and the registry, with its descriptor made only in memory (under
// the path the file would have): nothing is written. 0, or -1 with *why
// (when given) saying why.
int stage_new_target(const char* target_id, const char* rootstrap_id, const char* toolchain_id,
                     std::string* why = NULL);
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
// The descriptor of t written and read back; NULL (with *why, when not NULL,
// telling the reason) when it was not produced.
plugin* create_target_plugin(target* t, std::string* why = NULL);

#endif
