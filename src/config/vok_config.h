// Installation layout, settings (vok.cfg) and SDK variable expansion.
#ifndef VOK_CONFIG_H
#define VOK_CONFIG_H

#define VOK_PATH_SIZE 1025
#define VOK_VALUE_SIZE 513
#define VOK_CMD_SIZE 2049

typedef struct {
    char default_target[VOK_VALUE_SIZE];
    int print_level;
} VOK_CFG;

extern char vok_install_base_dir[VOK_PATH_SIZE];

void initialize_vok_configuration(void);
void set_install_base_dir(char* absolue_path);
char* get_install_dir(void);

// Folder queries: module buffers rewritten on every call; never freed.
char* get_msys_base_dir(void);
char* get_target_base_dir(void);
char* get_toolchain_base_dir(void);
char* get_rootstrap_base_dir(void);
char* get_plugin_base_dir(void);
char* get_tmp_dir(void);  // also creates the folder
char* get_script_file(const char* program);
char* get_vok_config_path(void);
char* get_default_sdk_installed_path(void);
char* get_default_sdk_data_path(void);

// Module internals, exposed for the tests.
void set_install_base_dir_from_execute_path(void);
char* execute_filter_output(const char* cmd, const char* filter);  // module buffer or NULL
void get_old_sdk_data_path(char* path);  // path: caller's 1025-byte buffer
int read_vok_config(void);
// Forgets the loaded settings, so the next query reads the settings file again.
void unload_vok_config(void);

// Settings.
int set_default_target(char* target_id);
char* get_default_target(void);
int get_print_level(void);
int reset_default_target(void);
int is_default_target(char* target_id);
int does_default_target_exist(void);

// Fresh copies the caller frees.
char* get_string_part(char* src, char* delimiter, int index);
char* get_rootstrap_id_from_target_id(char* target_id);
char* get_toolchain_id_from_target_id(char* target_id);
char* dirname(char* name);  // NULL when the name has no separator

// Ids of the running action, read by tag_checker.
void set_target_id(char* id);
void set_rootstrap_id(char* id);
void set_toolchain_id(char* id);
void free_target_id(void);
void free_rootstrap_id(void);
void free_toolchain_id(void);

// Fresh copy of tag with #{NAME} references expanded; NULL for NULL.
char* tag_checker(char* tag);

#endif
