// Process-wide key/value table behind the settings file.
#include "config/config_common.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "config/layout.h"
#include "platform/platform.h"

#define CONFIG_LINE_READ 294

static config_item_t config_list[CONFIG_MAX_ITEMS];
static int config_size = 0;
// Keys that always find room (set_config_reserved_keys).
static const char* const* reserved_keys = NULL;
static int reserved_count = 0;
// Lines of the last read that could not be used.
static int unusable_lines = 0;
static int first_unusable_line = 0;
// The file line each item was read from (0: set, not read).
static int item_line[CONFIG_MAX_ITEMS];

void initialize_config(void) { config_size = 0; }

static int find_key(const char* key) {
    for (int i = 0; i < config_size; ++i)
        if (strcmp(config_list[i].key, key) == 0) return i;
    return -1;
}

void set_config_reserved_keys(const char* const* keys, int count) {
    reserved_keys = keys;
    reserved_count = keys ? count : 0;
}

// Slots a new key may take: all but those kept for reserved keys not yet in
// the table (a reserved key itself may take them).
static int room_for(const char* key) {
    int kept = 0;
    bool reserved = false;
    for (int i = 0; i < reserved_count; ++i) {
        if (strcmp(reserved_keys[i], key) == 0) reserved = true;
        if (find_key(reserved_keys[i]) < 0) ++kept;
    }
    if (reserved) --kept;
    return CONFIG_MAX_ITEMS - kept - config_size;
}

// A text the file format cannot give back as lookups give it (trimmed): "="
// ends a key and a value, and a line end ends the line.
static bool is_unwritable(const char* text) {
    std::string t = text;
    t = trim(&t[0]);
    return t.find_first_of("=\r\n") != std::string::npos;
}

// Sets the key to the value, noting the line of the file it was read from
// (0 when set in memory).
static int set_item(const char* key, const char* value, int line) {
    if (is_unwritable(key) || is_unwritable(value)) return -1;
    int i = find_key(key);
    if (i < 0) {
        if (room_for(key) <= 0) return -1;
        i = config_size++;
        copy_cut(config_list[i].key, sizeof config_list[i].key, key);
    }
    copy_cut(config_list[i].value, sizeof config_list[i].value, value);
    item_line[i] = line;
    return strlen(key) < CONFIG_KEY_SIZE && strlen(value) < CONFIG_VALUE_SIZE ? 0 : -1;
}

int set_key_value_string(const char* key, const char* value) { return set_item(key, value, 0); }

// One line of the file, with its line end, and its number. False when it cannot be used
// (key or value too long to store whole, or no room in the table).
static bool parse_line(char* line, int number) {
    if (line[0] == '#') return true;
    char* p = line;
    while (*p == '=') ++p;
    if (!*p) return true;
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
    key = trim(key);
    value = trim(value);
    if (strlen(key) >= CONFIG_KEY_SIZE || strlen(value) >= CONFIG_VALUE_SIZE) return false;
    return set_item(key, value, number) == 0;
}

// True for text: no control character but the tab, and valid UTF-8.
static bool is_text(const unsigned char* s, size_t len) {
    size_t i = 0;
    while (i < len) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
            ++i;
            continue;
        }
        size_t n;  // continuation bytes
        if (c >= 0xc2 && c <= 0xdf)
            n = 1;
        else if (c >= 0xe0 && c <= 0xef)
            n = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            n = 3;
        else
            return false;
        if (len - i <= n) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((s[i + k] & 0xc0) != 0x80) return false;
        // Overlong forms, surrogates and code points past U+10FFFF.
        unsigned char c1 = s[i + 1];
        if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 >= 0xa0) || (c == 0xf0 && c1 < 0x90) ||
            (c == 0xf4 && c1 >= 0x90))
            return false;
        i += n + 1;
    }
    return true;
}

int read_config_file(const char* path) {
    std::string why;
    FILE* f = plat_open_for_reading(path, &why, VOK_FILE_READ_MAX);
    if (!f) {
        std::string msg = "can't open config file : " + shown_path(path) + " (" + why + ")";
        vok_error(ERR_INTERNAL, msg.c_str(), VOK_ERROR_QUIT);
        return 0;
    }
    initialize_config();
    unusable_lines = 0;
    first_unusable_line = 0;
    // A line longer than CONFIG_LINE_READ characters is not read further:
    // it cannot hold a key and a value that fit the table.
    char line[CONFIG_LINE_READ + 2];
    size_t len = 0;
    bool too_long = false;
    int number = 0;
    for (;;) {
        int c = getc(f);
        if (c != EOF && c != '\n') {
            if (len < CONFIG_LINE_READ)
                line[len++] = (char)c;
            else
                too_long = true;
            continue;
        }
        if (c == EOF && len == 0 && !too_long) break;
        ++number;
        // A carriage return before the line end belongs to the line end.
        if (!too_long && len > 0 && line[len - 1] == '\r') --len;
        bool usable = !too_long && is_text(reinterpret_cast<unsigned char*>(line), len);
        // The line end stays, as the format reads it: an empty line is the
        // empty key.
        if (c == '\n') line[len++] = '\n';
        line[len] = '\0';
        usable = usable && parse_line(line, number);
        if (!usable && unusable_lines++ == 0) first_unusable_line = number;
        len = 0;
        too_long = false;
        if (c == EOF) break;
    }
    fclose(f);
    return 0;
}

int get_key_line(const char* key) {
    int i = find_key(key);
    return i < 0 ? 0 : item_line[i];
}

int get_config_unusable_lines(int* first_line) {
    if (first_line) *first_line = first_unusable_line;
    return unusable_lines;
}

int write_config_file(const char* path) {
    std::string content;
    for (int i = 0; i < config_size; ++i) {
        // The empty key (from an empty line) cannot be written: "=v" would
        // come back as the key v.
        if (!config_list[i].key[0]) continue;
        // A key that begins with "#" (read from a line that began with a
        // blank) would come back as a comment.
        if (config_list[i].key[0] == '#') content += ' ';
        content += config_list[i].key;
        content += '=';
        content += config_list[i].value;
        content += '\n';
    }
    std::string why;
    if (plat_replace_file(path, content.data(), content.size(), PLAT_WRITE_TEXT, &why) != 0) {
        std::string msg = "can't write config file path : " + shown_path(path) + " (" + why + ")" + user_state_hint();
        vok_error(ERR_INTERNAL, msg.c_str(), VOK_ERROR_QUIT);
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
