// The commands' start-up: the plugin registry and the rootstrap, toolchain
// and target catalogues, built as initialize_plugins and the three
// initialize_*_mgt in turn build them, with the same records in the same
// order, but cheaper:
// - each descriptor is read once, its records made at once and its document
//   released (a tag reference reads the one descriptor it names again), so
//   memory holds the catalogues, not the documents;
// - through the catalogue cache (<installation>/tmp/catalogue.cache) when it
//   matches the plugin folder, file by file; otherwise the catalogues are
//   built from the descriptors and the cache written anew, atomically (in
//   the user's own tmp/ when the installation is shared and read-only). A
//   start-up that printed anything (a descriptor that does not parse, a
//   warning of a loader), read a file it could not, or saw a racy
//   descriptor (modified or changed less than a second before, two for a file
//   system that keeps whole seconds) writes none, so that the next one prints
//   the same and never trusts a file that could change unseen. A folder that
//   cannot be written means no cache. A cache that another user could have
//   written or changed (plat_read_trusted_file), or larger than the
//   descriptors could need, is not read; an untrusted one is not replaced
//   either. A user without a state folder of their own in a shared
//   installation has no cache. VOK_NO_CATALOGUE_CACHE (set, not empty)
//   turns the cache off.
#ifndef CATALOGUE_LOAD_H
#define CATALOGUE_LOAD_H

#include <string>

// Both folders are kept by reference, as the registry keeps them;
// user_plugin_dir (the user's own descriptors of a shared installation,
// loaded after the installation's) may be NULL.
void initialize_catalogues(const char* plugin_dir, const char* user_plugin_dir);
void finalize_catalogues(void);

// The cache's path for the current installation (module buffer).
const char* get_catalogue_cache_path(void);

// The check of the plugin folders that start-up made, for the vok this
// process starts next, in VOK_CATALOGUE_TOKEN: the cache file's identity
// (device, file number, size, modification and change times) and this process's id.
// That vok skips its own check, reading the cache alone, only when its
// parent is this installation's vok_make with that id and the cache file is
// still that file; anything else (VOK_NO_CATALOGUE_CACHE too) means the full
// check. 0 with *token; -1 when start-up found no matching cache. The caller
// gives none once it has changed the catalogues (a new target).
int get_catalogue_token(std::string* token);

#endif
