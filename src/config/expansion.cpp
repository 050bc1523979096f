// SDK variable expansion in catalogue values.
#include "config/expansion.h"

#include <stdlib.h>

#include <string>

#include "common/text.h"
#include "common/vok_util.h"
#include "config/layout.h"
#include "platform/platform.h"

// How many substitutions one tag_checker call makes at most: a value that
// refers back to itself would otherwise be expanded without end.
#define TAG_MAX_SUBSTITUTIONS 256

static char* global_target_id = NULL;
static char* global_rootstrap_id = NULL;
static char* global_toolchain_id = NULL;

static void set_id(char** slot, const char* id) {
    free(*slot);
    *slot = id ? copy_text(id) : NULL;
}

void set_target_id(const char* id) { set_id(&global_target_id, id); }
void set_rootstrap_id(const char* id) { set_id(&global_rootstrap_id, id); }
void set_toolchain_id(const char* id) { set_id(&global_toolchain_id, id); }

void free_target_id(void) { set_id(&global_target_id, NULL); }
void free_rootstrap_id(void) { set_id(&global_rootstrap_id, NULL); }
void free_toolchain_id(void) { set_id(&global_toolchain_id, NULL); }

// Value of an SDK variable, or NULL when unknown or unavailable. *made tells
// whether the caller must free it.
static char* variable_value(const std::string& name, int* made) {
    *made = 0;
    char* folder = NULL;
    std::string home;
    if (name == "VOK_HOME") {
        folder = get_install_dir();
    } else if (name == "HOME") {
        if (plat_getenv("HOME", &home) == 0) folder = &home[0];
    } else if (name == "ROOTSTRAP") {
        return global_rootstrap_id;
    } else if (name == "TOOLCHAIN") {
        return global_toolchain_id;
    } else if (name == "TARGET") {
        return global_target_id;
    } else if (name == "SDK_INSTALLED_PATH") {
        folder = get_default_sdk_installed_path();
    } else if (name == "SDK_DATA_PATH") {
        folder = get_default_sdk_data_path();
    } else {
        return NULL;
    }
    if (!folder) return NULL;
    *made = 1;
    return get_msys_compat_path(folder);
}

char* tag_checker(const char* tag) {
    if (!tag) return NULL;
    std::string ret = tag;
    size_t points = 0;
    int substitutions = 0;
    for (;;) {
        size_t hash = ret.find('#', points);
        if (hash == std::string::npos) break;
        size_t brace = ret.find('}', hash + 1);
        if (hash + 1 >= ret.size() || ret[hash + 1] != '{' || brace == std::string::npos) {
            points = hash + 1;
            continue;
        }
        int made = 0;
        char* value = variable_value(ret.substr(hash + 2, brace - hash - 2), &made);
        if (!value || !*value) {
            if (made) free(value);
            points = brace;
            continue;
        }
        std::string next = ret.substr(0, hash) + value + ret.substr(brace + 1);
        if (made) free(value);
        // Past these limits the rest stays as written.
        if (next.size() > VOK_CMD_SIZE - 1 || ++substitutions > TAG_MAX_SUBSTITUTIONS) break;
        ret = next;
        points = 0;
    }
    return copy_text(ret.c_str());
}
