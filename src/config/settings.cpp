// Settings of the installation (vok.cfg) and the ids a target id joins.
#include "config/settings.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "config/config_common.h"
#include "config/layout.h"
#include "platform/platform.h"

#define KEY_DEFAULT_TARGET "VOK_DEFAULT_TARGET"
#define KEY_PRINT_LEVEL "VOK_PRINT_LEVEL"

static VOK_CFG vok_cfg;
static int is_loaded = 0;
// Set once the load has passed its last step: the print level is known.
static int is_settled = 0;

static int settings_settled(void) { return is_settled; }

// Levelled output reads the print level from here, loading the settings at
// the first message; registered as soon as this module is in the program.
[[maybe_unused]] static const bool print_level_registered =
    (set_print_level_provider(get_print_level), set_print_level_known_test(settings_settled), true);

// However many other keys the file holds, these two always have room.
static const char* const settings_keys[] = {KEY_DEFAULT_TARGET, KEY_PRINT_LEVEL};
[[maybe_unused]] static const bool keys_reserved = (set_config_reserved_keys(settings_keys, 2), true);

// Takes the settings file's lock, or ends the process naming it.
static plat_lock* lock_settings_or_quit(void) {
    std::string why;
    plat_lock* lock = lock_settings_file(&why);
    if (!lock) vok_error(ERR_INTERNAL, why.c_str(), VOK_ERROR_QUIT);
    return lock;
}

// Writes the defaults into the store and the settings file.
static void write_default_settings(void) {
    vok_cfg.default_target[0] = '\0';
    initialize_config();
    set_key_value_string(KEY_DEFAULT_TARGET, "");
    set_key_value_string(KEY_PRINT_LEVEL, "1");
    write_config_file(get_vok_config_path());
}

void initialize_vok_configuration(void) {
    set_install_base_dir_from_execute_path();
    char* user = get_user_state_dir();
    if (*user) make_directory(user);
    if (!does_file_exist(get_vok_config_path())) {
        // Another process may write it (defaults, or a selected target)
        // between the test and the writing: look again under the lock.
        plat_lock* lock = lock_settings_or_quit();
        if (!does_file_exist(get_vok_config_path())) write_default_settings();
        plat_unlock_file(lock);
    }
    // Only now that the settings file exists may a levelled message load it.
    const std::string note = get_user_state_note();
    if (!note.empty() && !is_user_state_missing())
        VOK_PRINTF(2, "User folder : %s (%s)\n", get_user_state_dir(), note.c_str());
}

void unload_vok_config(void) {
    is_loaded = 0;
    is_settled = 0;
    vok_cfg.default_target[0] = '\0';
    vok_cfg.print_level = 0;
}

// A print level is a whole number, 0 or more; anything else is named on
// standard error (a level of 0 must not hide it) and leaves *level as it is.
static void read_print_level(const char* text, const char* where, int* level) {
    char* end = NULL;
    errno = 0;
    long value = strtol(text, &end, 10);
    bool number = *text && end && !*end && !isspace(static_cast<unsigned char>(*text));
    if (number && value >= 0) {
        *level = errno == ERANGE || value > INT_MAX ? INT_MAX : static_cast<int>(value);
        return;
    }
    fprintf(stderr, "WARNING : %s: " KEY_PRINT_LEVEL " \"%s\" is not a print level (a whole number, 0 or more); %d is used.\n",
            where, text, *level);
}

int read_vok_config(void) {
    if (is_loaded) return 0;
    is_loaded = 1;
    read_config_file(get_vok_config_path());
    char* target = get_key_value_string(KEY_DEFAULT_TARGET);
    if (target)
        copy_cut(vok_cfg.default_target, sizeof vok_cfg.default_target, trim(target));
    else
        vok_error(ERR_INTERNAL, "can't read vok config default target", VOK_ERROR_RETURN);
    char* level = get_key_value_string(KEY_PRINT_LEVEL);
    vok_cfg.print_level = 1;
    if (level) {
        char buf[VOK_VALUE_SIZE];
        copy_cut(buf, sizeof buf, trim(level));
        std::string where = shown_path(get_vok_config_path()) + " line " +
                            std::to_string(get_key_line(KEY_PRINT_LEVEL));
        read_print_level(buf, where.c_str(), &vok_cfg.print_level);
    }
    // The environment's level is for one run (a trace), over the file's.
    std::string env;
    if (plat_getenv(KEY_PRINT_LEVEL, &env) == 0 && !env.empty())
        read_print_level(env.c_str(), "the environment", &vok_cfg.print_level);
    if (plat_getenv(KEY_DEFAULT_TARGET, &env) == 0 && !env.empty())
        fprintf(stderr,
                "WARNING : " KEY_DEFAULT_TARGET " in the environment is not used; "
                "\"vok select <target-plugin-id>\" sets the default target.\n");
    is_settled = 1;
    int first = 0;
    int unusable = get_config_unusable_lines(&first);
    // On standard error: standard output may be a document (--json) that
    // a warning would break.
    if (unusable > 0 && vok_cfg.print_level >= 1)
        fprintf(stderr, "WARNING : %d %s of %s %s not used (junk, too long, or no room), the first is line %d.\n",
                unusable, unusable == 1 ? "line" : "lines", shown_path(get_vok_config_path()).c_str(),
                unusable == 1 ? "is" : "are", first);
    return 0;
}

