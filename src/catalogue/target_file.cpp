// Target descriptors on disk: creating a new target (or registering the
// one another process made meanwhile), its dry-run stand-in, and finding and
// removing a target's own file.
#include "catalogue/target_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/target_name.h"
#include "catalogue/toolchain.h"
#include "common/text.h"
#include "common/vok_util.h"
#include "config/layout.h"
#include "platform/platform.h"
#include "registry/plugin.h"

#define TARGET_PATH_SIZE 1025

static const char* shown(const char* s) { return s ? s : "(null)"; }

// The descriptor path of a target id, "%s/%s.xml" from the plugin folder;
// false when the id is no plain file name or the path does not fit.
static bool target_descriptor_path(const char* id, char (&path)[TARGET_PATH_SIZE],
                                   const char* dir = get_target_write_dir()) {
    if (!is_plain_file_name(id)) return false;
    int n = snprintf(path, sizeof path, "%s/%s.xml", dir, id);
    return n >= 0 && n < static_cast<int>(sizeof path);
}

// The descriptor document of t, in memory; NULL with the reason in *why.
static plugin_doc* make_target_doc(target* t, std::string* why) {
    // The document outlives its writer.
    owned_plugin_doc doc;
    owned_plugin_writer writer;
    {
        plugin_doc* made = NULL;
        writer.reset(create_writer(&made));
        doc.reset(made);
    }
    if (!writer) {
        if (why) *why = "the document could not be made";
        return NULL;
    }
    int written = start_write_doc(writer.get());
    written |= start_write_elm(writer.get(), "extension");
    written |= write_attr(writer.get(), "point", "targetDefinition");
    written |= start_write_elm(writer.get(), "target");
    written |= write_attr(writer.get(), "id", shown(t->id));
    written |= write_attr(writer.get(), "name", shown(t->name));
    written |= write_attr(writer.get(), "rootstrapId", shown(t->rootstrap_id));
    written |= write_attr(writer.get(), "toolchainId", shown(t->toolchain_id));
    written |= end_write_elm(writer.get());
    written |= end_write_elm(writer.get());
    written |= end_write_doc(writer.get());
    writer.reset();
    // Every call gives a byte count or -1: any -1 leaves the sign bit set.
    if (written < 0) {
        if (why) *why = "the document could not be made";
        return NULL;
    }
    return doc.release();
}

// Writes the descriptor of t and reads it back. A file that was not saved
// gives no plugin, even when an older file of that name is still there.
plugin* create_target_plugin(target* t, std::string* why) {
    char path[TARGET_PATH_SIZE];
    if (!t || !target_descriptor_path(t->id, path)) {
        if (why) *why = "the id cannot name a file";
        return NULL;
    }
    std::string reason;
    owned_plugin_doc doc(make_target_doc(t, &reason));
    int saved = doc ? save_doc_file(doc.get(), path, &reason) : -1;
    doc.reset();
    if (saved < 0) {
        if (why) *why = std::string("cannot write ") + path + ": " + reason + user_state_hint();
        return NULL;
    }
    plugin* p = create_plugin(path);
    if (!p && why) *why = std::string(path) + " does not read back as a descriptor";
    return p;
}

// What a descriptor holds, in words for a message: "the toolchain \"t1\"".
static std::string describe_descriptor(plugin* p) {
    if (!p) return "no descriptor that can be read";
    static const struct {
        const char* point;
        const char* element;
    } kinds[] = {{"rootstrapDefinition", "rootstrap"}, {"toolchainDefinition", "toolchain"},
                 {"targetDefinition", "target"}};
    for (const auto& kind : kinds) {
        if (strcmp(p->extension_id, kind.point) != 0) continue;
        plugin_tag* tag = get_plugin_tag(p, kind.element);
        char* id = tag ? get_plugin_tag_attribute(tag, "id") : NULL;
        std::string text = std::string("the ") + kind.element + " \"" + shown(id) + "\"";
        free(id);
        if (tag && strcmp(kind.element, "target") == 0) {
            char* r = get_plugin_tag_attribute(tag, "rootstrapId");
            char* t = get_plugin_tag_attribute(tag, "toolchainId");
            text += std::string(" of rootstrap \"") + shown(r) + "\" and toolchain \"" + shown(t) + "\"";
            free(r);
            free(t);
        }
        return text;
    }
    return std::string("a descriptor of extension point \"") + p->extension_id + "\"";
}

