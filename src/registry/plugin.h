// Plugin registry (every XML descriptor of the plugin folder, by extension
// point) and the thin document layer over the XML library.
// Ownership: the registry owns every plugin and its parsed document until
// finalize_plugins; get_plugin hands out its own record, add_new_plugin takes
// one over. get_plugin_list hands out shallow copies: remove_plugin_list frees
// the list nodes only. Elements (plugin_tag) live inside their document;
// attribute, text and query results are fresh copies the caller frees;
// a plugin_tag_list owns its deep copies and remove_plugin_tag_list frees them
// (NULL does nothing). A writer is freed with free_writer, before the document
// it writes into, which is freed with free_doc.
#ifndef PLUGIN_H
#define PLUGIN_H

#include <stdlib.h>

#include <memory>

#include <string>
#include <vector>

#include "common/vok_types.h"
#include "platform/platform.h"

// The XML library's element node, parsed document and text writer under the
// system's names; declared opaque so that no caller needs the library's headers.
typedef struct _xmlNode plugin_tag;           // NOLINT(bugprone-reserved-identifier): the library's name
typedef struct _xmlDoc plugin_doc;            // NOLINT(bugprone-reserved-identifier): the library's name
typedef struct _xmlTextWriter plugin_writer;  // NOLINT(bugprone-reserved-identifier): the library's name

// One loaded descriptor.
typedef struct plugin {
    char* id;            // descriptor path as it was opened
    char* extension_id;  // `point` of the first `extension` element
    struct plugin* next;
    plugin_doc* doc;     // whole parsed document; NULL once released (read again when needed)
} plugin;

// Lists handed out by get_plugin_list: shallow copies whose strings and
// documents stay the registry's.
typedef plugin plugin_list;

// One deep copy of an element, detached from any document.
typedef struct plugin_tag_list {
    char* tag_name;
    struct plugin_tag_list* next;
    plugin_tag* tag;
} plugin_tag_list;

// A file of the plugin folder that may hold a descriptor: its name ends in
// ".xml" and the listing does not show it as a folder or a special file.
struct plugin_file {
    std::string name;
    std::string path;        // plugin folder, separator, name
    int kind;                // the listing's (PLAT_KIND_FILE or _UNKNOWN); what
                             // the file turned out to be once load_plugin_file ran
    plat_file_id id;         // set by load_plugin_file for a regular file
    int unreadable;          // 1 when a regular file could not be read
};

// The plugin folder, open, and its descriptor files sorted by name (byte
// order). Closed with the object.
struct plugin_folder {
    std::string path;
    plat_dir* dir = NULL;  // NULL when the folder does not exist
    std::vector<plugin_file> files;
    plugin_folder() = default;
    plugin_folder(const plugin_folder&) = delete;
    plugin_folder& operator=(const plugin_folder&) = delete;
    ~plugin_folder() { plat_dir_close(dir); }
};

// Registry. plugin_dir is kept by reference: it must outlive the registry.
// Descriptors load in the byte order of their file names, so that the first of
// equally matching records is the same on every machine.
void initialize_plugins(const char* plugin_dir);
// Opens plugin_dir and lists its descriptor files: 0, or PLAT_DIR_MISSING
// when there is no such folder (nothing to load). A folder that exists but
// cannot be listed is error 99 naming it, which ends the process: loading
// nothing would look like an empty installation.
int open_plugin_folder(const char* plugin_dir, plugin_folder* folder);
// Remembers the folders, the second being the user's own plugins of a shared
// installation (NULL: none), loading nothing; kept by reference.
void set_plugin_registry_dirs(const char* plugin_dir, const char* user_dir);
// Reads one file of the folder (one status query first only when the listing
// did not tell its kind) and registers it: the registry's record, or NULL when
// the file is rejected. A rejected regular file gets one line at print level
// 2 naming it and why: in a folder of many descriptors nothing else tells
// which one it was.
plugin* load_plugin_file(plugin_folder* folder, plugin_file* file);
// Descriptors known without reading them, held elsewhere (a catalogue cache
// that was read), in registry order: entry gives entry i's path and point,
// find the index of the entry of that path, or count for none. An entry is
// registered, with no document (search_tag reads the file when it is first
// asked), when a lookup by path first finds it; all of them, in order, when
// the registry is first walked or added to: a build looks up a few
// descriptors of thousands.
struct plugin_entry_source {
    const void* from = nullptr;
    size_t count = 0;
    void (*entry)(const void* from, size_t i, std::string* path, std::string* point) = nullptr;
    size_t (*find)(const void* from, const char* path) = nullptr;
};
// Follows what is registered so far; the source must stay until
// finalize_plugins, which never calls it.
void set_plugin_entry_source(const plugin_entry_source& source);
// Frees the record's document; search_tag reads the file again if asked.
void release_plugin_doc(plugin* p);
plugin_list* get_plugin_list(const char* extension_pid);
void remove_plugin_list(plugin_list* list);
// Value of find_attr on the first tag_name element (optionally the first whose
// attr equals attr_val) of the registered descriptor <plugin folder>/<plugin_id>.xml,
// or, when there is none, of the user's <user plugin folder>/<plugin_id>.xml.
// Fresh copy, or NULL.
char* search_tag(const char* plugin_id, const char* tag_name, const char* attr,
                 const char* attr_val, const char* find_attr);
