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
// Both return 0; a file that does not open is an error 99 report that quits.
int read_config_file(const char* path);
int write_config_file(const char* path);
// A new key on a full table is refused with a non-quitting error 99 report.
void set_key_value_string(const char* key, const char* value);
// Pointers into the table (trimmed in place); NULL when absent. Not to be freed.
char* get_key_value_string(const char* key);
int get_config_size(void);
char* get_key_string(int idx);
char* get_value_string(int idx);

#endif
