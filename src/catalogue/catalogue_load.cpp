// The commands' start-up of the registry and the catalogues: through the
// catalogue cache when it matches, else descriptor by descriptor.
#include "catalogue/catalogue_load.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue_cache.h"
#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "common/output.h"
#include "common/vok_error.h"
#include "config/layout.h"
#include "engine/execute_run.h"
#include "platform/platform.h"
#include "registry/parse_memory.h"
#include "registry/plugin.h"

namespace {

char cache_path[VOK_PATH_SIZE];

// The cache file that this start-up found matching the plugin folders (read
// it, or wrote it from them), for the token handed to the vok we start.
bool cache_checked = false;
plat_file_id checked_cache;

const long long SECOND_NS = 1000000000LL;

bool cache_enabled() {
    // Set to anything but "" or "0", it turns the cache off.
    const char* off = getenv("VOK_NO_CATALOGUE_CACHE");
    return !off || !*off || strcmp(off, "0") == 0;
}

long long now_ns() {
    long sec = 0, usec = 0;
    plat_time_of_day(&sec, &usec);
    return static_cast<long long>(sec) * 1000000000LL + static_cast<long long>(usec) * 1000LL;
}

// A descriptor is racy while a change made after it was read could leave its
// size and times as they were: while its modification or change time is not
// older than the start of the load by the file system's granularity. Times in
// whole seconds come from a coarse file system (FAT keeps 2 s); otherwise a
// second covers the lag of the kernel's coarse file clock behind ours. One
// that is still being written is racy too.
bool is_racy(long long t, long long start) {
    long long grain = t % SECOND_NS == 0 ? 2 * SECOND_NS : SECOND_NS;
    return t > start - grain;
}

// The cache replaces the old one whole, so that a reader sees the old cache
// or the new one, never a part; a link at its name is replaced, not written
// through. Only in a folder where no other user could put a cache of theirs,
// and as a file that only its owner may write, else it would not be read.
// Failures are not errors: there is just no cache.
void write_cache(const std::string& folder, const char* path, const std::string& data) {
    plat_mkdir_private(folder.c_str());  // usually there already
    std::string why;
    if (!plat_is_private_dir(folder.c_str(), &why)) {
        VOK_PRINTF(2, "catalogue cache not written: %s (%s)\n", path, why.c_str());
        return;
    }
    if (plat_replace_file(path, data.data(), data.size(), PLAT_WRITE_NO_SYNC | PLAT_WRITE_OWNER_ONLY, NULL) != 0)
        return;
    plat_dir* dir = NULL;
    int kind = 0;
    if (plat_dir_open(folder.c_str(), &dir) == 0 &&
        plat_dir_file_status(dir, path + folder.size() + 1, &kind, &checked_cache) == 0 && kind == PLAT_KIND_FILE)
        cache_checked = checked_cache.size == data.size();
    plat_dir_close(dir);
}

// Every descriptor read, its records made and its document released: memory
// holds the catalogues, never all documents at once. Targets are checked once
// the rootstraps and toolchains are complete, as initialize_target_mgt would.
// Adds what it makes to cache (when not NULL); returns whether it may be cached.
bool load_from_descriptors(const std::vector<plugin_folder*>& folders, catalogue_cache_writer* cache) {
    long long start = now_ns();
    int messages = plugin_parse_messages();
    int reports = vok_error_reports();
    bool cacheable = true;
    target* pending = NULL;
    target* pending_tail = NULL;
    parse_memory_open();
    for (size_t k = 0; k < folders.size(); ++k) {
        std::vector<plugin_file>& files = folders[k]->files;
        for (size_t i = 0; i < files.size(); ++i) {
            // The previous document is released: its memory goes back whole.
            parse_memory_reset();
            plugin* p = load_plugin_file(folders[k], &files[i]);
            if (files[i].unreadable) cacheable = false;
            if (!p) continue;
            if (cache) cache_registered_entry(cache, k, i, p->extension_id);
            if (strcmp(p->extension_id, "rootstrapDefinition") == 0) {
                rootstrap* r = load_rootstrap_from_plugin(p);
                if (r && cache) cache_rootstrap(cache, r);
                add_rootstrap_to_catalogue(r);
            } else if (strcmp(p->extension_id, "toolchainDefinition") == 0) {
                toolchain* t = load_toolchain_from_plugin(p);
                if (t && cache) cache_toolchain(cache, t);
                add_toolchain_to_catalogue(t);
            } else if (strcmp(p->extension_id, "targetDefinition") == 0) {
                target* t = read_target_from_plugin(p);
                if (t) list_link(pending, pending_tail, t);
            }
            release_plugin_doc(p);
        }
    }
    parse_memory_close();
    while (pending) {
        target* t = pending;
        pending = t->next;
        t->next = NULL;
        if (!is_target_loadable(t)) {
            remove_target(t);
            continue;
        }
        if (cache) cache_target(cache, t);
        add_target_to_catalogue(t);
    }
    if (plugin_parse_messages() != messages || vok_error_reports() != reports) cacheable = false;
    for (const plugin_folder* folder : folders)
        for (const plugin_file& f : folder->files)
            if (f.kind == PLAT_KIND_FILE && (is_racy(f.id.mtime_ns, start) || is_racy(f.id.ctime_ns, start)))
                cacheable = false;
    return cacheable;
}

enum { CACHE_USED, CACHE_UNUSABLE, CACHE_UNTRUSTED };

// Registers and catalogues what the cache holds: CACHE_USED. CACHE_UNUSABLE
// (nothing changed) when there is no usable cache; CACHE_UNTRUSTED when the
// file or its folder could be another user's doing, and then it is not
// replaced either (said at print level 2). It is read only when no larger
// than its folders could need, which its status tells before reading.
// With trusted, only when the file is still the one the token names.
int load_from_cache(const std::string& path, const std::vector<plugin_folder*>& folders,
                    const plat_file_id* trusted) {
    std::string data;
    catalogue_cache_content c;
    plat_file_id id;
    folders_status status;
    std::string why;
    int read = plat_read_trusted_file(
        path.c_str(),
        [&] {
            if (trusted) return trusted->size;
            query_folders_status(folders, &status);
            return catalogue_cache_bound(status);
        },
        &data, &id, &why);
    if (read == PLAT_READ_UNTRUSTED) {
        VOK_PRINTF(2, "catalogue cache not trusted: %s (%s)\n", path.c_str(), why.c_str());
        return CACHE_UNTRUSTED;
    }
    if (read != 0) return CACHE_UNUSABLE;
    if (trusted && (id.device != trusted->device || id.inode != trusted->inode || id.size != trusted->size ||
                    id.mtime_ns != trusted->mtime_ns || id.ctime_ns != trusted->ctime_ns))
        return CACHE_UNUSABLE;
    if (decode_catalogue_cache(std::move(data), folders, trusted ? CACHE_TRUSTED : CACHE_CHECK_FOLDERS,
                               !trusted && status.size() == folders.size() ? &status : NULL, &c) != 0)
        return CACHE_UNUSABLE;
    cache_checked = true;
    checked_cache = id;
    set_plugin_entry_source(c.registered);
    set_rootstrap_source(c.rootstraps);
    set_toolchain_source(c.toolchains);
    set_target_source(c.targets);
    return CACHE_USED;
}

// The token: vok_make's process id and the cache file's identity.
std::string token_text(int pid, const plat_file_id& id) {
    char buf[128];
    snprintf(buf, sizeof buf, "%d:%llu:%llu:%llu:%lld:%lld", pid, id.device, id.inode, id.size, id.mtime_ns,
             id.ctime_ns);
    return buf;
}

// The cache identity of a token made for this process by the vok_make that
// is its parent, still waiting for it; false for anything else.
bool read_token(const std::string& token, plat_file_id* id) {
    int parent = 0;
    std::string program;
    char self[VOK_PATH_SIZE];
    if (plat_parent_process(&parent, &program) != 0 || plat_executable_path(self, sizeof self) != 0) return false;
    std::string own(self);
    std::string folder = own.substr(0, own.rfind(PLAT_SEP) + 1);
    if (program != folder + "vok_make" + PLAT_PROGRAM_SUFFIX) return false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtime = 0, ctime = 0;
    int pid = 0, used = 0;
    if (sscanf(token.c_str(), "%d:%llu:%llu:%llu:%lld:%lld%n", &pid, &device, &inode, &size, &mtime, &ctime,
               &used) != 6 ||
        static_cast<size_t>(used) != token.size() || pid != parent)
        return false;
    *id = plat_file_id{};
    id->size = size;
    id->mtime_ns = mtime;
    id->ctime_ns = ctime;
    id->inode = inode;
    id->device = device;
    // Written back, it must read the same: no sign, blank or leading zero slipped in.
    return token_text(pid, *id) == token;
}

}  // namespace

