// Installation layout: the installation folder, the folders below it and the
// SDK folders above it.
#include "config/layout.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "platform/platform.h"

#define SDK_DATA_KEY "ZAVRI_SDK_DATA_PATH"

char vok_install_base_dir[VOK_PATH_SIZE];

static char vok_msys_base_dir[VOK_PATH_SIZE];
static char vok_target_base_dir[VOK_PATH_SIZE];
static char vok_toolchain_base_dir[VOK_PATH_SIZE];
static char vok_rootstrap_base_dir[VOK_PATH_SIZE];
static char vok_plugin_base_dir[VOK_PATH_SIZE];
static char vok_tmp_dir[VOK_PATH_SIZE];
static char vok_script_file[VOK_PATH_SIZE];
static char vok_config_path[VOK_PATH_SIZE];
static char sdk_installed_path[VOK_PATH_SIZE];
static char sdk_data_path[VOK_PATH_SIZE];
static char result[VOK_PATH_SIZE];
static char vok_user_state_dir[VOK_PATH_SIZE];
static char vok_user_plugin_dir[VOK_PATH_SIZE];

// Formats a folder path; one that does not fit would name another folder,
// so it ends the process like any other unusable installation folder.
static char* format_path(char* buf, const char* fmt, const char* a, const char* b = NULL) {
    int n = snprintf(buf, VOK_PATH_SIZE, fmt, a, b);
    if (n < 0 || n >= VOK_PATH_SIZE) {
        char msg[VOK_PATH_SIZE + 32];
        snprintf(msg, sizeof msg, "path too long : %s", shown_path(buf).c_str());
        buf[0] = '\0';
        vok_error(ERR_INTERNAL, msg, VOK_ERROR_QUIT);
    }
    return buf;
}

// Makes the folder path (a VOK_PATH_SIZE buffer) canonical; left alone when
// the canonical form would not fit.
static void make_canonical(char* path) {
    std::string canonical = canonical_folder(path, NULL);
    if (canonical.size() < VOK_PATH_SIZE) copy_cut(path, VOK_PATH_SIZE, canonical.c_str());
}

// The installation is the user's to write when its folder and its plugins
// folder (where targets go) both are.
static bool is_installation_writable(const char* install_dir) {
    if (!plat_is_writable_dir(install_dir)) return false;
    char plugins[VOK_PATH_SIZE];
    int n = snprintf(plugins, sizeof plugins, "%s%splugins", install_dir, PLAT_SEP_STR);
    if (n < 0 || n >= VOK_PATH_SIZE) return false;
    return !is_directory(plugins) || plat_is_writable_dir(plugins);
}

static int installation_shared = 0;
// What the choice of the user state folder passed over, or why there is none.
static std::string user_state_note;
static int user_state_missing = 0;

static void choose_user_state_dir(void) {
    vok_user_state_dir[0] = '\0';
    user_state_note.clear();
    user_state_missing = 0;
    const char* inst = vok_install_base_dir;
    installation_shared = 0;
    if (!*inst || is_installation_writable(inst)) return;
    installation_shared = 1;
    // Not the fixed fallback of the data folder: a folder shared by every
    // user could be prepared by another one.
    char base[VOK_PATH_SIZE];
    if (plat_local_appdata_dir(base, sizeof base, &user_state_note) != 0) {
        user_state_missing = 1;
        return;
    }
    // The installation folder as relative path: "/opt/sdk/tools/vok" gives
    // "opt/sdk/tools/vok", "C:\sdk\tools\vok" gives "C\sdk\tools\vok".
    std::string key;
    for (const char* p = inst; *p; ++p)
        if (*p != ':' && !(key.empty() && (*p == '/' || *p == PLAT_SEP))) key += *p;
    int n = snprintf(vok_user_state_dir, sizeof vok_user_state_dir, "%s%szavri-sdk-data%svok%s%s", base,
                     PLAT_SEP_STR, PLAT_SEP_STR, PLAT_SEP_STR, key.c_str());
    if (n < 0 || n >= VOK_PATH_SIZE) {  // no cut path: it names another folder
        vok_user_state_dir[0] = '\0';
        user_state_missing = 1;
        user_state_note = "the user's own folder for it would be longer than 1024 characters";
    }
}

