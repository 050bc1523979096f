// The build front-end's shared functions: console lines, project inspection
// and target resolution.
#include "cli/cli_common.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/platform.h"
#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "config/vok_config.h"
#include "common/vok_util.h"

namespace {

const size_t CLI_MSG_SIZE = 1024;
const size_t CLI_DIR_SIZE = 1024;  // a folder read back from the system

char cli_empty_text[] = "";

// The copy comes from malloc, so callers release it with free. It is NULL when memory runs out.
char* dup_text(const std::string& s) {
    char* p = static_cast<char*>(malloc(s.size() + 1));
    if (p) memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The absolute form of a folder that cannot be entered: made absolute against
// the working directory and normalised as text, without a trailing separator.
std::string normalise_as_text(const char* path) {
    namespace fs = std::filesystem;
    // The error_code form reports a failure instead of throwing; the path is then normalised as it
    // was given, possibly still relative.
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    p = p.lexically_normal();
    std::string s = p.string();
    // The root's length is the lower limit for the trimming below: "/work/app/" becomes
    // "/work/app", but "/" stays "/" instead of becoming empty.
    size_t root = p.root_path().string().size();
    while (s.size() > root && (s.back() == '/' || s.back() == PLAT_SEP)) s.pop_back();
    return s;
}

// Enters rel, reads the working directory back and returns to pwd.
char* resolve_folder(const std::string& rel, const char* pwd) {
    // Entering the folder lets the system resolve ".." and relative parts. The working directory
    // belongs to the whole process, so no other thread may depend on relative paths while this
    // runs.
    char buf[CLI_DIR_SIZE] = {0};
    if (plat_chdir(rel.c_str()) == 0) {
        int got = plat_getcwd(buf, sizeof buf);
        plat_chdir(pwd);
        if (got == 0) return dup_text(buf);
    }
    // pwd has to be in force before the text fallback, because normalise_as_text completes a
    // relative path against the working directory.
    plat_chdir(pwd);
    return dup_text(normalise_as_text(rel.c_str()));
}

// fmt must hold exactly one %s. A NULL arg is shown as "(null)", and a message longer than
// CLI_MSG_SIZE - 1 characters is cut.
void print_cli_error_fmt(const char* fmt, const char* arg) {
    char msg[CLI_MSG_SIZE];
    snprintf(msg, sizeof msg, fmt, arg ? arg : "(null)");
    print_cli_error(msg);
}

void print_cli_info_fmt(const char* fmt, const char* arg) {
    char msg[CLI_MSG_SIZE];
    snprintf(msg, sizeof msg, fmt, arg ? arg : "(null)");
    print_cli_info(msg);
}

// Appends as much of value as fits the CLI_XML_VALUE_MAX characters of name.
void append_value(char* name, const char* value) {
    size_t len = strlen(name);
    // Returning here when name is full also keeps the subtraction below from wrapping around. With
    // 500 characters in name and a value of 20, only 12 are copied, which leaves the last byte of
    // the 513 for the terminator.
    if (len >= CLI_XML_VALUE_MAX) return;
    size_t n = strlen(value);
    if (n > CLI_XML_VALUE_MAX - len) n = CLI_XML_VALUE_MAX - len;
    memcpy(name + len, value, n);
    name[len + n] = '\0';
}

bool does_exist(const std::string& path) { return does_file_exist(const_cast<char*>(path.c_str())) != 0; }

// The first string creates the list, so callers start from NULL and must store the returned
// pointer back each time. A search without matches thus ends as NULL.
string_list* add_to_list(string_list* list, const char* s) {
    if (!list) return create_string_list(s);
    return append_string_to_list(list, s);
}

// An absent value on either side is no match, even when both are absent. The check also keeps NULL
// away from compare_str, which does not accept it.
bool equal_present(const char* value, const char* wanted) {
    return value && wanted && compare_str(value, wanted);
}

// Composes the target id of a chosen pair, creating the target when missing.
char* finish_target(const char* root_id, const char* toolchain_id) {
    // Tested before composing, so that a shortened id never reaches the catalogue. Lengths of 300
    // and 210 with the underscore make 511 and pass; 300 and 211 are refused.
    if (strlen(root_id) + 1 + strlen(toolchain_id) > CLI_TARGET_ID_MAX) {
        char msg[CLI_MSG_SIZE];
        snprintf(msg, sizeof msg, "Target ID is longer than %d characters.", CLI_TARGET_ID_MAX);
        print_cli_error(msg);
        return NULL;
    }
    char target_id[CLI_TARGET_ID_MAX + 1];
    snprintf(target_id, sizeof target_id, "%s_%s", root_id, toolchain_id);
    // An existing target of this id is reused, so repeating a request gives the same id without
    // creating anything or printing the info line.
    if (!is_target_available(target_id)) {
        if (create_new_target(target_id, root_id, toolchain_id) != 0) return NULL;
        print_cli_info_fmt("Target has created. [%s]", target_id);
    }
    return dup_text(target_id);
}

// A value as it stands between double quotes on a command line, so that the
// Windows argument rules give it back unchanged.
std::string escape_in_quotes(const char* value) {
    std::string out;
    // Backslashes are held back and counted, because how they must be written depends on the
    // character that follows the run.
    size_t backslashes = 0;
    for (const char* p = value; *p; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        if (*p == '"') {
            // Before a quote the run is doubled and one more backslash escapes the quote itself:
            // one backslash and a quote come out as three backslashes and a quote.
            out.append(2 * backslashes + 1, '\\');
        } else {
            // Before any other character backslashes are literal, so a\b passes through unchanged.
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += *p;
    }
    out.append(2 * backslashes, '\\');
    return out;
}

// A bare word, quoted only when it would not stay one word otherwise.
std::string as_word(const std::string& word) {
    // An empty word is quoted as well, since it would otherwise vanish from the command line and
    // shift the words after it.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
    return "\"" + escape_in_quotes(word.c_str()) + "\"";
}

}  // namespace

// ---- Console lines and text tests ----

int compare_str(const char* src, const char* dst) { return strcmp(src, dst) == 0 ? 1 : 0; }

int is_empty(const char* src) { return src[0] == '\0' ? 1 : 0; }

int is_set_value(const char* src) { return is_empty(src) ? 0 : 1; }

void print_cli_usage(const char* usage) { printf("Usage: %s\n", usage); }

void print_cli_example(const char* ex) { printf("Examples: %s\n", ex); }

void print_cli_error(const char* msg) { printf("Error: %s\n", msg); }

void print_cli_info(const char* msg) { printf("Info: %s\n", msg); }

// ---- Project inspection ----

char* get_project_path(char* pwd) { return resolve_folder(std::string(pwd) + "/..", pwd); }

// An installation folder /sdk/tools/vok, for example, gives /sdk. pwd does not choose the result
// here; it is the folder that the process returns to.
char* get_sdk_path(char* pwd) { return resolve_folder(std::string(get_install_dir()) + "/../..", pwd); }

// Walks the tree depth first. With prop the value is that attribute of an element named attr;
// without it, the element's leading text. A hit ends only the current chain of siblings: the
// levels above go on, so hits below different parents are joined in name. A matching element
// without a value is searched like any other.
void _get_attr_from_xml(struct _xmlNode* a_node, char* attr, char* prop, char* name) {
    for (xmlNode* cur = a_node; cur; cur = cur->next) {
        if (cur->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(cur->name), attr) == 0) {
            if (prop) {
                xmlChar* value = xmlGetProp(cur, reinterpret_cast<const xmlChar*>(prop));
                bool found = value && *value;
                if (found) append_value(name, reinterpret_cast<const char*>(value));
                // xmlGetProp hands out a copy that must be released with xmlFree, also when it is
                // empty, and before the return below.
                if (value) xmlFree(value);
                if (found) return;
            } else {
                xmlNode* first = cur->children;
                // Only the first child is looked at, so text that comes after a nested element is
                // not read.
                if (first && first->type != XML_ELEMENT_NODE && first->content && *first->content) {
                    append_value(name, reinterpret_cast<const char*>(first->content));
                    return;
                }
            }
        }
        _get_attr_from_xml(cur->children, attr, prop, name);
    }
}

// The result 1 says that the file could be parsed, not that anything was found; callers check
// whether name is still empty.
int get_attr_from_xml(char* xmlfile_path, char* attr, char* prop, char* name) {
    xmlDoc* doc = xmlReadFile(xmlfile_path, NULL, 0);
    if (!doc) return 0;
    _get_attr_from_xml(xmlDocGetRootElement(doc), attr, prop, name);
    xmlFreeDoc(doc);
    return 1;
}

namespace {

// The failures are kept apart because get_appid answers NULL for a missing project but an empty
// text for the other two. The name and version readers turn all three into NULL.
enum ManifestLookup { MANIFEST_VALUE_READ, NO_PROJECT, NO_MANIFEST, MANIFEST_UNREADABLE };

// Reads tag/attr of the project's manifest (the reference project's, when one
// is given) into value, and alt_tag/alt_attr when that is empty and alt_tag is
// given. A missing project is an error, a missing manifest only information;
// error_fmt (with the manifest path) reports a failed read.
ManifestLookup read_manifest_value(const char* proj_path, const char* ref_proj_path, const char* tag,
                                   const char* attr, const char* alt_tag, const char* alt_attr,
                                   const char* error_fmt, char* value) {
    // The project path is required even when a reference project is given. It is tested only for
    // being present, so a folder that is not on disk shows up further down as a missing manifest.
    if (!proj_path || is_empty(proj_path)) {
        print_cli_error_fmt("Project does not exist: %s", proj_path);
        return NO_PROJECT;
    }
    const char* dir = proj_path;
    if (ref_proj_path && is_set_value(ref_proj_path)) {
        if (!does_exist(ref_proj_path)) {
            print_cli_error_fmt("Reference project does not exist: %s", ref_proj_path);
            return NO_PROJECT;
        }
        dir = ref_proj_path;
    }
    std::string manifest = std::string(dir) + "/zavri-manifest.xml";
    if (!does_exist(manifest)) {
        print_cli_info_fmt("The zavri-manifest.xml file does not exist: %s", manifest.c_str());
        return NO_MANIFEST;
    }
    char* path = const_cast<char*>(manifest.c_str());
    // The file is read a second time only when the first search left value empty. That condition
    // matters because the search appends: without it, the fallback's text would be joined to the
    // first result.
    if (!get_attr_from_xml(path, const_cast<char*>(tag), const_cast<char*>(attr), value) ||
        (is_empty(value) && alt_tag &&
         !get_attr_from_xml(path, const_cast<char*>(alt_tag), const_cast<char*>(alt_attr), value))) {
        print_cli_error_fmt(error_fmt, path);
        return MANIFEST_UNREADABLE;
    }
    return MANIFEST_VALUE_READ;
}

}  // namespace

char* get_appid(char* proj_path, char* ref_proj_path) {
    char id[CLI_XML_VALUE_MAX + 1] = {0};
    // The id of a ui-application wins; service-application is consulted only when the first gives
    // nothing.
    ManifestLookup got = read_manifest_value(
        proj_path, ref_proj_path, "ui-application", "appid", "service-application", "appid",
        "Error is occurred while getting ID from zavri-manifest.xml file: %s", id);
    if (got == NO_PROJECT) return NULL;
    // An empty id is the constant too, so that callers never leak it.
    if (got != MANIFEST_VALUE_READ || is_empty(id)) return cli_empty_text;
    return dup_text(id);
}

// Looks for the Name attribute of UiApp first, then for the text of DisplayName, as its attribute
// argument is NULL. A manifest with neither gives an empty copy, which the caller frees like any
// other, unlike the constant of get_appid.
char* get_project_name(char* proj_path) {
    char name[CLI_XML_VALUE_MAX + 1] = {0};
    if (read_manifest_value(proj_path, NULL, "UiApp", "Name", "DisplayName", NULL,
                            "Error is occurred while getting Name from zavri-manifest.xml file: %s",
                            name) != MANIFEST_VALUE_READ)
        return NULL;
    return dup_text(name);
}

char* get_project_version(char* proj_path) {
    char version[CLI_XML_VALUE_MAX + 1] = {0};
    // With no attribute given, the version is the text inside the Version element, and there is no
    // second place to look.
    if (read_manifest_value(proj_path, NULL, "Version", NULL, NULL, NULL,
                            "Error is occurred while getting Version from zavri-manifest.xml file: %s",
                            version) != MANIFEST_VALUE_READ)
        return NULL;
    return dup_text(version);
}

// For a unit-test project /ws/appTest whose targetProject is app, the result is
// /ws/appTest/../app, joined as text and not normalised. An ordinary project, or one whose
// unittest.xml cannot be parsed, gives an empty copy.
char* get_unittest_proj_path(char* proj_path) {
    if (!proj_path) return dup_text("");
    std::string workspace = std::string(proj_path) + "/..";
    std::string unittest = std::string(proj_path) + "/unittest.xml";
    std::string result;
    char tested[CLI_XML_VALUE_MAX + 1] = {0};
    if (does_exist(unittest) &&
        get_attr_from_xml(const_cast<char*>(unittest.c_str()), const_cast<char*>("targetProject"), NULL, tested)) {
        print_cli_info("This is unittest project");
        // A unit-test project that names no target is an error and gives NULL, which callers can
        // tell from the empty text of an ordinary project.
        if (is_empty(tested)) {
            print_cli_error("Unittest target project is null. Pleases check unittest.xml file");
            return NULL;
        }
        result = workspace + "/" + tested;
    }
    return dup_text(result);
}

void init_build_data(FILE* fin, char* ver, char* arch, char* tool_field, char* type) {
    static const char* const keys[4] = {"PLATFORM_VER", "ARCHITECTURE", "TOOLCHAIN", "TYPE"};
    char* fields[4] = {ver, arch, tool_field, type};
    // A flag marks a key that has been seen and still waits for its value. Flags outlive the line,
    // so a value may also stand on a later line than its key.
    int flags[4] = {0, 0, 0, 0};
    char line[1024];
    while (fgets(line, sizeof line, fin)) {
        // Each line is cut at its colons in place. "ARCHITECTURE:x86" gives a key piece, which
        // sets flags[1], and then "x86", which goes to arch. Empty pieces are skipped, so
        // "TYPE::x" still gives x to type.
        char* piece = line;
        while (piece) {
            char* colon = strchr(piece, ':');
            if (colon) *colon = '\0';
            if (*piece) {
                int key = -1;
                for (int i = 0; i < 4 && key < 0; ++i)
                    if (compare_str(piece, keys[i])) key = i;
                if (key >= 0) {
                    flags[key] = 1;
                } else {
                    // A piece that is no key goes to the first waiting key in the order of keys,
                    // and to that one only. With no key waiting it is ignored.
                    for (int i = 0; i < 4; ++i) {
                        if (!flags[i]) continue;
                        // The first value of a field stays. The flag is cleared even when the
                        // field was already filled, so the value of a repeated key is dropped
                        // instead of landing in another field.
                        if (is_empty(fields[i])) snprintf(fields[i], 1024, "%s", trim(piece));
                        flags[i] = 0;
                        break;
                    }
                }
            }
            piece = colon ? colon + 1 : NULL;
        }
    }
}

// ---- Target resolution ----

string_list* get_toolchain(char* name, char* arch, char* type) {
    // All three properties must be present and equal for an id to be listed. The type is compared
    // with the toolchain's PROJECT_TYPE property, not with its toolchain type.
    string_list* ids = get_all_available_toolchain_ids();
    string_list* result = NULL;
    for (string_list* it = ids; it; it = it->next) {
        if (!it->str) continue;
        char* tc_name = get_toolchain_name(it->str);
        char* tc_arch = get_toolchain_architecture(it->str);
        char* tc_type = get_toolchain_property_value(it->str, "PROJECT_TYPE");
        if (equal_present(tc_name, name) && equal_present(tc_arch, arch) && equal_present(tc_type, type))
            result = add_to_list(result, it->str);
        // The getters' results are released for every candidate, matching or not; free accepts
        // those that are NULL.
        free(tc_name);
        free(tc_arch);
        free(tc_type);
    }
    if (ids) remove_string_list(ids);
    return result;
}

string_list* get_rootstrap_by_id(char* id) {
    string_list* ids = get_all_available_rootstrap_ids(0);
    string_list* result = NULL;
    for (string_list* it = ids; it; it = it->next)
        if (equal_present(it->str, id)) result = add_to_list(result, it->str);
    if (ids) remove_string_list(ids);
    return result;
}

// Version, architecture and toolchain type must match, while the name is optional: NULL or an
// empty text accepts every name.
string_list* get_rootstrap(char* name, char* ver, char* arch, char* tool_type) {
    string_list* ids = get_all_available_rootstrap_ids(0);
    string_list* result = NULL;
    for (string_list* it = ids; it; it = it->next) {
        if (!it->str) continue;
        char* r_name = get_rootstrap_name(it->str);
        char* r_ver = get_rootstrap_version(it->str);
        char* r_arch = get_rootstrap_architecture(it->str);
        char* r_type = get_rootstrap_support_toolchain_type(it->str);
        if (equal_present(r_ver, ver) && equal_present(r_arch, arch) && equal_present(r_type, tool_type) &&
            (!name || is_empty(name) || equal_present(r_name, name)))
            result = add_to_list(result, it->str);
        free(r_name);
        free(r_ver);
        free(r_arch);
        free(r_type);
    }
    if (ids) remove_string_list(ids);
    return result;
}

// The toolchain is chosen first because its toolchain type decides which rootstraps fit. When
// several candidates remain, the first of each list is taken, so catalogue order settles the
// choice.
char* get_target(char* name, char* ver, char* arch, char* toolname, char* type) {
    string_list* toolchains = get_toolchain(toolname, arch, type);
    if (!toolchains) {
        print_cli_error("Failed to get toolchain list.");
        return NULL;
    }
    char* tc_type = get_toolchain_toolchain_type(toolchains->str);
    string_list* rootstraps = get_rootstrap(name, ver, arch, tc_type);
    char* result = NULL;
    if (!rootstraps)
        print_cli_error("Failed to get rootstrap list.");
    else
        result = finish_target(rootstraps->str, toolchains->str);
    // The lists hold the ids that finish_target reads, so they are released only after it has
    // returned its own copy.
    if (rootstraps) remove_string_list(rootstraps);
    remove_string_list(toolchains);
    free(tc_type);
    return result;
}

// Here the rootstrap is named by the caller and only has to exist in the catalogue; its
// architecture and supported toolchain type are not compared with the toolchain's.
char* get_target_by_root_id(char* root_id, char* arch, char* tool_name, char* type) {
    string_list* toolchains = get_toolchain(tool_name, arch, type);
    if (!toolchains) {
        print_cli_error("Failed to get toolchain list.");
        return NULL;
    }
    string_list* rootstraps = get_rootstrap_by_id(root_id);
    char* result = NULL;
    if (!rootstraps)
        print_cli_error("Failed to get rootstrap list.");
    else
        result = finish_target(root_id, toolchains->str);
    if (rootstraps) remove_string_list(rootstraps);
    remove_string_list(toolchains);
    return result;
}

// ---- The delegated command ----

int compose_make_command(char* cmd, size_t size, const char* install_dir, const char* target_id,
                         const char* ops, const char* proj_path, const char* sdk_path,
                         const char* app_id, const char* build_config) {
    // Emptied first, so that every early return leaves an empty command.
    cmd[0] = '\0';
    std::string program = std::string(install_dir) + "/bin/vok";
    // The program word has no escape for a double quote: it cannot be passed.
    if (program.find('"') != std::string::npos) return -2;
    std::string line = program.find_first_of(" \t") == std::string::npos ? program : "\"" + program + "\"";
    line += " action " + as_word(target_id) + " -- make";
    // The values are quoted even when empty, so that an absent application id still arrives as the
    // word -cliappid= with nothing after it.
    line += " -options=\"" + escape_in_quotes(ops) + "\"";
    line += " -cliprojpath=\"" + escape_in_quotes(proj_path) + "\"";
    line += " -clisdkpath=\"" + escape_in_quotes(sdk_path) + "\"";
    line += " -cliappid=\"" + escape_in_quotes(app_id) + "\"";
    line += " -clibuildconfig=\"" + escape_in_quotes(build_config) + "\"";
    // One byte is reserved for the terminator: a buffer of 100 takes a command of up to 99
    // characters. A longer one is refused whole, since a cut command could still run with wrong
    // arguments.
    if (line.size() > size - 1) return -1;
    memcpy(cmd, line.c_str(), line.size() + 1);
    return 0;
}
