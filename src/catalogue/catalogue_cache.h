// The catalogue cache: the registry's entries and the three catalogues, as
// start-up built them, in one compact binary file, with what identifies every
// file of the plugin folder at the time. A start-up whose folder still
// matches reads it instead of parsing every descriptor.
//
// Layout: a header (magic, format version, byte-order mark, payload length,
// 64-bit checksum of the payload), then the payload: the plugin folders
// (the installation's, then the user's when there is one), each with its files
// (name, kind, size, modification and change times in ns, file number), a table
// of the distinct texts (32-bit length and bytes), the registered descriptors
// (folder and file index, point), and the rootstrap, toolchain and target records field
// by field, each text as its number in the table (all ones for none).
#ifndef CATALOGUE_CACHE_H
#define CATALOGUE_CACHE_H

#include <string>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "registry/plugin.h"

// What a cache holds once read: its registered descriptors as a source for
// the registry, and its records as sources for the catalogues (each entry or
// record made when first asked for, from the cache's bytes, kept until
// release_catalogue_cache_data).
struct catalogue_cache_content {
    plugin_entry_source registered;
    record_source<rootstrap> rootstraps;
    record_source<toolchain> toolchains;
    record_source<target> targets;
};

// Writing a cache while start-up makes the records, each added as soon as
// it is made (while it is still in the processor's cache), in catalogue
// order; finish gives the file's bytes for the folders as they were read.
struct catalogue_cache_writer;
catalogue_cache_writer* new_catalogue_cache_writer(void);
void free_catalogue_cache_writer(catalogue_cache_writer* w);
void cache_registered_entry(catalogue_cache_writer* w, size_t folder, size_t file, const char* point);
void cache_rootstrap(catalogue_cache_writer* w, rootstrap* r);
void cache_toolchain(catalogue_cache_writer* w, toolchain* t);
void cache_target(catalogue_cache_writer* w, target* t);
std::string finish_catalogue_cache(catalogue_cache_writer* w, const std::vector<plugin_folder*>& folders);

// Reads data into *out when it is a whole cache of this format for these
// folders (their paths) whose files are exactly theirs now (names in order,
// then one status query each: kind, size, modification and change times
// and file number). 0; -1 when the cache is corrupt, cut, foreign or stale, and then
// *out is left empty. The whole file is checked here; a record, and a
// toolchain's tools and actions (toolchain_tools, toolchain_actions), are
// made from it later, when first asked for.
// CACHE_TRUSTED: the folders were checked against this very file a moment
// ago by the process that started us, which read or wrote every byte of it;
// their files are neither listed nor asked about, and the checksum is not
// computed again (the folders' paths must still be theirs, and every record
// is still checked as it is placed).
// status: the folders' files as query_folders_status found them, or NULL to
// ask here.
enum { CACHE_CHECK_FOLDERS = 0, CACHE_TRUSTED = 1 };
typedef std::vector<std::vector<plat_file_status>> folders_status;
int decode_catalogue_cache(std::string bytes, const std::vector<plugin_folder*>& folders, int how,
                           const folders_status* status, catalogue_cache_content* out);

// One status query for every file of the folders, in their order.
void query_folders_status(const std::vector<plugin_folder*>& folders, folders_status* out);
// The largest cache that folders of that status can need: 64 times their
// files' total size, plus 1 KiB a file and 64 KiB (a record takes a few
// times the bytes of its text at most). A larger file is no cache of theirs.
unsigned long long catalogue_cache_bound(const folders_status& status);
// Once the records read from caches are gone (finalize_*_mgt).
void release_catalogue_cache_data(void);

#endif
