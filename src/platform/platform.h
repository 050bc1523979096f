// The platform layer: every operating-system service the system uses, behind
// one small interface. platform_posix.cpp and platform_win32.cpp each define
// all of it; nothing else includes an OS header or tests an OS macro.
// Ownership: results go into buffers or containers of the caller; a pipe is
// released by plat_pipe_close.
#ifndef PLATFORM_H
#define PLATFORM_H

#include <stddef.h>
#include <stdio.h>
#include <functional>
#include <string>
#include <vector>

// Path separator of the OS: '\\' on Windows, '/' on POSIX.
extern const char PLAT_SEP;
extern const char PLAT_SEP_STR[];
// What the OS adds to a program path without one when it starts it: ".exe"
// on Windows, "" on POSIX.
extern const char PLAT_PROGRAM_SUFFIX[];

// Paths, names, words and values are UTF-8 text everywhere; on Windows this
// layer speaks UTF-16 with the OS (its wide calls) and nothing else does.

// Call first in main: the arguments become the UTF-8 words of the command
// line (on Windows read in UTF-16 and split as plat_split_command_line does;
// unchanged on POSIX), and a Windows console that standard output or
// standard error writes to shows our UTF-8 output as such. Its own output
// code page comes back while the programs we start run, and however the
// process ends: exit, a console event, a crash.
void plat_init_main(int* argc, char*** argv);

// Absolute, real path of the running executable. Returns 0, or -1 on failure.
int plat_executable_path(char* buf, size_t size);

// 0 when the path exists; *is_dir (when not NULL) tells whether it is a folder.
int plat_stat(const char* path, int* is_dir);
// Creates one folder level. 0 on success, -1 on failure.
int plat_mkdir(const char* path);
// The same for a folder that only its owner may write to, whatever the
// umask (rwxr-xr-x on POSIX).
int plat_mkdir_private(const char* path);
// Working directory. Both return 0 on success, -1 on failure.
int plat_getcwd(char* buf, size_t size);
int plat_chdir(const char* path);
// Names of the entries of a folder ("." and ".." left out), in the order the
// OS gives them. Returns 0, or -1 when the folder cannot be listed.
int plat_list_dir(const char* path, std::vector<std::string>* names);
// Opens a regular file for reading as text, never waiting: a FIFO, a device
// or a folder is refused, and so is a file larger than max_size bytes. NULL
// with *why (when not NULL) telling the reason.
FILE* plat_open_for_reading(const char* path, std::string* why, size_t max_size = (size_t)-1);
// The value of an environment variable into *value: 0, or -1 when unset.
int plat_getenv(const char* name, std::string* value);

// Sets an environment variable for this process and the programs it starts
// (an empty value stays set, empty). 0, or -1 on failure.
int plat_setenv(const char* name, const char* value);
// Removes an environment variable from this process and the programs it
// starts. 0, or -1 on failure.
int plat_unsetenv(const char* name);
// Whether a program can be started by that name, searched as plat_run
// searches it when the name holds no separator. 0 with its path in *path
// (when not NULL); -1 when there is none, with *why (when not NULL) naming
// the first place that holds something else by that name ("<path> is a
// folder", "<path> is not executable"), or empty when nothing has the name.
// On Windows a bare name is looked for in the full folders of PATH alone
// (".exe" added when it has no extension), never in the working folder or
// beside the running program.
int plat_find_program(const char* name, std::string* path, std::string* why = nullptr);

// The command processor that batch files run under, by the path it is
// started with: "<system folder>\\cmd.exe" on Windows (never one found in
// the working folder), "cmd.exe" on POSIX, where there is none.
std::string plat_command_processor(void);
// True for a path that names a batch file, which only the command processor
// runs: ".bat" or ".cmd" at its end, of any case, on Windows; never on POSIX.
int plat_is_batch_file(const char* path);