// Why the descriptor p in <target_id>.xml is not the target of this pair:
// the first attribute that is missing or names something else.
static std::string why_not_usable(plugin* p, const char* target_id, const char* rootstrap_id,
                                  const char* toolchain_id) {
    plugin_tag* tag = get_plugin_tag(p, "target");
    if (!tag) return "which holds no target element";
    static const char* const attrs[] = {"id", "name", "rootstrapId", "toolchainId"};
    const char* wanted[] = {target_id, NULL, rootstrap_id, toolchain_id};
    std::string why;
    for (int i = 0; i < 4 && why.empty(); ++i) {
        char* value = get_plugin_tag_attribute(tag, attrs[i]);
        if (!value)
            why = std::string("which cannot be used: its attribute ") + attrs[i] + " is missing";
        else if (i == 2 && !is_rootstrap_available(value))
            why = std::string("which cannot be used: its rootstrap \"") + value + "\" (rootstrapId) is not in this SDK";
        else if (i == 3 && !is_toolchain_available(value))
            why = std::string("which cannot be used: its toolchain \"") + value + "\" (toolchainId) is not in this SDK";
        else if (wanted[i] && strcmp(value, wanted[i]) != 0)
            why = std::string("whose ") + attrs[i] + " is \"" + value + "\", not \"" + wanted[i] + "\"";
        free(value);
    }
    return why.empty() ? "which cannot be used" : why;
}

// The file <id>.xml exists: it is the target asked for (registered now,
// since another process made it after this one loaded the catalogue), or it
// is something else, which is never written over. 0, or -1 with the reason
// in error.
static int adopt_existing_target(const char* path, const char* target_id, const char* rootstrap_id,
                                 const char* toolchain_id, std::string& error) {
    if (is_directory(path)) {
        error = std::string("Target \"") + target_id + "\" is not created: " + shown_path(path) + " is a folder.";
        return -1;
    }
    plugin* p = create_plugin(path);
    target* t = p && strcmp(p->extension_id, "targetDefinition") == 0 ? load_target_from_plugin(p) : NULL;
    if (t && strcmp(t->id, target_id) == 0 && strcmp(t->rootstrap_id, rootstrap_id) == 0 &&
        strcmp(t->toolchain_id, toolchain_id) == 0) {
        add_new_plugin(p);
        add_target_to_catalogue(t);
        return 0;
    }
    error = std::string("Target \"") + target_id + "\" is not created: " + shown_path(path) + " holds " +
            describe_descriptor(p);
    // Another kind of descriptor is the SDK's own: only a target's file or
    // one that does not read is for the user to mend.
    const bool target_file = p && strcmp(p->extension_id, "targetDefinition") == 0;
    if (target_file) error += ", " + why_not_usable(p, target_id, rootstrap_id, toolchain_id);
    error += ".";
    if (target_file || !p)
        error += "\nRemove that file or mend it, then build again (it is no target of the catalogue, "
                 "so vok remove does not take it).";
    remove_target(t);
    remove_plugin(p);
    return -1;
}

// The descriptor of t for a dry run, made only in memory, under the name a
// run's folder listing gives the file it would write.
static plugin* staged_target_plugin(target* t, std::string* why) {
    plugin_doc* doc = make_target_doc(t, why);
    std::string listed = std::string(get_target_write_dir()) + PLAT_SEP + t->id + ".xml";
    return doc ? create_plugin_from_doc(listed.c_str(), doc) : NULL;
}

// Writes and reads back (or, in_memory, only makes) the descriptor of a new
// target, registers it and appends the target. 0, or -1 with the reason in
// error.
static int write_new_target(const char* target_id, const char* rootstrap_id, const char* toolchain_id,
                            std::string& error, bool in_memory = false) {
    target* t = create_target(target_id, target_id, rootstrap_id, toolchain_id);
    std::string why;
    plugin* p = in_memory ? staged_target_plugin(t, &why) : create_target_plugin(t, &why);
    if (!p) {
        error = std::string("Target \"") + target_id + "\" is not created: " + why + ".";
        remove_target(t);
        return -1;
    }
    add_new_plugin(p);
    add_target_to_catalogue(t);
    return 0;
}

// The descriptor path of a target to be made, or false with the reason in
// error. A device name is refused on every system, so that an
// installation's targets stay usable when it is copied to Windows.
static bool new_target_path(const char* target_id, char (&path)[TARGET_PATH_SIZE], std::string& error) {
    const char* why = NULL;
    if (plat_is_device_name(target_id))
        why = "the id is a device name on Windows, which no file may be named.";
    else if (!target_descriptor_path(target_id, path))
        why = "the id cannot name a file.";
    if (why) error = std::string("Target \"") + target_id + "\" is not created: " + why;
    return !why;
}

