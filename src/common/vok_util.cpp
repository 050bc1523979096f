// File and path utilities.
#include "common/vok_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "platform/platform.h"

#define PATH_BUF 1025

static char current_path[1024];
static char unix_path_buf[PATH_BUF];
static char msys_path_buf[PATH_BUF];

char* trim(char* str) {
    size_t len = strlen(str);
    while (len > 0 && (str[len - 1] == ' ' || str[len - 1] == '\t' || str[len - 1] == '\n'))
        str[--len] = '\0';
    while (*str == ' ' || *str == '\t') ++str;
    return str;
}

void remove_extension(const char* file_name, char* file_name2) {
    copy_cut(file_name2, PATH_BUF, file_name);
    char* dot = strrchr(file_name2, '.');
    if (dot) *dot = '\0';
}

int does_file_exist(const char* path) {
    if (!path) return 0;
    if (plat_is_bare_drive(path)) return 1;
    return plat_stat(path, NULL) == 0 ? 1 : 0;
}

int is_directory(const char* path) {
    int dir = 0;
    if (!path || plat_stat(path, &dir) != 0) return 0;
    return dir;
}

static bool is_sep(char c) { return c == '/' || c == PLAT_SEP; }

std::string shown_path(const char* path) {
    std::string out = path ? path : "";
    if (PLAT_SEP == '/') return out;
    std::string single;
    for (size_t i = 0; i < out.size(); ++i) {
        char c = is_sep(out[i]) ? PLAT_SEP : out[i];
        // The two separators that open a UNC path are its own.
        if (c == PLAT_SEP && i > 1 && single.back() == PLAT_SEP) continue;
        single += c;
    }
    return single;
}

void make_directory(const char* path) {
    char local[PATH_BUF];
    if (strlen(path) >= sizeof local) {
        // A cut path would create some other folder than the one asked for.
        char msg[PATH_BUF + 32];
        snprintf(msg, sizeof msg, "Cannot create directory: %.*s", (int)(sizeof local - 1), path);
        vok_error(ERR_INTERNAL, msg, VOK_ERROR_QUIT);
        return;
    }
    copy_cut(local, sizeof local, path);

    // The root ("/", "C:\", "\\server\share\") is there already; the levels
    // below it are made.
    char partial[PATH_BUF] = "";
    size_t plen = plat_root_length(local);
    memcpy(partial, local, plen);
    partial[plen] = '\0';
    char* p = local + plen;
    // "C:" alone is the working folder of drive C: its first level joins it
    // without a separator.
    const size_t drive_relative = plen == 2 ? 2 : 0;
    while (*p) {
        while (*p == PLAT_SEP) ++p;
        if (!*p) break;
        char* end = p;
        while (*end && *end != PLAT_SEP) ++end;
        size_t clen = (size_t)(end - p);
        int need_sep = plen > 0 && plen != drive_relative && !is_sep(partial[plen - 1]);
        // The partial path is a prefix of local, so it always fits.
        if (need_sep) partial[plen++] = PLAT_SEP;
        memcpy(partial + plen, p, clen);
        plen += clen;
        partial[plen] = '\0';
        // Another process may make the folder between the test and the
        // creation: a folder that exists afterwards is what was asked for.
        if (!does_file_exist(partial) && plat_mkdir(partial) != 0 && !is_directory(partial)) {
            char msg[PATH_BUF + 32];
            snprintf(msg, sizeof msg, "Cannot create directory: %s", shown_path(partial).c_str());
            vok_error(ERR_INTERNAL, msg, VOK_ERROR_QUIT);
            return;
        }
        p = end;
    }
}

// Deletes through the OS call; the trace shows the command a user would type
// for it. A path holding a double quote is refused: that command could not
// name it.
static int run_delete(const char* fmt, int (*remove)(const char*, std::string*), const char* path,
                      std::string* why) {
    if (!path || strchr(path, '"')) {
        if (why) *why = "the path holds a double quote";
        return -1;
    }
    std::string shown(strlen(fmt) + strlen(path), '\0');
    snprintf(&shown[0], shown.size() + 1, fmt, path);
    shown.resize(strlen(shown.c_str()));
    VOK_PRINTF(2, "CMD : %s\n", shown.c_str());
    int status = remove(path, why);
    VOK_PRINTF(2, "return : %d\n", status);
    return status;
}

int remove_directory(const char* path, std::string* why) {
    return run_delete(PLAT_REMOVE_DIR_FMT, plat_remove_tree, path, why);
}

int remove_file(const char* path, std::string* why) { return run_delete(PLAT_REMOVE_FILE_FMT, plat_remove_file, path, why); }

int is_full_path(const char* path) { return path && plat_is_full_path(path) ? 1 : 0; }

int get_base_dir(const char* path, char* base_dir) {
    char local[PATH_BUF];
    copy_cut(local, sizeof local, path);
    char* slash = strrchr(local, '/');
    if (slash) *slash = '\0';
    copy_cut(base_dir, PATH_BUF, local);
    return 0;
}

char* get_unix_path(const char* absolute_path) {
    copy_cut(unix_path_buf, sizeof unix_path_buf, absolute_path);
    if (unix_path_buf[0] && unix_path_buf[1] == ':') {
        unix_path_buf[1] = unix_path_buf[0];
        unix_path_buf[0] = '/';
    }
    for (char* p = unix_path_buf; *p; ++p)
        if (*p == '\\') *p = '/';
    return copy_text(unix_path_buf);
}

int is_msys_compat_path(const char* path) {
    const char* hit = strstr(path, ":/");
    return hit && hit == path + 1 ? 1 : 0;
}

char* get_msys_compat_path(const char* absolute_path) {
    copy_cut(msys_path_buf, sizeof msys_path_buf, absolute_path);
    for (char* p = msys_path_buf; *p; ++p)
        if (*p == '\\') *p = '/';
    return copy_text(msys_path_buf);
}

std::string normalise_path_text(const char* path, const char* base) {
    std::string full = path;
    // "C:foo" is below that drive's own current folder, never below base.
    if (!plat_resolve_drive_relative(path, &full) && !plat_is_full_path(path) && base && *base)
        full = std::string(base) + PLAT_SEP_STR + full;

    size_t i = plat_root_length(full.c_str());
    std::string root = shown_path(full.substr(0, i).c_str());
    // A drive's root ends in a separator; "C:" alone stays drive-relative.
    if (i == 2 && full[1] == ':') root += PLAT_SEP;
    std::vector<std::string> parts;
    while (i < full.size()) {
        size_t j = i;
        while (j < full.size() && !is_sep(full[j])) ++j;
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (root.empty())
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = root;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += PLAT_SEP;
        out += parts[k];
    }
    if (out.empty()) out = ".";
    return out;
}

std::string canonical_folder(const char* path, const char* back_to) {
    char saved[PATH_BUF];
    const char* home = back_to;
    if (!home) {
        // Without the working directory there is no coming back after entering.
        if (plat_getcwd(saved, sizeof saved) != 0) return normalise_path_text(path, "");
        home = saved;
    }
    if (plat_chdir(path) == 0) {
        char real[PATH_BUF];
        int got = plat_getcwd(real, sizeof real);
        plat_chdir(home);
        if (got == 0) return real;
    } else if (back_to) {
        plat_chdir(back_to);
    }
    return normalise_path_text(path, home);
}

char* get_current_path(void) {
    if (plat_getcwd(current_path, sizeof current_path) != 0) return NULL;
    return current_path;
}