// Kinds of file system entries, as far as loading descriptors cares.
enum { PLAT_KIND_UNKNOWN = 0, PLAT_KIND_FILE = 1, PLAT_KIND_DIR = 2, PLAT_KIND_OTHER = 3 };

// One entry of a folder listing with the kind the listing itself tells
// (PLAT_KIND_UNKNOWN for symbolic links and where the listing does not say),
// so that most entries need no further question to the OS.
struct plat_dir_entry {
    std::string name;
    int kind;
};

// What tells one version of a file from another: size, modification time and
// status-change time in nanoseconds since 1970, the file's number on its
// volume and the volume's. The change time is the one no user can set back:
// any write, chmod, rename or new file made in its place moves it on. On
// Windows the change time is the file's ChangeTime (0 where the file system
// keeps none), the numbers its file index and its volume's serial number.
struct plat_file_id {
    unsigned long long size;
    long long mtime_ns;
    long long ctime_ns;
    unsigned long long inode;
    unsigned long long device;
};

// An open folder whose entries are listed, asked about and read relative to
// it, so that a folder of thousands of files costs no path walk per file.
struct plat_dir;
enum { PLAT_DIR_MISSING = 1 };
// 0 with *dir; PLAT_DIR_MISSING when the folder does not exist; -1 when it
// exists but cannot be opened.
int plat_dir_open(const char* path, plat_dir** dir);
void plat_dir_close(plat_dir* dir);
// The entries ("." and ".." left out), in the order the OS gives them. 0, or -1.
int plat_dir_entries(plat_dir* dir, std::vector<plat_dir_entry>* entries);
// One status query of an entry, following symbolic links: 0 with *kind
// (PLAT_KIND_FILE, _DIR or _OTHER) and *id; -1 when it cannot be asked.
int plat_dir_file_status(plat_dir* dir, const char* name, int* kind, plat_file_id* id);
// The same for many names at once, each answer in the place of its name:
// for a large folder the queries are spread over a few threads (the OS
// answers them side by side), so the wall time of thousands is a fraction.
struct plat_file_status {
    int result;  // plat_dir_file_status's
    int kind;
    plat_file_id id;
};
void plat_dir_files_status(plat_dir* dir, const std::vector<std::string>& names,
                           std::vector<plat_file_status>* out);
// What the readers below give besides 0 and -1.
enum { PLAT_READ_NONE = 1, PLAT_READ_UNTRUSTED = 2, PLAT_READ_TOO_LARGE = 3 };
// Reads a whole regular file into *content, and its id from the open file
// (id may be NULL). 0; PLAT_READ_NONE when it is not a regular file (nothing
// read: a FIFO or device is never waited on); PLAT_READ_TOO_LARGE when it
// holds more than max_size bytes (nothing kept: its size is asked first, and
// a file that grows past it is not read further); -1 when it cannot be
// opened or read.
int plat_dir_read_file(plat_dir* dir, const char* name, std::string* content, plat_file_id* id,
                       size_t max_size = (size_t)-1);
// The same for a path.
int plat_read_regular_file(const char* path, std::string* content, plat_file_id* id,
                           size_t max_size = (size_t)-1);

// Whether what this user creates in a folder is safe from other users: the
// folder is owned by this user or by root and no one else may write to it,
// or it is sticky (only a file's owner may replace or remove it) and owned
// by this user or by root. 1, or 0 with the reason in *why (when not NULL).
// On Windows 1 for any folder: who may write there is the folder's access
// list, which this does not read.
int plat_is_private_dir(const char* path, std::string* why);

// Reads a whole file only when it holds what this user or root put there:
// it is opened relative to its folder, which must pass plat_is_private_dir;
// a symbolic link at path is not followed; the open file (its status, not
// its name's) must be a regular file owned by this user or by root that no
// one else may write to. 0 with the content and the open file's id (id may
// be NULL); 1 when there is no regular file
// to read (none, a link, a FIFO or device: nothing that would wait is read);
// 2 when the file or its folder could be another user's doing (*why tells);
// 3 when it is larger than bound() (asked once the file's status passed,
// before anything is read); -1 when it cannot be opened or read. On Windows
// the folder and the owner are not checked, as above.
int plat_read_trusted_file(const char* path, const std::function<unsigned long long()>& bound,
                           std::string* content, plat_file_id* id, std::string* why);

