// Project presets: reading, checking and writing vok-presets.json.
#include "cli/presets.h"

#include <string.h>

#include "common/json.h"
#include "config/layout.h"
#include "platform/command_words.h"
#include "platform/platform.h"

namespace {

// Turns the JSON presets document into checked preset records and back. Loading goes through
// read_tree, which tells an absent file from a bad one, then read_file, which checks the top level
// and hands each entry to read_preset; the first problem ends the reading with a "field: problem"
// text in *why. Saving puts an existing file through the same checks, but then edits the parsed
// tree instead of the records, so members the records do not hold, such as "$schema", survive.
// FIELDS ties option indexes to JSON names in both directions.
struct field_key {
    int option;
    const char* key;
};

// The order here is the order in which save_preset writes the members. An option left out, such as
// MAKE_PRESET, has no JSON name, so read_preset can't accept it.
const field_key FIELDS[] = {
    {MAKE_VERSION, "platform_version"}, {MAKE_NAME, "platform_name"},   {MAKE_ROOT_ID, "rootstrap_id"},
    {MAKE_ARCH, "architecture"},        {MAKE_TOOLCHAIN, "toolchain"},  {MAKE_PROJECT_TYPE, "project_type"},
    {MAKE_CONFIGURATION, "configuration"},
};

// The result is false whatever the arguments, so that a check can report and leave in one
// statement.
bool fail(std::string* why, const std::string& field, const char* problem) {
    *why = field + ": " + problem;
    return false;
}

bool read_preset(const std::string& name, const json_value& v, preset* p, std::string* why) {
    const std::string at = "presets." + name;
    if (v.kind != json_value::JSON_OBJECT) return fail(why, at, "is not an object");
    p->name = name;
    for (const auto& m : v.members) {
        const std::string field = at + "." + m.first;
        if (m.first == "make_options") {
            if (m.second.kind != json_value::JSON_ARRAY) return fail(why, field, "is not an array of strings");
            for (const json_value& word : m.second.items) {
                if (word.kind != json_value::JSON_STRING) return fail(why, field, "is not an array of strings");
                p->make_options.push_back(word.text);
            }
            // Set for an empty array too, so that save_preset writes an empty "make_options" back
            // instead of dropping the member.
            p->has_make_options = true;
            continue;
        }
        int option = -1;
        for (const field_key& f : FIELDS)
            if (m.first == f.key) option = f.option;
        if (option < 0) return fail(why, field, "is no field of a preset");
        // An empty value is refused because an empty entry in values means "not given" everywhere
        // else. A std::string can hold a NUL, but a C string ends there, so such a value would be
        // cut short when used as one.
        if (m.second.kind != json_value::JSON_STRING || m.second.text.empty() ||
            m.second.text.find('\0') != std::string::npos)
            return fail(why, field, "is not a non-empty string");
        p->values[option] = m.second.text;
    }
    const bool version = !p->values[MAKE_VERSION].empty(), root = !p->values[MAKE_ROOT_ID].empty();
    // Equal flags mean that both were given or neither. With only platform_version "2.4" they are
    // true and false, and the preset passes.
    if (version == root) return fail(why, at, "needs platform_version or rootstrap_id (one of them)");
    if (root && !p->values[MAKE_NAME].empty()) return fail(why, at + ".platform_name", "goes with platform_version");
    // The configuration and the platform name are not in this list: a preset may omit them.
    for (int option : {MAKE_ARCH, MAKE_TOOLCHAIN, MAKE_PROJECT_TYPE})
        if (p->values[option].empty()) return fail(why, at + "." + preset_field_name(option), "is missing");
    return true;
}

// Appends to out->presets as it goes, so out must come in empty, and after a failure it may hold
// the presets read before the bad one.
bool read_file(const json_value& top, preset_file* out, std::string* why) {
    if (top.kind != json_value::JSON_OBJECT) return fail(why, "(document)", "is not an object");
    const json_value* version = json_member(top, "schema_version");
    if (!version) return fail(why, "schema_version", "is missing");
    // The number is compared by its text: only the spelling 1 passes, not 1.0.
    if (version->kind != json_value::JSON_NUMBER || version->text != "1") return fail(why, "schema_version", "is not 1");
    const json_value* presets = json_member(top, "presets");
    if (!presets) return fail(why, "presets", "is missing");
    if (presets->kind != json_value::JSON_OBJECT) return fail(why, "presets", "is not an object");
    for (const auto& m : top.members)
        if (m.first != "schema_version" && m.first != "presets" && m.first != "default" && m.first != "$schema")
            return fail(why, m.first, "is no field of a presets file");
    for (const auto& m : presets->members) {
        if (m.first.empty() || m.first.find('\0') != std::string::npos)
            return fail(why, "presets", "holds a preset without a name");
        preset p;
        if (!read_preset(m.first, m.second, &p, why)) return false;
        // find_preset stops at the first match, so a second preset of the same name could never be
        // reached.
        for (const preset& q : out->presets)
            if (q.name == p.name) return fail(why, "presets." + p.name, "is named twice");
        out->presets.push_back(p);
    }
    // Comes after the loop because find_preset looks through the presets already stored in out.
    const json_value* def = json_member(top, "default");
    if (def) {
        if (def->kind != json_value::JSON_STRING) return fail(why, "default", "is not a string");
        if (!find_preset(*out, def->text)) return fail(why, "default", ("names no preset: \"" + def->text + "\"").c_str());
        out->default_name = def->text;
    }
    return true;
}

// 0 with the tree in *top; 1 when plat_stat finds nothing, with *top and *why untouched; -1 with
// *why for a file that is there but can't be used. save_preset depends on the difference: it
// starts a new document on 1 but gives up on -1.
int read_tree(const std::string& path, json_value* top, std::string* why) {
    std::string text;
    std::string problem;
    if (plat_stat(path.c_str(), NULL) != 0) return 1;
    int read = plat_read_regular_file(path.c_str(), &text, nullptr, VOK_FILE_READ_MAX);
    if (read != 0) {
        *why = read == PLAT_READ_TOO_LARGE ? "is larger than " + plat_size_text(VOK_FILE_READ_MAX)
               : read == PLAT_READ_NONE    ? std::string("is not a regular file")
                                           : std::string("cannot be read");
        return -1;
    }
    if (json_parse(text, top, &problem) != 0) {
        *why = "is not valid JSON: " + problem;
        return -1;
    }
    return 0;
}

}  // namespace

