// Process-wide key/value table behind the settings file ("KEY=value" lines).
// Ownership: the table is module storage; every text handed out points into
// it and is never freed.
#ifndef CONFIG_COMMON_H
#define CONFIG_COMMON_H

#define CONFIG_KEY_SIZE 31
#define CONFIG_VALUE_SIZE 256
#define CONFIG_MAX_ITEMS 255

typedef struct {
    char key[CONFIG_KEY_SIZE];
    char value[CONFIG_VALUE_SIZE];
} config_item_t;

void initialize_config(void);
// Both return 0; a file that does not open (or is no regular file) and one
// that cannot be replaced are error 99 reports that quit, with the reason.
// Writing replaces the whole file as one operation (plat_replace_file).
int read_config_file(const char* path);
int write_config_file(const char* path);
// Lines of the last read_config_file that were not used: junk (a control
// character, or no UTF-8), too long (over 294 characters, or a key or value
// that would be cut), or no room in the table. Their count; *first_line
// (when not NULL) gets the number of the first, from 1.
int get_config_unusable_lines(int* first_line);
// The line of the last read_config_file that gave key its value, from 1;
// 0 when the key is absent or was set otherwise.
int get_key_line(const char* key);
// Keys that always find a slot: a new key of another name may not take the
// slots the reserved keys not yet in the table would need. keys must outlive
// the table's use.
void set_config_reserved_keys(const char* const* keys, int count);
// 0 when the key holds exactly value now; -1 when the key found no room or
// key or value holds "=" or a line end, which the file could not give back
// (nothing stored), or key or value was cut to fit.
int set_key_value_string(const char* key, const char* value);
// Pointers into the table (trimmed in place); NULL when absent. Not to be freed.
char* get_key_value_string(const char* key);
int get_config_size(void);
char* get_key_string(int idx);
char* get_value_string(int idx);

#endif
