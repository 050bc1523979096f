// The plugin registry: every descriptor of the plugin folder, parsed once at
// start-up, plus the descriptors registered while the program runs.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "config/layout.h"
#include "platform/platform.h"
#include "registry/plugin.h"

#define PLUGIN_PATH_SIZE 1025

static plugin* plugins = NULL;
static plugin* plugins_tail = NULL;  // appends stay constant-time as the folder grows
static const char* plugin_base_dir = NULL;
static const char* user_plugin_dir = NULL;
// First record of each id, so that lookups by path do not walk the registry.
// Keyed by the records' own ids, which live as long as the index.
static std::unordered_map<std::string_view, plugin*> plugins_by_id;

// Entries still held by a source; pending_made[i] once a lookup made entry i.
static plugin_entry_source pending;
static std::vector<plugin*> pending_made;

static plugin* pending_entry(size_t i) {
    if (!pending_made[i]) {
        std::string path, point;
        pending.entry(pending.from, i, &path, &point);
        plugin* p = static_cast<plugin*>(must_alloc(sizeof(plugin)));
        p->id = copy_text(path.c_str());
        p->extension_id = copy_text(point.c_str());
        pending_made[i] = p;
    }
    return pending_made[i];
}

static void link_plugin(plugin* p) {
    list_link(plugins, plugins_tail, p);
    if (p->id) plugins_by_id.emplace(p->id, p);
}

// Before the registry is walked or grows: what the source holds comes first.
static void register_pending(void) {
    if (!pending.count) return;
    plugins_by_id.reserve(plugins_by_id.size() + pending.count);
    for (size_t i = 0; i < pending.count; ++i) link_plugin(pending_entry(i));
    pending = plugin_entry_source();
    pending_made.clear();
}

static void register_plugin(plugin* p) {
    register_pending();
    while (p) {
        plugin* next = p->next;
        p->next = NULL;
        link_plugin(p);
        p = next;
    }
}

static int ends_with_xml(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
}

int open_plugin_folder(const char* plugin_dir, plugin_folder* folder) {
    folder->files.clear();
    if (!plugin_dir) return PLAT_DIR_MISSING;
    folder->path = plugin_dir;
    std::vector<plat_dir_entry> entries;
    int opened = plat_dir_open(plugin_dir, &folder->dir);
    if (opened == PLAT_DIR_MISSING) return PLAT_DIR_MISSING;
    if (opened != 0 || plat_dir_entries(folder->dir, &entries) != 0) {
        std::string msg = std::string("Cannot read the plugins folder ") + plugin_dir;
        vok_error(ERR_INTERNAL, msg.c_str(), VOK_ERROR_QUIT);
        return -1;
    }
    // Sorted as indexes, which move cheaper than names: a folder may hold thousands.
    std::vector<uint32_t> order;
    order.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const plat_dir_entry& e = entries[i];
        // Folders, FIFOs and devices are never opened: a FIFO would hang the read.
        if (ends_with_xml(e.name) && (e.kind == PLAT_KIND_FILE || e.kind == PLAT_KIND_UNKNOWN))
            order.push_back(static_cast<uint32_t>(i));
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return entries[a].name < entries[b].name; });
    folder->files.reserve(order.size());
    for (uint32_t i : order) {
        plat_dir_entry& e = entries[i];
        plugin_file f;
        f.path.reserve(folder->path.size() + 1 + e.name.size());
        f.path.append(folder->path).push_back(PLAT_SEP);
        f.path.append(e.name);
        // A cut path would name another file: such entries are left out.
        if (f.path.size() > PLUGIN_PATH_SIZE - 1) continue;
        // Opening it would open the device (the console would wait for input).
        if (plat_names_device(e.name.c_str())) {
            VOK_PRINTF(2, "Skipped descriptor : %s (a device name)\n", f.path.c_str());
            continue;
        }
        f.name = std::move(e.name);
        f.kind = e.kind;
        f.id = plat_file_id{};
        f.unreadable = 0;
        folder->files.push_back(std::move(f));
    }
    return 0;
}

void set_plugin_registry_dirs(const char* plugin_dir, const char* user_dir) {
    plugin_base_dir = plugin_dir;
    user_plugin_dir = user_dir;
}