const char* get_catalogue_cache_path(void) {
    // Where the user's state goes when the installation is shared and read-only;
    // without such a folder, none: the installation's folders are not theirs.
    cache_path[0] = '\0';
    if (get_user_state_dir()[0])
        snprintf(cache_path, sizeof cache_path, "%s%ctmp%ccatalogue.cache", get_user_state_dir(), PLAT_SEP, PLAT_SEP);
    else if (!is_installation_shared())
        snprintf(cache_path, sizeof cache_path, "%s%ctmp%ccatalogue.cache", get_install_dir(), PLAT_SEP, PLAT_SEP);
    return cache_path;
}

void initialize_catalogues(const char* plugin_dir, const char* user_plugin_dir) {
    set_plugin_registry_dirs(plugin_dir, user_plugin_dir);
    start_rootstrap_mgt();
    start_toolchain_mgt();
    start_target_mgt();
    cache_checked = false;
    // Taken at once: meant for this process, never for the programs it starts.
    std::string token;
    bool has_token = plat_getenv(VOK_CATALOGUE_TOKEN, &token) == 0;
    if (has_token) plat_unsetenv(VOK_CATALOGUE_TOKEN);
    plugin_folder installation, user;
    std::vector<plugin_folder*> folders;
    plat_file_id trusted;
    if (has_token && cache_enabled() && read_token(token, &trusted)) {
        installation.path = plugin_dir;
        folders.push_back(&installation);
        if (user_plugin_dir) {
            user.path = user_plugin_dir;
            folders.push_back(&user);
        }
        if (load_from_cache(get_catalogue_cache_path(), folders, &trusted) == CACHE_USED) return;
        folders.clear();
    }
    if (open_plugin_folder(plugin_dir, &installation) != PLAT_DIR_MISSING) folders.push_back(&installation);
    if (user_plugin_dir) {
        open_plugin_folder(user_plugin_dir, &user);  // not there until the user's first target
        folders.push_back(&user);
    }
    bool use_cache = cache_enabled() && !folders.empty();
    std::string path = get_catalogue_cache_path();
    // A path cut to the buffer would name another file: no cache then.
    if (path.size() >= sizeof cache_path - 1) use_cache = false;
    if (path.empty()) use_cache = false;
    if (use_cache) {
        int found = load_from_cache(path, folders, NULL);
        if (found == CACHE_USED) return;
        if (found == CACHE_UNTRUSTED) use_cache = false;
    }

    std::unique_ptr<catalogue_cache_writer, void (*)(catalogue_cache_writer*)> cache(
        use_cache ? new_catalogue_cache_writer() : NULL, free_catalogue_cache_writer);
    bool cacheable = load_from_descriptors(folders, cache.get());
    if (!cache || !cacheable) return;
    write_cache(path.substr(0, path.rfind(PLAT_SEP)), path.c_str(), finish_catalogue_cache(cache.get(), folders));
}

int get_catalogue_token(std::string* token) {
    if (!cache_checked || !cache_enabled()) return -1;
    *token = token_text(plat_process_id(), checked_cache);
    return 0;
}

void finalize_catalogues(void) {
    finalize_target_mgt();
    finalize_toolchain_mgt();
    finalize_rootstrap_mgt();
    release_catalogue_cache_data();
    finalize_plugins();
}
