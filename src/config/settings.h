// Settings of the installation (vok.cfg): the default target and the print
// level, loaded at the first query; and the two ids a target id joins.
// Ownership: the settings are module storage (get_default_target's buffer is
// never freed); the id-part queries hand out fresh copies the caller frees.
#ifndef CONFIG_SETTINGS_H
#define CONFIG_SETTINGS_H

#include "config/layout.h"

typedef struct {
    char default_target[VOK_VALUE_SIZE];
    int print_level;
} VOK_CFG;

// Finds the installation folder and creates the settings file when missing.
void initialize_vok_configuration(void);

int read_vok_config(void);
// Forgets the loaded settings, so the next query reads the settings file again.
void unload_vok_config(void);

// Rewrites of the settings file run under its lock and read it anew inside,
// so that keys another process wrote meanwhile are kept.
int set_default_target(const char* target_id);
// A target's removal racing its selection (vok remove X and vok select X at
// once) must not leave the default naming a removed target: both take the
// settings lock around the whole step. set_default_target_checked stores the
// default only when still_there(target_id) says, under the lock, that the
// target still exists (-1, nothing stored, when not);
// remove_and_unset_default_target runs remove(target_id, why) under it and,
// when that gives 0, clears a default naming the target; remove's result.
int set_default_target_checked(const char* target_id, int (*still_there)(const char* target_id));
int remove_and_unset_default_target(const char* target_id, int (*remove)(const char*, std::string*),
                                    std::string* why);
char* get_default_target(void);  // module buffer
int get_print_level(void);
int reset_default_target(void);
int is_default_target(const char* target_id);
int does_default_target_exist(void);

// Fresh copies the caller frees.
char* get_string_part(const char* src, const char* delimiter, int index);
char* get_rootstrap_id_from_target_id(const char* target_id);
char* get_toolchain_id_from_target_id(const char* target_id);

#endif
