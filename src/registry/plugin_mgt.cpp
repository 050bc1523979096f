// The plugin registry: every descriptor of the plugin folder, parsed once at
// start-up, plus the descriptors registered while the program runs.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "common/text.h"
#include "common/vok_util.h"
#include "platform/platform.h"
#include "registry/plugin.h"

#define PLUGIN_PATH_SIZE 1025

static plugin* plugins = NULL;
static plugin* plugins_tail = NULL;  // appends stay constant-time as the folder grows
static char* plugin_base_dir = NULL;
static char* user_plugin_dir = NULL;
// First record of each id, so that lookups by path do not walk the registry.
static std::unordered_map<std::string, plugin*> plugins_by_id;

static void register_plugin(plugin* p) {
    while (p) {
        plugin* next = p->next;
        p->next = NULL;
        list_link(plugins, plugins_tail, p);
        if (p->id) plugins_by_id.emplace(p->id, p);
        p = next;
    }
}

static int ends_with_xml(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
}

static void load_plugin_folder(char* plugin_dir) {
    if (!plugin_dir) return;
    std::vector<std::string> names;
    if (plat_list_dir(plugin_dir, &names) != 0) return;
    char path[PLUGIN_PATH_SIZE];
    for (const std::string& name : names) {
        if (!ends_with_xml(name)) continue;
        int n = snprintf(path, sizeof path, "%s%c%s", plugin_dir, PLAT_SEP, name.c_str());
        // A cut path would name another file: such entries are left out.
        if (n < 0 || n >= static_cast<int>(sizeof path)) continue;
        if (is_directory(path)) continue;
        register_plugin(create_plugin(path));
    }
}

void initialize_plugins(char* plugin_dir) {
    plugin_base_dir = plugin_dir;
    load_plugin_folder(plugin_dir);
}

void initialize_user_plugins(char* plugin_dir) {
    user_plugin_dir = plugin_dir;
    load_plugin_folder(plugin_dir);
}

plugin_list* get_plugin_list(const char* extention_pid) {
    if (!extention_pid) return NULL;
    plugin_list* head = NULL;
    plugin_list* tail = NULL;
    for (plugin* p = plugins; p; p = p->next) {
        if (!p->extension_id || strcmp(p->extension_id, extention_pid) != 0) continue;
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
    return p ? query_tag(p->doc, tag_name, attr, attr_val, find_attr) : NULL;
}

void add_new_plugin(plugin* new_plugin) {
    register_plugin(new_plugin);
}

void add_target(const char* target_xml_path) {
    register_plugin(create_plugin(target_xml_path));
}

void finalize_plugins(void) {
    remove_plugin(plugins);
    plugins = NULL;
    plugins_tail = NULL;
    plugins_by_id.clear();
    user_plugin_dir = NULL;
}
