// Project inspection: folders, manifest values and the build-data text.
#include "cli/inspection.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "cli/console.h"
#include "common/text.h"
#include "common/vok_util.h"
#include "config/layout.h"
#include "platform/platform.h"
#include "registry/manifest.h"

namespace {

// The canonical folder of rel as a fresh copy; the working directory is pwd afterwards.
char* resolve_folder(const std::string& rel, const char* pwd) {
    return copy_text(canonical_folder(rel.c_str(), pwd).c_str());
}

bool does_exist(const std::string& path) { return does_file_exist(path.c_str()) != 0; }

}  // namespace

char* get_project_path(char* pwd) { return resolve_folder(std::string(pwd) + "/..", pwd); }

char* get_sdk_path(char* pwd) { return resolve_folder(std::string(get_install_dir()) + "/../..", pwd); }

namespace {

enum ManifestLookup { MANIFEST_VALUE_READ, NO_PROJECT, NO_MANIFEST, MANIFEST_UNREADABLE, MANIFEST_REFUSED };

// Reads tag/attr of the project's manifest (the reference project's, when one
// is given) into value, and alt_tag/alt_attr when that is empty and alt_tag is
// given. A missing project is an error, a missing manifest only information;
// error_fmt (with the manifest path) reports a failed read.
ManifestLookup read_manifest_value(const char* proj_path, const char* ref_proj_path, const char* tag,
                                   const char* attr, const char* alt_tag, const char* alt_attr,
                                   const char* error_fmt, char* value) {
    // The NULL test comes first because is_empty does not accept NULL. value is written by the XML
    // call alone, so the caller must pass it emptied and with room for CLI_XML_VALUE_MAX + 1
    // characters.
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
        print_cli_info_fmt("The zavri-manifest.xml file does not exist: %s", shown_path(manifest.c_str()).c_str());
        return NO_MANIFEST;
    }
    char* path = const_cast<char*>(manifest.c_str());
    // Kept in step with the lookup that ran last, so that a message about a too long value names
    // the right field; a lookup without an attr goes by the tag.
    const char* field = attr ? attr : tag;
    int got = get_attr_from_xml(path, const_cast<char*>(tag), const_cast<char*>(attr), value);
    // The second lookup needs a first one that succeeded and found nothing: a failed read is not
    // tried again under another tag. got then holds the second result, so a failure there is
    // reported like one of the first.
    if (got == 1 && is_empty(value) && alt_tag) {
        field = alt_attr ? alt_attr : alt_tag;
        got = get_attr_from_xml(path, const_cast<char*>(alt_tag), const_cast<char*>(alt_attr), value);
    }
    if (got == 1) return MANIFEST_VALUE_READ;
    // A file or a value too large to use whole is refused rather than cut.
    if (got == XML_FILE_TOO_LARGE) {
        print_cli_error(("The file " + shown_path(path) + " is larger than " + plat_size_text(VOK_FILE_READ_MAX) +
                         ": it is not read.").c_str());
        return MANIFEST_REFUSED;
    }
    if (got == XML_VALUE_TOO_LONG) {
        print_cli_error(("The " + std::string(field) + " in " + shown_path(path) + " is longer than " +
                         std::to_string(CLI_XML_VALUE_MAX) + " characters.").c_str());
        return MANIFEST_REFUSED;
    }
    print_cli_error_fmt(error_fmt, shown_path(path).c_str());
    return MANIFEST_UNREADABLE;
}

}  // namespace

namespace {
// What the last get_appid found, for get_appid_reading (the id itself is its result).
appid_reading last_appid_reading = APPID_READ;
}  // namespace

char* get_appid(char* proj_path, char* ref_proj_path) {
    char id[CLI_XML_VALUE_MAX + 1] = {0};
    ManifestLookup got = read_manifest_value(
        proj_path, ref_proj_path, "ui-application", "appid", "service-application", "appid",
        "Error is occurred while getting ID from zavri-manifest.xml file: %s", id);
    // Overwritten by each call, so get_appid_reading must be asked before the next get_appid. A
    // refused manifest counts as APPID_UNREADABLE, and APPID_NOT_DECLARED means the read worked
    // but both tags gave an empty id.
    last_appid_reading = got == NO_PROJECT                                    ? APPID_NO_PROJECT
                         : got == NO_MANIFEST                                 ? APPID_NO_MANIFEST
                         : got == MANIFEST_UNREADABLE || got == MANIFEST_REFUSED ? APPID_UNREADABLE
                         : is_empty(id)                                       ? APPID_NOT_DECLARED
                                                                              : APPID_READ;
    // A missing or unreadable manifest still gives an empty text rather than NULL; the saved
    // reading tells these cases from an id that is not declared.
    if (got == NO_PROJECT || got == MANIFEST_REFUSED) return NULL;
    return copy_text(got == MANIFEST_VALUE_READ ? id : "");
}