// True for a full path: "/..." on POSIX; on Windows a drive letter, ':' and
// a separator, a UNC path (\\server\share\..., either separator) or one of
// the \\?\ and \\.\ forms. A drive-relative path ("C:foo", "C:") is no full
// path: it names a place below that drive's current folder.
int plat_is_full_path(const char* path);
// On Windows, a drive-relative path ("C:foo", "C:") made full against that
// drive's current folder (GetFullPathNameW): 1 with *full set, or 0 for any
// other path (or when Windows cannot say). Always 0 on POSIX.
int plat_resolve_drive_relative(const char* path, std::string* full);
// Length of the path's root: the part that names no folder to create and
// that ".." never leaves. POSIX: 1 for a leading "/", else 0. Windows: 3 for
// C:\ and 2 for C:; \\server\share\ through its separator (the whole text when
// it names no share yet); the \\?\ and \\.\ forms with the drive or share
// after them; 1 for a leading separator alone (the current drive's root);
// else 0.
size_t plat_root_length(const char* path);
// True for a bare drive ("C:", exactly two characters, the second ':'), which
// counts as existing without asking the OS. Always 0 on POSIX.
int plat_is_bare_drive(const char* path);
// True when the file name is one of Windows' device names (CON, PRN, AUX,
// NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$) in any case, with or without an
// extension: there such a name opens the device in every folder. The same
// answer on every system; plat_names_device says whether it matters here.
int plat_is_device_name(const char* name);
// plat_is_device_name on Windows, where such a file is the device; 0 on POSIX.
int plat_names_device(const char* name);

// From now on what the process writes to standard output goes to standard
// error; returns a stream on the standard output it had (for the one
// document a script reads there), or NULL when that cannot be done.
FILE* plat_divert_stdout(void);

// Runs a command line and waits, with no shell or command processor between
// us and the program. Returns the exit status, 128+N when signal N ended it,
// or -1 (after one line on standard error) when it could not be started.
// Standard streams are inherited; stdout and stderr are flushed first so our
// own output stays in order with the program's. On POSIX, SIGINT, SIGTERM
// and SIGHUP that reach us while the program runs (and that we do not
// ignore) are passed on to it, unless the terminal sent them to both; once
// it has ended, such a signal has its usual effect on us (ending the process
// with that signal, after removing the files of plat_remove_at_exit). On
// Windows, Ctrl+C and Ctrl+Break while the program runs reach it too, as it
// shares our console; we wait for it to end, then remove those files and
// end with STATUS_CONTROL_C_EXIT, as the event ends a console program.
int plat_run(const char* cmdline);
// plat_run for the words of a command (the program first): on POSIX they are
// the program's arguments as they stand, on Windows the line
// plat_command_line makes of them.
int plat_run_words(const std::vector<std::string>& words);
// plat_run as the last thing the process does. On POSIX, when no file waits
// for removal at exit, the process becomes the program (streams flushed
// first, the program found as plat_run finds it): one process and one wait
// fewer, and whoever waits for us gets the program's own status. Returns
// only when it did not do so: -1 (after one line on standard error) when the
// program could not be started, or, when it ran it as plat_run, its status.
int plat_run_last(const char* cmdline);