// The public entry points hand the reason on to a caller that asks for it.
static int with_reason(int result, const std::string& error, std::string* why) {
    if (result != 0 && why) *why = error;
    return result;
}

int create_new_target(const char* target_id, const char* rootstrap_id, const char* toolchain_id, std::string* why) {
    if (!(target_id != NULL && !is_target_available(target_id)))
        VOK_BUG("target_id != NULL && !is_target_available( target_id )");
    if (!(rootstrap_id != NULL && is_rootstrap_available(rootstrap_id)))
        VOK_BUG("rootstrap_id != NULL && is_rootstrap_available( rootstrap_id )");
    if (!(toolchain_id != NULL && is_toolchain_available(toolchain_id)))
        VOK_BUG("toolchain_id != NULL && is_toolchain_available( toolchain_id )");
    std::string error;
    char path[TARGET_PATH_SIZE];
    if (!new_target_path(target_id, path, error)) return with_reason(-1, error, why);
    // Under the lock of the folder it writes into no other process creates
    // a target: what the files hold now stays so until the new one is in place.
    std::string reason;
    plat_lock* lock = lock_installation(&reason);
    if (!lock) {
        error = std::string("Target \"") + target_id + "\" is not created: " + reason + ".";
        return with_reason(-1, error, why);
    }
    // A user's target must not hide a descriptor of the installation that
    // its file name (and so tag references by id) would reach first.
    char shared[TARGET_PATH_SIZE];
    int created;
    if (does_file_exist(path))
        created = adopt_existing_target(path, target_id, rootstrap_id, toolchain_id, error);
    else if (get_user_plugin_dir() && target_descriptor_path(target_id, shared, get_plugin_base_dir()) &&
             does_file_exist(shared))
        created = adopt_existing_target(shared, target_id, rootstrap_id, toolchain_id, error);
    else
        created = write_new_target(target_id, rootstrap_id, toolchain_id, error);
    plat_unlock_file(lock);
    return with_reason(created, error, why);
}

// Refuses an id that is not a plain file name, so that nothing outside the
// plugin folder can be deleted.
// The path of the target's own descriptor into path (TARGET_PATH_SIZE - 1
// bytes); 0, or -1 with *why.
static int own_target_xml_path(const char* target_id, char* path, std::string* why) {
    if (!is_plain_file_name(target_id)) {
        if (why) *why = "the id cannot be a file name";
        return -1;
    }
    int n = snprintf(path, TARGET_PATH_SIZE - 1, "%s%c%s.xml", get_target_write_dir(), PLAT_SEP, target_id);
    if (n < 0 || n >= TARGET_PATH_SIZE - 1) {
        if (why) *why = "path too long";
        return -1;
    }
    return 0;
}

int is_target_still_there(const char* target_id) {
    char path[TARGET_PATH_SIZE - 1];
    // Known by its registry entry alone: reading the descriptor now would
    // race the removal this guards against.
    if (own_target_xml_path(target_id, path, NULL) != 0 || !get_plugin(path)) return 1;
    return does_file_exist(path) ? 1 : 0;
}

int remove_target_xml(const char* target_id, std::string* why) {
    char path[TARGET_PATH_SIZE - 1];
    if (own_target_xml_path(target_id, path, why) != 0) return -1;
    std::string reason;
    if (remove_file(path, &reason) == 0) return 0;
    if (why) *why = shown_path(path) + ": " + reason;
    return -1;
}

int is_own_target(const char* target_id) {
    if (!is_plain_file_name(target_id)) return 0;
    char* user = get_user_plugin_dir();
    char path[TARGET_PATH_SIZE];
    int n = snprintf(path, sizeof path, "%s%c%s.xml", user ? user : get_plugin_base_dir(), PLAT_SEP,
                     target_id);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return 0;
    plugin* p = get_plugin(path);
    char* id = p ? query_tag(get_plugin_doc(p), "target", "id", target_id, "id") : NULL;
    int own = id != NULL;
    free(id);
    return own;
}

int stage_new_target(const char* target_id, const char* rootstrap_id, const char* toolchain_id, std::string* why) {
    std::string error;
    char path[TARGET_PATH_SIZE];
    if (!target_id || is_target_available(target_id)) {
        error = std::string("Target \"") + (target_id ? target_id : "(null)") + "\" is not created: it exists.";
        return with_reason(-1, error, why);
    }
    if (!new_target_path(target_id, path, error)) return with_reason(-1, error, why);
    return with_reason(write_new_target(target_id, rootstrap_id, toolchain_id, error, true), error, why);
}