plugin* load_plugin_file(plugin_folder* folder, plugin_file* file) {
    if (file->kind != PLAT_KIND_FILE) {
        int kind = PLAT_KIND_OTHER;
        if (plat_dir_file_status(folder->dir, file->name.c_str(), &kind, NULL) != 0) kind = PLAT_KIND_OTHER;
        file->kind = kind;
        if (kind != PLAT_KIND_FILE) return NULL;
    }
    std::string text;
    int read = plat_dir_read_file(folder->dir, file->name.c_str(), &text, &file->id, VOK_FILE_READ_MAX);
    if (read == PLAT_READ_TOO_LARGE) {
        fprintf(stderr, "WARNING : the descriptor %s is larger than %s: it is not loaded.\n",
                shown_path(file->path.c_str()).c_str(), plat_size_text(VOK_FILE_READ_MAX).c_str());
        file->unreadable = 1;  // said again at every start until it is mended
    }
    if (read == 1) file->kind = PLAT_KIND_OTHER;
    if (read == -1) {
        file->unreadable = 1;
        VOK_PRINTF(2, "Skipped descriptor : %s (not readable)\n", file->path.c_str());
    }
    if (read != 0) return NULL;
    const char* why = NULL;
    plugin* p = create_plugin_from_text(file->path.c_str(), text, &why);
    if (!p) VOK_PRINTF(2, "Skipped descriptor : %s (%s)\n", file->path.c_str(), why);
    register_plugin(p);
    return p;
}

void set_plugin_entry_source(const plugin_entry_source& source) {
    register_pending();
    pending = source;
    pending_made.assign(source.count, NULL);
}

static void load_plugin_folder(const char* plugin_dir) {
    plugin_folder folder;
    if (open_plugin_folder(plugin_dir, &folder) != 0) return;
    for (plugin_file& f : folder.files) load_plugin_file(&folder, &f);
}

void initialize_plugins(const char* plugin_dir) {
    plugin_base_dir = plugin_dir;
    load_plugin_folder(plugin_dir);
}

plugin_list* get_plugin_list(const char* extension_pid) {
    if (!extension_pid) return NULL;
    register_pending();
    plugin_list* head = NULL;
    plugin_list* tail = NULL;
    for (plugin* p = plugins; p; p = p->next) {
        if (!p->extension_id || strcmp(p->extension_id, extension_pid) != 0) continue;
        plugin_list* copy = static_cast<plugin_list*>(must_alloc(sizeof(plugin_list)));
        *copy = *p;
        copy->next = NULL;
        list_link(head, tail, copy);
    }
    return head;
}

void remove_plugin_list(plugin_list* list) {
    while (list) {
        plugin_list* next = list->next;
        free(list);
        list = next;
    }
}

plugin* get_plugin(const char* plugin_id) {
    if (!plugin_id) return NULL;
    if (pending.count) {
        size_t i = pending.find(pending.from, plugin_id);
        return i < pending.count ? pending_entry(i) : NULL;
    }
    auto it = plugins_by_id.find(plugin_id);
    return it == plugins_by_id.end() ? NULL : it->second;
}

// The registered descriptor <dir>/<plugin_id>.xml, or NULL.
static plugin* find_descriptor(const char* dir, const char* plugin_id) {
    char path[PLUGIN_PATH_SIZE];
    int n = snprintf(path, sizeof path, "%s%c%s.xml", dir ? dir : "", PLAT_SEP, plugin_id);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return NULL;
    return get_plugin(path);
}

char* search_tag(const char* plugin_id, const char* tag_name, const char* attr,
                 const char* attr_val, const char* find_attr) {
    if (!plugin_id) return NULL;
    plugin* p = find_descriptor(plugin_base_dir, plugin_id);
    if (!p && user_plugin_dir) p = find_descriptor(user_plugin_dir, plugin_id);
    // Documents are released once the catalogues are built; the one asked for
    // is read again, and kept for the next lookup.
    return p ? query_tag(get_plugin_doc(p), tag_name, attr, attr_val, find_attr) : NULL;
}

void add_new_plugin(plugin* new_plugin) {
    register_plugin(new_plugin);
}

void add_target(const char* target_xml_path) {
    register_plugin(create_plugin(target_xml_path));
}

void finalize_plugins(void) {
    // The source may be gone already: only what was made from it is freed.
    for (plugin* p : pending_made) remove_plugin(p);
    pending = plugin_entry_source();
    pending_made.clear();
    remove_plugin(plugins);
    plugins = NULL;
    plugins_tail = NULL;
    plugins_by_id.clear();
    user_plugin_dir = NULL;
}
