// Installation layout: the installation folder found from the running
// executable, the folders and files below it, and the SDK folders above it.
// Ownership: the installation folder and the folder queries are module
// buffers, valid until the same query runs again and never freed (the
// installation folder and the user state folder are chosen once by
// set_install_base_dir, so the folders formatted from them stay the same);
// vok_dirname hands out a fresh copy.
#ifndef CONFIG_LAYOUT_H
#define CONFIG_LAYOUT_H

#include <string>

#define VOK_PATH_SIZE 1025
#define VOK_VALUE_SIZE 513
#define VOK_CMD_SIZE 2049
// The largest descriptor, project manifest, settings file or sdk.info read:
// a larger one is refused before it is read, with a message naming it and
// this bound.
#define VOK_FILE_READ_MAX ((size_t)16 << 20)

extern char vok_install_base_dir[VOK_PATH_SIZE];

void set_install_base_dir(const char* absolute_path);
char* get_install_dir(void);

// Folder queries: module buffers rewritten on every call; never freed.
char* get_msys_base_dir(void);
char* get_target_base_dir(void);
char* get_toolchain_base_dir(void);
char* get_rootstrap_base_dir(void);
char* get_plugin_base_dir(void);
char* get_tmp_dir(void);  // also creates the folder
char* get_tmp_dir_name(void);  // the same folder, not created
// A new script file name in the temporary folder: "<pid>-<counter>-<random>",
// with ".bat" for the program "bat" (any case); no two calls of a process
// give the same name.
char* get_script_file(const char* program);
char* get_vok_config_path(void);
// A tool's path: src_path when full, else below the toolchains folder.
// full_path: 1025 bytes; empty when the path would not fit.
void get_tool_full_path(char* full_path, const char* src_path);
char* get_default_sdk_installed_path(void);
char* get_default_sdk_data_path(void);

// Per-user state of a shared installation. When the installation folder
// cannot be written (an SDK installed by root, or under Program Files), the
// settings file, new target descriptors and script files go to the user's
// own folder "<local application data>/zavri-sdk-data/vok/<installation
// folder without its root or drive colon>", which mirrors the installation's
// layout; the registry loads its plugins folder after the installation's.
// The choice is made by set_install_base_dir. Empty text when the
// installation is writable, or when the user's application-data folder is
// unknown (then everything stays in the installation).
char* get_user_state_dir(void);
// 1 when the installation is not the user's to write (then its folders hold
// none of the user's state unless get_user_state_dir is empty), else 0.
int is_installation_shared(void);
// What that choice has to say: what it passed over (a relative
// XDG_DATA_HOME) or, when it found no user state folder for an installation
// this user cannot write, why there is none (then is_user_state_missing
// gives 1). Empty text when there is nothing to say.
std::string get_user_state_note(void);
int is_user_state_missing(void);
// For the end of a message about a file of the installation that could not
// be written: "; this user cannot write the installation and has no folder
// of its own: <why>" when is_user_state_missing, else empty text. Otherwise
// nothing tells the user why the installation's own folder was tried.
std::string user_state_hint(void);
// "<user state folder>/plugins", or NULL when there is no user state folder.
char* get_user_plugin_dir(void);
// Where this process writes new target descriptors: the user's plugins
// folder (created when missing) or, without one, the installation's.
char* get_target_write_dir(void);

// Locks of the read-modify-write cycles across processes: the settings
// file's ("<settings file>.lock", around every rewrite of vok.cfg) and the
// target folder's ("<target write folder>.lock", around target creation).
// Each waits VOK_LOCK_WAIT_MS at most; NULL on failure, with *why naming the
// lock file and the reason. Released with plat_unlock_file, or by the
// process's end.
#define VOK_LOCK_WAIT_MS 10000
struct plat_lock;
plat_lock* lock_settings_file(std::string* why);
plat_lock* lock_installation(std::string* why);

// Module internals, exposed for the tests.
// The wait of the locks above, in milliseconds.
void set_lock_wait_ms(int ms);
void set_install_base_dir_from_execute_path(void);
char* execute_filter_output(const char* cmd, const char* filter);  // module buffer or NULL
void get_old_sdk_data_path(char* path);  // path: caller's 1025-byte buffer

// Fresh copy the caller frees: name up to its last separator; NULL when the
// name has no separator.
char* vok_dirname(const char* name);

#endif