appid_reading get_appid_reading(void) { return last_appid_reading; }

// Stricter than get_appid: anything but a completed read gives NULL, a missing manifest included.
// The Name attribute of UiApp is tried first, then the DisplayName tag, with no attribute, when
// that is empty.
char* get_project_name(char* proj_path) {
    char name[CLI_XML_VALUE_MAX + 1] = {0};
    if (read_manifest_value(proj_path, NULL, "UiApp", "Name", "DisplayName", NULL,
                            "Error is occurred while getting Name from zavri-manifest.xml file: %s",
                            name) != MANIFEST_VALUE_READ)
        return NULL;
    return copy_text(name);
}

char* get_project_version(char* proj_path) {
    char version[CLI_XML_VALUE_MAX + 1] = {0};
    if (read_manifest_value(proj_path, NULL, "Version", NULL, NULL, NULL,
                            "Error is occurred while getting Version from zavri-manifest.xml file: %s",
                            version) != MANIFEST_VALUE_READ)
        return NULL;
    return copy_text(version);
}

// Three results: an empty text when proj_path is NULL or unittest.xml is absent or cannot be read;
// NULL when the file names no target; otherwise a path beside the project. For /work/tests and a
// target of hello that is /work/tests/../hello, with the dots left in.
char* get_unittest_proj_path(char* proj_path) {
    if (!proj_path) return copy_text("");
    std::string workspace = std::string(proj_path) + "/..";
    std::string unittest = std::string(proj_path) + "/unittest.xml";
    std::string result;
    char tested[CLI_XML_VALUE_MAX + 1] = {0};
    if (does_exist(unittest) &&
        get_attr_from_xml(const_cast<char*>(unittest.c_str()), const_cast<char*>("targetProject"), NULL, tested) == 1) {
        print_cli_info("This is unittest project");
        if (is_empty(tested)) {
            print_cli_error("Unittest target project is null. Pleases check unittest.xml file");
            return NULL;
        }
        result = workspace + "/" + tested;
    }
    return copy_text(result.c_str());
}

void init_build_data(FILE* fin, char* ver, char* arch, char* tool_field, char* type) {
    static const char* const keys[4] = {"PLATFORM_VER", "ARCHITECTURE", "TOOLCHAIN", "TYPE"};
    char* fields[4] = {ver, arch, tool_field, type};
    int flags[4] = {0, 0, 0, 0};
    char line[1024];
    // flags carry a key found in one piece over to the piece that follows. "ARCHITECTURE:arm" is
    // split at the colon: the first piece sets flags[1], the second is trimmed into arch and
    // clears it. In "TOOLCHAIN:a:b" only a is stored, as no flag is left for b.
    while (fgets(line, sizeof line, fin)) {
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
                    for (int i = 0; i < 4; ++i) {
                        if (!flags[i]) continue;
                        // A field that already has text keeps it, so values set before the call
                        // and the first of repeated keys win. The flag is cleared even then, or
                        // the next plain piece would be taken for this key.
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

const char* const project_files[] = {"zavri-manifest.xml", "Makefile", "GNUmakefile", "makefile", "CMakeLists.txt",
                                     NULL};

int holds_project_file(const char* folder) {
    for (const char* const* f = project_files; *f; ++f)
        if (does_exist(std::string(folder) + "/" + *f)) return 1;
    return 0;
}

int is_file_system_root(const char* folder) {
    // The parent of a root is the root itself: "/" with "/.." added comes back to "/", while
    // "/work" also comes back to "/" and so differs from its own text.
    return normalise_path_text((std::string(folder) + "/..").c_str(), "") == normalise_path_text(folder, "");
}

int is_project_folder(const char* proj_path) {
    // The NULL test must stay first, as both calls build a std::string from the path. A root is
    // turned down even when it holds a Makefile.
    return proj_path && !is_file_system_root(proj_path) && holds_project_file(proj_path);
}