// Deletes a file through the OS, a read-only one too. 0 when the file is
// gone, also when there was none; -1 when it stays (a folder stays: it is no
// file), with the OS's reason in *why when why is not NULL.
int plat_remove_file(const char* path, std::string* why);
// Deletes a folder and everything in it through the OS, with the results of
// plat_remove_file; a path that is no folder stays (-1). A link, inside or
// the path itself, is removed and never followed.
int plat_remove_tree(const char* path, std::string* why);
// The delete commands a user would type for the same, with one "%s" for the
// path inside double quotes, for the trace: "del \"%s\" /f/q" and
// "rmdir \"%s\" /s/q" on Windows, "rm -f \"%s\"" and "rm -rf \"%s\"" on POSIX.
extern const char PLAT_REMOVE_FILE_FMT[];
extern const char PLAT_REMOVE_DIR_FMT[];

// The user's local application-data folder, into buf. Returns 0, or -1 when
// it cannot be found (the caller then uses its fixed fallback). On POSIX:
// $XDG_DATA_HOME when set and absolute, else $HOME/.local/share (HOME set and
// not empty). On Windows: the REG_SZ value "Local AppData" of the current
// user's key Software\Microsoft\Windows\CurrentVersion\Explorer\Shell
// Folders (trimmed), read from the registry itself; without it the known
// folder LocalAppData (SHGetKnownFolderPath), then %LOCALAPPDATA% when full. *note (when given) is
// set to what the search passed over (a relative XDG_DATA_HOME, which the
// XDG rules ignore) and, on failure, to where the folder comes from and why
// there is none; empty when there is nothing to say.
int plat_local_appdata_dir(char* buf, size_t size, std::string* note = nullptr);
#ifdef _WIN32
// The known folder LocalAppData alone, as Windows says it (not verified to
// exist): 0, or -1 with *dir empty.
int plat_known_local_appdata(std::string* dir);
#endif
// 1 when this process may create and delete files in the folder, else 0 (also
// when it does not exist). POSIX asks access(); on Windows only a try tells
// what the folder's access rules allow, so a file is created and dropped.
int plat_is_writable_dir(const char* path);
// Fixed fallback for the SDK data folder when no other is known
// ("C:\\zavri-sdk-data" on Windows, "/tmp/zavri-sdk-data" on POSIX).
extern const char PLAT_FALLBACK_SDK_DATA_DIR[];

// The MSYS root that shell-script steps run under, into buf: on Windows
// "%s/../mingw/msys/1.0" with install_dir; "" on POSIX, where the system's
// own interpreters run the scripts. 0, or -1 when it does not fit.
int plat_msys_base_dir(const char* install_dir, char* buf, size_t size);

// Runs cmd with its standard output in a pipe (no shell or command processor;
// on POSIX the words split as plat_split_command_line does); lines are read
// with plat_pipe_read_line, CR LF line ends as LF on Windows. NULL, with
// nothing printed, when it cannot be started.
struct plat_pipe;
plat_pipe* plat_pipe_open(const char* cmd);
// Reads one line (line end included, at most size-1 chars). 0, or -1 at end.
int plat_pipe_read_line(plat_pipe* p, char* buf, size_t size);
// Closes the pipe and waits for the command; returns its status as plat_run
// does. Output not read is discarded.
int plat_pipe_close(plat_pipe* p);

// Copies src whole into buf. 0, or -1 (nothing copied) when it does not fit.
int plat_copy_bounded(char* buf, size_t size, const char* src);

// Time of day in seconds and microseconds.
void plat_time_of_day(long* sec, long* usec);

// The id of the running process.
int plat_process_id(void);
// The id of the process that started this one and the real path of its
// program, read while it still waits for us. 0; -1 when the OS does not tell
// (always on Windows, where a parent's id may already name another process).
int plat_parent_process(int* pid, std::string* program);

// 1 while a process of that id runs (also one of another user's), else 0.
int plat_process_exists(int pid);

// Removes from the folder dir the temporary files that processes killed
// before they could remove them left behind: entries named
// <prefix><process id>-<anything><suffix> (our temporary names carry the
// id), whose process is gone and that were last written more than
// min_age_s seconds ago. Returns how many went.
int plat_remove_stale_temp_files(const char* dir, const std::string& prefix, const std::string& suffix,
                                 int min_age_s);
