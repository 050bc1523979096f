// Process-wide key/value table behind the settings file.
#include "config/config_common.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "platform/platform.h"

#define CONFIG_LINE_READ 294
#define CONFIG_MSG_SIZE 255

static config_item_t config_list[CONFIG_MAX_ITEMS];
static int config_size = 0;

void initialize_config(void) { config_size = 0; }

static int find_key(const char* key) {
    for (int i = 0; i < config_size; ++i)
        if (strcmp(config_list[i].key, key) == 0) return i;
    return -1;
}

void set_key_value_string(const char* key, const char* value) {
    int i = find_key(key);
    if (i >= 0) {
        copy_cut(config_list[i].value, sizeof config_list[i].value, value);
        return;
    }
    if (config_size >= CONFIG_MAX_ITEMS) {
        char msg[CONFIG_MSG_SIZE];
        snprintf(msg, sizeof msg, "config table is full, key refused : %s", key);
        vok_error(99, msg, 0);
        return;
    }
    copy_cut(config_list[config_size].key, sizeof config_list[config_size].key, key);
    copy_cut(config_list[config_size].value, sizeof config_list[config_size].value, value);
    ++config_size;
}

// One line (or one 294-character piece of a longer line) of the file.
static void parse_line(char* line) {
    if (line[0] == '#') return;
    char* p = line;
    while (*p == '=') ++p;
    if (!*p) return;
    char* key = p;
    while (*p && *p != '=') ++p;
    char* value = p;
    if (*p == '=') {
        *p++ = '\0';
        while (*p == '=') ++p;
        value = p;
        while (*p && *p != '=') ++p;
        *p = '\0';
    }
    // value points at the terminator when there was no "=".
    set_key_value_string(trim(key), trim(value));
}

int read_config_file(const char* path) {
    FILE* f = plat_fopen(path, "r");
    if (!f) {
        char msg[CONFIG_MSG_SIZE];
        snprintf(msg, sizeof msg, "can't open config file : %s", shown_path(path).c_str());
        vok_error(99, msg, 1);
        return 0;
    }
    initialize_config();
    char line[CONFIG_LINE_READ + 1];
    while (fgets(line, sizeof line, f)) {
        // A carriage return before the line end belongs to the line end.
        size_t len = strlen(line);
        if (len >= 2 && line[len - 1] == '\n' && line[len - 2] == '\r') {
            line[len - 2] = '\n';
            line[len - 1] = '\0';
        }
        parse_line(line);
    }
    fclose(f);
    return 0;
}

int write_config_file(const char* path) {
    std::string content;
    for (int i = 0; i < config_size; ++i) {
        content += config_list[i].key;
        content += '=';
        content += config_list[i].value;
        content += '\n';
    }
    std::string why;
    if (plat_replace_file(path, content.data(), content.size(), PLAT_WRITE_TEXT, &why) != 0) {
        std::string msg = "can't write config file path : " + shown_path(path) + " (" + why + ")";
        vok_error(99, msg.c_str(), 1);
    }
    return 0;
}

char* get_key_value_string(const char* key) {
    int i = find_key(key);
    return i < 0 ? NULL : trim(config_list[i].value);
}

int get_config_size(void) { return config_size; }

char* get_key_string(int idx) {
    if (idx < 0 || idx >= config_size) return NULL;
    return trim(config_list[idx].key);
}

char* get_value_string(int idx) {
    if (idx < 0 || idx >= config_size) return NULL;
    return trim(config_list[idx].value);
}