std::string get_user_state_note(void) { return user_state_note; }

int is_user_state_missing(void) { return user_state_missing; }

std::string user_state_hint(void) {
    if (!user_state_missing) return "";
    return "; this user cannot write the installation and has no folder of its own: " + user_state_note;
}

void set_install_base_dir(const char* absolute_path) {
    copy_cut(vok_install_base_dir, sizeof vok_install_base_dir, absolute_path ? absolute_path : "");
    choose_user_state_dir();
}

char* get_user_state_dir(void) { return vok_user_state_dir; }

int is_installation_shared(void) { return installation_shared; }

char* get_user_plugin_dir(void) {
    if (!vok_user_state_dir[0]) return NULL;
    return format_path(vok_user_plugin_dir, "%s%splugins", vok_user_state_dir, PLAT_SEP_STR);
}

char* get_target_write_dir(void) {
    char* user = get_user_plugin_dir();
    if (!user) return get_plugin_base_dir();
    make_directory(user);
    return user;
}

char* get_install_dir(void) { return vok_install_base_dir; }

void set_install_base_dir_from_execute_path(void) {
    char exe[VOK_PATH_SIZE];
    if (plat_executable_path(exe, sizeof exe) != 0) exe[0] = '\0';
    char* sep = strrchr(exe, PLAT_SEP);
    if (sep) *sep = '\0';
    char path[VOK_PATH_SIZE];
    format_path(path, "%s/..", exe);
    make_canonical(path);
    set_install_base_dir(path);
}

char* get_msys_base_dir(void) {
    if (plat_msys_base_dir(get_install_dir(), vok_msys_base_dir, sizeof vok_msys_base_dir) != 0) {
        vok_msys_base_dir[0] = '\0';
        vok_error(ERR_INTERNAL, "path too long : msys base dir", VOK_ERROR_QUIT);
    }
    return vok_msys_base_dir;
}

char* get_target_base_dir(void) { return format_path(vok_target_base_dir, "%s/targets", get_install_dir()); }

char* get_toolchain_base_dir(void) {
    return format_path(vok_toolchain_base_dir, "%s/toolchains", get_install_dir());
}

char* get_rootstrap_base_dir(void) {
    return format_path(vok_rootstrap_base_dir, "%s/rootstraps", get_install_dir());
}

char* get_plugin_base_dir(void) {
    return format_path(vok_plugin_base_dir, "%s%splugins", get_install_dir(), PLAT_SEP_STR);
}

// The installation's, or in the user's state folder when there is one.
static const char* state_dir(void) { return vok_user_state_dir[0] ? vok_user_state_dir : get_install_dir(); }

char* get_tmp_dir_name(void) { return format_path(vok_tmp_dir, "%s%stmp", state_dir(), PLAT_SEP_STR); }

char* get_tmp_dir(void) {
    char* tmp = get_tmp_dir_name();
    // Only its owner may write it: script files and the catalogue cache are
    // trusted in such a folder alone.
    if (plat_stat(tmp, NULL) != 0 && plat_mkdir_private(tmp) != 0) {
        char parent[VOK_PATH_SIZE];
        copy_cut(parent, sizeof parent, state_dir());
        make_directory(parent);
        plat_mkdir_private(tmp);
    }
    return vok_tmp_dir;
}

char* get_script_file(const char* program) {
    // The process id and a counter keep names of one machine apart; the
    // random part makes a stale file of a dead process with the same id
    // unlikely to be met (the file is created exclusively in any case).
    static unsigned counter = 0;
    static std::mt19937 random_part(std::random_device{}() ^ (unsigned)plat_process_id());
    char name[100];
    snprintf(name, sizeof name, "%d-%u-%u", plat_process_id(), counter++, (unsigned)(random_part() % 1000000000u));
    char* tmp = get_tmp_dir();
    char fmt[16];
    snprintf(fmt, sizeof fmt, "%%s%s%%s%s", PLAT_SEP_STR,
             is_bat_program(program) ? ".bat" : "");
    return format_path(vok_script_file, fmt, tmp, name);
}