std::string presets_path(const char* proj_path) { return std::string(proj_path) + PLAT_SEP_STR + PRESETS_FILE_NAME; }

const char* preset_field_name(int option) {
    for (const field_key& f : FIELDS)
        if (f.option == option) return f.key;
    return NULL;
}

int load_presets(const std::string& path, preset_file* out, std::string* why) {
    json_value top;
    const std::string where = path;  // path may be out's own
    *out = preset_file();
    // Kept whatever the reading gives, so that the caller still knows which file was meant when
    // there is none.
    out->path = where;
    int read = read_tree(where, &top, why);
    if (read != 0) return read;
    return read_file(top, out, why) ? 0 : -1;
}

// The pointer leads into file.presets and is good only until that vector changes or file is loaded
// again.
const preset* find_preset(const preset_file& file, const std::string& name) {
    for (const preset& p : file.presets)
        if (p.name == name) return &p;
    return NULL;
}

// p itself is not checked here. It must already meet the rules of read_preset, or the next load or
// save refuses the whole file.
int save_preset(const std::string& path, const preset& p, std::string* why) {
    json_value top;
    int read = read_tree(path, &top, why);
    if (read < 0) return -1;
    preset_file checked;
    // Besides refusing to build on a bad file, this proves that top is an object with an object
    // "presets", which the lookup below relies on.
    if (read == 0 && !read_file(top, &checked, why)) return -1;
    // No file yet: start from the smallest document read_file accepts, version 1 with an empty
    // "presets".
    if (read == 1) {
        top.kind = json_value::JSON_OBJECT;
        json_value version;
        version.kind = json_value::JSON_NUMBER;
        version.text = "1";
        top.members.emplace_back("schema_version", version);
        json_value presets;
        presets.kind = json_value::JSON_OBJECT;
        top.members.emplace_back("presets", presets);
    }
    json_value entry;
    entry.kind = json_value::JSON_OBJECT;
    for (const field_key& f : FIELDS) {
        if (p.values[f.option].empty()) continue;
        json_value v;
        v.kind = json_value::JSON_STRING;
        v.text = p.values[f.option];
        entry.members.emplace_back(f.key, v);
    }
    if (p.has_make_options) {
        json_value words;
        words.kind = json_value::JSON_ARRAY;
        for (const std::string& w : p.make_options) {
            json_value v;
            v.kind = json_value::JSON_STRING;
            v.text = w;
            words.items.push_back(v);
        }
        entry.members.emplace_back("make_options", words);
    }
    // Looked up only after the members above were added, since growing top.members could move its
    // elements and leave the pointer dangling. One of the two branches above has made sure it is
    // found.
    json_value* presets = NULL;
    for (auto& m : top.members)
        if (m.first == "presets") presets = &m.second;
    bool replaced = false;
    for (auto& m : presets->members)
        if (m.first == p.name) {
            m.second = entry;
            replaced = true;
        }
    // A replaced preset keeps its place in the file; a new one goes last.
    if (!replaced) presets->members.emplace_back(p.name, entry);
    json_writer w;
    json_value_write(&w, NULL, top);
    return plat_replace_file(path.c_str(), w.out.data(), w.out.size(), PLAT_WRITE_TEXT, why) == 0 ? 0 : -1;
}

std::string preset_words(const preset& p) {
    std::vector<std::string> words;
    for (int option : {MAKE_VERSION, MAKE_NAME, MAKE_ROOT_ID, MAKE_ARCH, MAKE_TOOLCHAIN, MAKE_PROJECT_TYPE,
                       MAKE_CONFIGURATION}) {
        if (p.values[option].empty()) continue;
        // The table allows a NULL short name, from which no std::string can be built, so an option
        // listed above must have one.
        words.push_back(make_value_options[option].short_name);
        words.push_back(p.values[option]);
    }
    for (const std::string& w : p.make_options) words.push_back(w);
    return posix_shell_line(words);
}