plugin* get_plugin(const char* plugin_id);  // the registry's own record
void add_new_plugin(plugin* new_plugin);    // the registry takes ownership
void add_target(const char* target_xml_path);
void finalize_plugins(void);
// Releases the XML library's global parser state: the last XML work of a run.
void release_xml_parser(void);

// Records.
plugin* create_plugin(const char* file_name);  // NULL when the file is rejected
// The same for a document already in memory, under the file name it stands
// for; the plugin takes the document (freed when rejected, NULL included).
plugin* create_plugin_from_doc(const char* file_name, plugin_doc* parsed);
// The same from the file's bytes, already read: NULL when they do not parse
// or name no point, and then *why (when given) says which of the two.
plugin* create_plugin_from_text(const char* file_name, const std::string& text, const char** why = NULL);
// The record's document, read again when it was released; NULL when none.
plugin_doc* get_plugin_doc(plugin* p);
// How many messages the XML library has printed while parsing descriptors so
// far (a start-up that printed some must print them again the next time).
int plugin_parse_messages(void);
plugin* append_plugin(plugin* list, plugin* src);
void remove_plugin(plugin* list);

// Element access. Returned plugin_tag pointers live inside their document;
// strings are fresh copies the caller frees.
plugin_tag_list* create_plugin_tag_list(plugin_tag* tag, const char* tag_name);
plugin_tag_list* append_plugin_tag_list(plugin_tag_list* list, plugin_tag_list* src);
void remove_plugin_tag_list(plugin_tag_list* list);
plugin_tag* search_plugin_first_tag(plugin_tag* tag, const char* tag_name);
plugin_tag* get_plugin_tag(plugin* plg, const char* tag_name);
plugin_tag_list* get_plugin_subtag_list(plugin_tag* parent_tag, const char* tag_name);
// The first tag_name child element of parent_tag, and the next tag_name
// sibling element after tag: a walk over the document itself, copying nothing.
plugin_tag* first_plugin_subtag(plugin_tag* parent_tag, const char* tag_name);
plugin_tag* next_plugin_subtag(plugin_tag* tag, const char* tag_name);
char* get_plugin_tag_attribute(plugin_tag* ptag, const char* attr);
char* get_plugin_tag_value(plugin_tag* ptag);
plugin_tag* get_plugin_sub_tags(plugin_tag* ptag);
char* query_tag(plugin_doc* doc, const char* name, const char* attr, const char* attr_value,
                const char* find_attr);

// Writing: thin forwarders to the XML library's text writer (results are the
// library's: bytes produced, or -1).
plugin_writer* create_writer(plugin_doc** doc);
int start_write_doc(plugin_writer* writer);
int start_write_elm(plugin_writer* writer, const char* name);
int write_attr(plugin_writer* writer, const char* name, const char* constant);
int write_string(plugin_writer* writer, const char* content);
int end_write_elm(plugin_writer* writer);
int end_write_doc(plugin_writer* writer);
void free_writer(plugin_writer* writer);
void free_doc(plugin_doc* doc);
// Replaces the file's content with the document, unformatted, as one
// operation (plat_replace_file): the bytes written, or -1 with the file
// unchanged and *why (when not NULL) telling the reason.
int save_doc_file(plugin_doc* doc, const char* filename, std::string* why = NULL);

// Owners of a document and a text writer inside an implementation.
struct plugin_doc_deleter {
    void operator()(plugin_doc* doc) const { free_doc(doc); }
};
struct plugin_writer_deleter {
    void operator()(plugin_writer* writer) const { free_writer(writer); }
};
typedef std::unique_ptr<plugin_doc, plugin_doc_deleter> owned_plugin_doc;
typedef std::unique_ptr<plugin_writer, plugin_writer_deleter> owned_plugin_writer;

// Key/value records (see create_key_value) of the `property` children of tag,
// in order; NULL when none. A `property` without `key` is left out: nothing
// could ever look it up.
template <typename Pair>
Pair* load_property_list_from_plugin(plugin_tag* tag) {
    Pair* head = NULL;
    Pair* tail = NULL;
    for (plugin_tag* e = first_plugin_subtag(tag, "property"); e;
         e = next_plugin_subtag(e, "property")) {
        char* key = get_plugin_tag_attribute(e, "key");
        if (key) {
            char* value = get_plugin_tag_attribute(e, "value");
            Pair* prop = create_key_value<Pair>(key, value);
            list_link(head, tail, prop);
            free(value);
        }
        free(key);
    }
    return head;
}

#endif