// The same for the temporary files plat_replace_file makes beside path.
int plat_remove_stale_replacements(const char* path, int min_age_s);
// How old a temporary file of ours must be before it counts as left behind.
enum { PLAT_STALE_TEMP_AGE_S = 60 };

// How plat_replace_file writes.
enum {
    // The file must not exist yet: it is created exclusively, for this
    // process alone (owner only), and written in place.
    PLAT_WRITE_NEW = 1,
    // Text: on Windows each "\n" is stored as "\r\n".
    PLAT_WRITE_TEXT = 2,
    // Content that can be made again and checks itself (a cache with its own
    // checksum): not flushed to disk first. Readers still see the old file or
    // the new one; after a crash it may be cut, which its checksum shows.
    PLAT_WRITE_NO_SYNC = 4,
    // Only the owner may write the new file (rw-r--r-- on POSIX), whatever
    // the umask or the old file's permissions.
    PLAT_WRITE_OWNER_ONLY = 8,
};

// Makes data (len bytes) the whole content of the file at path. The data goes
// into a new, exclusively created temporary file in the same folder, every
// write checked, flushed to disk, and that file is renamed over path: at any
// moment path holds its old or its new content, never a part. Once it is in
// place, the temporary files of earlier writers of path that were killed
// meanwhile go (plat_remove_stale_replacements). A symbolic
// link at path is replaced, never written through (the file it names stays
// as it was); one that leads nowhere is refused, as is anything at path but
// a regular file. The new file keeps the old one's permissions. On
// any failure path keeps its old content (or stays absent), the temporary
// file is removed, and *why (when not NULL) gets the reason. Returns 0; -1
// with PLAT_WRITE_NEW when path exists; -2 on any other failure.
int plat_replace_file(const char* path, const char* data, size_t len, int flags, std::string* why);

// An exclusive lock on the lock file at path (created when missing and
// left in place), for read-modify-write cycles across processes. Waits at
// most timeout_ms while another process holds it; NULL on failure, with *why
// (when not NULL) telling the reason ("timed out after N s" for the wait).
// The OS releases it when the process ends, however it ends.
struct plat_lock;
plat_lock* plat_lock_file(const char* path, int timeout_ms, std::string* why);
void plat_unlock_file(plat_lock* lock);
// A wait in words: "10 s", or "250 ms" below a whole second.
std::string plat_wait_text(int ms);
// A size in words: "16 MiB" for whole mebibytes, else "1000 bytes".
std::string plat_size_text(unsigned long long bytes);
// Paced retries of a try that may find its object busy: start with the
// whole wait allowed, then call plat_backoff_wait after each busy try. It
// pauses (1 ms, doubling up to 32 ms) and gives 1, or gives 0 without
// pausing once the time is up.
struct plat_backoff {
    long long deadline_us;
    int pause_ms;
};
void plat_backoff_start(plat_backoff* b, int timeout_ms);
int plat_backoff_wait(plat_backoff* b);

// Files removed however the process ends: at exit (exit, the end of main),
// and on SIGINT, SIGTERM and SIGHUP on POSIX (unless ignored when the first
// file is registered) or a console control event on Windows, after which the
// signal or event has its usual effect (once the running program has ended:
// see plat_run). For short-lived files such as script files; up to 16 at a
// time. 0, or -1 when the file cannot be registered.
int plat_remove_at_exit(const char* path);
// Forgets a file registered above (the caller removed it itself).
void plat_keep_at_exit(const char* path);
#ifdef _WIN32
// Hands a console control event (CTRL_C_EVENT, CTRL_CLOSE_EVENT...) to the
// layer's console handler as Windows would, on the calling thread: 1 when
// the handler takes it (a program of ours runs: the process ends once it
// has), 0 when it goes on to end the process, the files above removed first.
int plat_console_event(unsigned long event);
#endif

#endif