// Sets the default target in the settings file, keeping its other keys,
// when it is want (any value when want is NULL). The caller holds the lock;
// the file is read anew, so that a change another process made meanwhile is
// kept.
static void store_default_target_locked(const char* target_id, const char* want) {
    char* path = get_vok_config_path();
    if (does_file_exist(path))
        read_config_file(path);
    else
        initialize_config();
    const char* now = get_key_value_string(KEY_DEFAULT_TARGET);
    if (!want || (now && strcmp(now, want) == 0)) {
        // Never report a default that was not stored whole.
        if (set_key_value_string(KEY_DEFAULT_TARGET, target_id) != 0) {
            std::string msg = std::string("can't store the default target \"") + target_id + "\" in " + path;
            vok_error(ERR_INTERNAL, msg.c_str(), VOK_ERROR_QUIT);
        }
        write_config_file(path);
    }
}

static void store_default_target(const char* target_id) {
    plat_lock* lock = lock_settings_or_quit();
    store_default_target_locked(target_id, NULL);
    plat_unlock_file(lock);
}

int set_default_target_checked(const char* target_id, int (*still_there)(const char* target_id)) {
    read_vok_config();
    plat_lock* lock = lock_settings_or_quit();
    if (!still_there(target_id ? target_id : "")) {
        plat_unlock_file(lock);
        return -1;
    }
    copy_cut(vok_cfg.default_target, sizeof vok_cfg.default_target, target_id ? target_id : "");
    store_default_target_locked(vok_cfg.default_target, NULL);
    plat_unlock_file(lock);
    return 0;
}

int remove_and_unset_default_target(const char* target_id, int (*remove)(const char*, std::string*),
                                    std::string* why) {
    read_vok_config();
    plat_lock* lock = lock_settings_or_quit();
    int removed = remove(target_id, why);
    if (removed == 0 && target_id && *target_id) {
        if (strcmp(vok_cfg.default_target, target_id) == 0) vok_cfg.default_target[0] = '\0';
        store_default_target_locked("", target_id);
    }
    plat_unlock_file(lock);
    return removed;
}

int set_default_target(const char* target_id) {
    // Loaded first, so that what the load has to say about the file as it
    // stands comes before it is rewritten.
    read_vok_config();
    copy_cut(vok_cfg.default_target, sizeof vok_cfg.default_target, target_id ? target_id : "");
    store_default_target(vok_cfg.default_target);
    return 0;
}

char* get_default_target(void) {
    read_vok_config();
    return vok_cfg.default_target;
}

int get_print_level(void) {
    read_vok_config();
    return vok_cfg.print_level;
}

int reset_default_target(void) {
    plat_lock* lock = lock_settings_or_quit();
    write_default_settings();
    plat_unlock_file(lock);
    return 0;
}

int is_default_target(const char* target_id) {
    return target_id && strcmp(target_id, get_default_target()) == 0 ? 1 : 0;
}

int does_default_target_exist(void) { return get_default_target()[0] ? 1 : 0; }

char* get_string_part(const char* src, const char* delimiter, int index) {
    char copy[VOK_VALUE_SIZE];
    char field[VOK_VALUE_SIZE] = "";
    copy_cut(copy, sizeof copy, src ? src : "");
    const char* delims = delimiter ? delimiter : "";
    const char* p = copy;
    int n = 0;
    while (*p) {
        p += strspn(p, delims);
        if (!*p) break;
        size_t len = strcspn(p, delims);
        if (n == index) {
            memcpy(field, p, len);  // len <= 512: a piece of copy
            field[len] = '\0';
            break;
        }
        ++n;
        p += len;
    }
    return copy_text(field);
}

char* get_rootstrap_id_from_target_id(const char* target_id) {
    char delim[] = "_";
    return get_string_part(target_id, delim, 0);
}

char* get_toolchain_id_from_target_id(const char* target_id) {
    char delim[] = "_";
    return get_string_part(target_id, delim, 1);
}
