// The platform layer: every operating-system service the system uses, behind
// one small interface. platform_posix.cpp and platform_win32.cpp each define
// all of it; nothing else includes an OS header or tests an OS macro.
#ifndef PLATFORM_H
#define PLATFORM_H

#include <stddef.h>
#include <string>
#include <vector>

// Path separator of the OS: '\\' on Windows, '/' on POSIX.
extern const char PLAT_SEP;
extern const char PLAT_SEP_STR[];

// Absolute, real path of the running executable. Returns 0, or -1 on failure.
int plat_executable_path(char* buf, size_t size);

// 0 when the path exists; *is_dir (when not NULL) tells whether it is a folder.
int plat_stat(const char* path, int* is_dir);
// Creates one folder level. 0 on success, -1 on failure.
int plat_mkdir(const char* path);
// Working directory. Both return 0 on success, -1 on failure.
int plat_getcwd(char* buf, size_t size);
int plat_chdir(const char* path);
// Names of the entries of a folder ("." and ".." left out), in the order the
// OS gives them. Returns 0, or -1 when the folder cannot be listed.
int plat_list_dir(const char* path, std::vector<std::string>* names);

// True for a full path: "/..." on POSIX, drive letter and ':' on Windows.
int plat_is_full_path(const char* path);

// Splits a command line into words by the Windows C runtime's rules.
void plat_split_command_line(const char* cmdline, std::vector<std::string>* words);

// Runs a command line and waits, with no shell or command processor between
// us and the program. Returns the exit status, 128+N when signal N ended it,
// or -1 (after one line on standard error) when it could not be started.
int plat_run(const char* cmdline);

// Delete commands for remove_file/remove_directory, with one "%s" for the
// quoted path, and the runner for them (through cmd.exe /C on Windows).
extern const char PLAT_REMOVE_FILE_FMT[];
extern const char PLAT_REMOVE_DIR_FMT[];
int plat_run_delete_command(const char* cmd);

// The user's local application-data folder, into buf. Returns 0, or -1 when
// it cannot be found (the caller then uses its fixed fallback).
int plat_local_appdata_dir(char* buf, size_t size);
// Fixed fallback for the SDK data folder when no other is known.
extern const char PLAT_FALLBACK_SDK_DATA_DIR[];

// The MSYS root that shell-script steps run under; "" on POSIX.
int plat_msys_base_dir(const char* install_dir, char* buf, size_t size);

// Runs cmd with its standard output in a pipe (no shell on POSIX); lines are
// read with plat_pipe_read_line. NULL when it cannot be started.
struct plat_pipe;
plat_pipe* plat_pipe_open(const char* cmd);
// Reads one line (line end included, at most size-1 chars). 0, or -1 at end.
int plat_pipe_read_line(plat_pipe* p, char* buf, size_t size);
// Closes the pipe and waits for the command; returns its status.
int plat_pipe_close(plat_pipe* p);

// Time of day in seconds and microseconds.
void plat_time_of_day(long* sec, long* usec);

// Creates a new file exclusively (fails when it exists). 0, -1 when it
// exists, -2 on any other failure. Used for script files.
int plat_create_file_exclusive(const char* path, const char* content, size_t len);

#endif
