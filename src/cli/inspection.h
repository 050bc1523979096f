// Project inspection: the project and SDK folders, the manifest's values and
// the build-data text.
#ifndef CLI_INSPECTION_H
#define CLI_INSPECTION_H

#include <stdio.h>

// Absolute folders as fresh copies: the parent of pwd, and the SDK
// installation root (two levels above the installation folder). The working
// directory is pwd again afterwards.
char* get_project_path(char* pwd);
char* get_sdk_path(char* pwd);

// Manifest and unit-test file values: fresh copies the caller frees (an
// empty text when the manifest names none), or NULL after an "Error:" or
// "Info:" line.
char* get_unittest_proj_path(char* proj_path);
char* get_project_version(char* proj_path);
char* get_project_name(char* proj_path);
char* get_appid(char* proj_path, char* ref_proj_path);

// What the last get_appid found.
typedef enum {
    APPID_READ,
    APPID_NO_PROJECT,
    APPID_NO_MANIFEST,
    APPID_UNREADABLE,   // the manifest is not XML (its "Error:" line is printed)
    APPID_NOT_DECLARED  // no ui-application or service-application with an appid
} appid_reading;
appid_reading get_appid_reading(void);

// The files that make a folder a project (a manifest, a makefile of one of
// make's three names, a CMakeLists.txt), NULL-terminated.
extern const char* const project_files[];
// 1 when folder holds one of project_files.
int holds_project_file(const char* folder);
// 1 when folder is the root of its file system.
int is_file_system_root(const char* folder);
// 1 when proj_path holds a project file and is no file system root.
int is_project_folder(const char* proj_path);

// Reads "KEY:value" build data from fin into the four fields (at least 1024
// bytes each) that are still empty.
void init_build_data(FILE* fin, char* ver, char* arch, char* tool_field, char* type);

#endif