void get_tool_full_path(char* full_path, const char* src_path) {
    int n;
    std::string drive_relative;
    if (plat_resolve_drive_relative(src_path, &drive_relative))
        n = snprintf(full_path, VOK_PATH_SIZE, "%s", drive_relative.c_str());
    else if (is_full_path(src_path))
        n = snprintf(full_path, VOK_PATH_SIZE, "%s", src_path);
    else
        n = snprintf(full_path, VOK_PATH_SIZE, "%s/%s", get_toolchain_base_dir(), src_path);
    if (n < 0 || n >= VOK_PATH_SIZE) full_path[0] = '\0';  // a cut tool path names another program
}

char* get_vok_config_path(void) { return format_path(vok_config_path, "%s/vok.cfg", state_dir()); }

static int lock_wait_ms = VOK_LOCK_WAIT_MS;

void set_lock_wait_ms(int ms) { lock_wait_ms = ms; }

static plat_lock* lock_beside(const char* path, std::string* why) {
    std::string lock_path = std::string(path) + ".lock";
    std::string reason;
    plat_lock* lock = plat_lock_file(lock_path.c_str(), lock_wait_ms, &reason);
    if (!lock && why) *why = "cannot take the lock " + lock_path + ": " + reason + user_state_hint();
    return lock;
}

plat_lock* lock_settings_file(std::string* why) { return lock_beside(get_vok_config_path(), why); }

plat_lock* lock_installation(std::string* why) { return lock_beside(get_target_write_dir(), why); }

char* get_default_sdk_installed_path(void) {
    format_path(sdk_installed_path, "%s/../..", get_install_dir());
    make_canonical(sdk_installed_path);
    return sdk_installed_path;
}

char* execute_filter_output(const char* cmd, const char* filter) {
    plat_pipe* p = plat_pipe_open(cmd);
    if (!p) {
        printf("Error: Failed to run command!\n");
        return NULL;
    }
    while (plat_pipe_read_line(p, result, VOK_PATH_SIZE - 1) == 0) {
        if (strstr(result, filter)) {
            plat_pipe_close(p);
            return result;
        }
    }
    plat_pipe_close(p);
    return NULL;
}

void get_old_sdk_data_path(char* path) {
    char dir[VOK_PATH_SIZE];
    if (plat_local_appdata_dir(dir, sizeof dir) == 0) {
        int n = snprintf(path, VOK_PATH_SIZE, "%s/zavri-sdk-data", dir);
        if (n >= 0 && n < VOK_PATH_SIZE) return;
    }
    copy_cut(path, VOK_PATH_SIZE, PLAT_FALLBACK_SDK_DATA_DIR);
}

char* get_default_sdk_data_path(void) {
    char info[VOK_PATH_SIZE];
    format_path(info, "%s/../../sdk.info", get_install_dir());
    get_old_sdk_data_path(sdk_data_path);
    std::string text;
    int read = does_file_exist(info) ? plat_read_regular_file(info, &text, NULL, VOK_FILE_READ_MAX) : -1;
    if (read == PLAT_READ_TOO_LARGE)
        fprintf(stderr, "WARNING : %s is larger than %s: it is not read.\n", shown_path(info).c_str(),
                plat_size_text(VOK_FILE_READ_MAX).c_str());
    for (size_t at = 0; read == 0 && at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t eq = line.find('=');
        if (line.find(SDK_DATA_KEY) == std::string::npos || eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() < sizeof sdk_data_path && does_file_exist(value.c_str()))
            copy_cut(sdk_data_path, sizeof sdk_data_path, value.c_str());
        break;
    }
    make_canonical(sdk_data_path);
    return sdk_data_path;
}

char* vok_dirname(const char* name) {
    char* copy = copy_text(name);
    char* slash = strrchr(copy, '/');
    char* back = strrchr(copy, '\\');
    char* cut = slash > back ? slash : back;
    if (!cut) {
        free(copy);
        return NULL;
    }
    *cut = '\0';
    return copy;
}
