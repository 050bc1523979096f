// POSIX half of the platform layer.
#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/command_words.h"

extern char** environ;

const char PLAT_SEP = '/';
const char PLAT_PROGRAM_SUFFIX[] = "";
const char PLAT_SEP_STR[] = "/";
const char PLAT_REMOVE_FILE_FMT[] = "rm -f \"%s\"";
const char PLAT_REMOVE_DIR_FMT[] = "rm -rf \"%s\"";
const char PLAT_FALLBACK_SDK_DATA_DIR[] = "/tmp/zavri-sdk-data";

void plat_init_main(int*, char***) {}

int plat_executable_path(char* buf, size_t size) {
    char real[PATH_MAX];
    // The kernel's answer is the program file's own path, links resolved;
    // resolving it again would ask about every folder on the way. A program
    // file deleted since it started is left to realpath, which fails for it.
    static const char deleted[] = " (deleted)";
    ssize_t n = readlink("/proc/self/exe", real, sizeof real - 1);
    if (n > 0 && real[0] == '/') {
        real[n] = '\0';
        size_t len = static_cast<size_t>(n);
        if (len < sizeof deleted || strcmp(real + len - (sizeof deleted - 1), deleted) != 0)
            return plat_copy_bounded(buf, size, real);
    }
    if (!realpath("/proc/self/exe", real)) return -1;
    return plat_copy_bounded(buf, size, real);
}

int plat_stat(const char* path, int* is_dir) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return -1;
    if (is_dir) *is_dir = S_ISDIR(st.st_mode) ? 1 : 0;
    return 0;
}

int plat_mkdir(const char* path) { return mkdir(path, 0777) == 0 ? 0 : -1; }

int plat_mkdir_private(const char* path) {
    if (mkdir(path, 0755) != 0) return -1;
    chmod(path, 0755);  // a folder that inherits default access rules may have got more
    return 0;
}

int plat_getcwd(char* buf, size_t size) { return getcwd(buf, size) ? 0 : -1; }

int plat_chdir(const char* path) { return chdir(path) == 0 ? 0 : -1; }

int plat_list_dir(const char* path, std::vector<std::string>* names) {
    DIR* d = opendir(path);
    if (!d) return -1;
    names->clear();
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        names->push_back(e->d_name);
    }
    closedir(d);
    return 0;
}

FILE* plat_open_for_reading(const char* path, std::string* why, size_t max_size) {
    // Without O_NONBLOCK opening a FIFO waits for a writer, possibly for ever.
    int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) {
        if (why) *why = path ? strerror(errno) : "no file name";
        return NULL;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why) *why = "not a regular file";
        close(fd);
        return NULL;
    }
    if ((unsigned long long)st.st_size > max_size) {
        if (why) *why = "larger than " + plat_size_text(max_size);
        close(fd);
        return NULL;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "r");
    if (!f) {
        if (why) *why = strerror(errno);
        close(fd);
    }
    return f;
}

int plat_getenv(const char* name, std::string* value) {
    const char* v = name ? getenv(name) : NULL;
    if (!v) return -1;
    *value = v;
    return 0;
}


int plat_setenv(const char* name, const char* value) {
    return name && *name && value && setenv(name, value, 1) == 0 ? 0 : -1;
}

int plat_unsetenv(const char* name) { return name && *name && unsetenv(name) == 0 ? 0 : -1; }

static bool is_program_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Calls visit with each place a program of that name is looked for, as
// posix_spawnp looks: the name itself when it has a slash, else each folder
// of PATH (an empty entry is the working folder), until visit returns true.
template <typename Visit>
static void each_program_place(const std::string& name, Visit visit) {
    if (name.find('/') != std::string::npos) {
        visit(name);
        return;
    }
    const char* env = getenv("PATH");
    std::string dirs = env ? env : "/bin:/usr/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        if (visit((dir.empty() ? std::string(".") : dir) + "/" + name)) return;
        at = end + 1;
    }
}

int plat_find_program(const char* name, std::string* path, std::string* why) {
    if (why) why->clear();
    if (!name || !*name) return -1;
    std::string found;
    each_program_place(name, [&](const std::string& place) {
        if (!is_program_file(place)) {
            struct stat st;
            if (why && why->empty() && stat(place.c_str(), &st) == 0)
                *why = place + (S_ISDIR(st.st_mode) ? " is a folder" : " is not executable");
            return false;
        }
        found = place;
        return true;
    });
    if (found.empty()) return -1;
    if (why) why->clear();
    if (path) *path = found;
    return 0;
}

std::string plat_command_processor(void) { return "cmd.exe"; }

int plat_is_batch_file(const char*) { return 0; }

struct plat_dir {
    int fd;
};

int plat_dir_open(const char* path, plat_dir** dir) {
    *dir = NULL;
    if (!path) return -1;
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? PLAT_DIR_MISSING : -1;
    *dir = new plat_dir{fd};
    return 0;
}

void plat_dir_close(plat_dir* dir) {
    if (!dir) return;
    close(dir->fd);
    delete dir;
}

int plat_dir_entries(plat_dir* dir, std::vector<plat_dir_entry>* entries) {
    entries->clear();
    // The listing gets its own descriptor: closedir closes it, and the
    // folder's stays open for the queries relative to it.
    int fd = dir ? dup(dir->fd) : -1;
    DIR* d = fd >= 0 ? fdopendir(fd) : NULL;
    if (!d) {
        if (fd >= 0) close(fd);
        return -1;
    }
    rewinddir(d);
    int failed = 0;
    for (;;) {
        errno = 0;  // readdir's NULL means the end only when errno stays 0
        struct dirent* e = readdir(d);
        if (!e) {
            failed = errno != 0;
            break;
        }
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        int kind = PLAT_KIND_OTHER;
        switch (e->d_type) {
            case DT_REG: kind = PLAT_KIND_FILE; break;
            case DT_DIR: kind = PLAT_KIND_DIR; break;
            case DT_LNK:
            case DT_UNKNOWN: kind = PLAT_KIND_UNKNOWN; break;
            default: break;
        }
        entries->push_back({e->d_name, kind});
    }
    closedir(d);
    return failed ? -1 : 0;
}

static void fill_file_id(const struct stat& st, plat_file_id* id) {
    if (!id) return;
    id->size = (unsigned long long)st.st_size;
    id->mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    id->ctime_ns = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    id->inode = (unsigned long long)st.st_ino;
    id->device = (unsigned long long)st.st_dev;
}

int plat_dir_file_status(plat_dir* dir, const char* name, int* kind, plat_file_id* id) {
    struct stat st;
    if (!dir || !name || fstatat(dir->fd, name, &st, 0) != 0) return -1;
    if (kind) *kind = S_ISREG(st.st_mode) ? PLAT_KIND_FILE : S_ISDIR(st.st_mode) ? PLAT_KIND_DIR : PLAT_KIND_OTHER;
    fill_file_id(st, id);
    return 0;
}

// Reads the file open at fd (closed here), max_size bytes at most.
static int read_open_file(int fd, std::string* content, plat_file_id* id, size_t max_size) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return 1;
    }
    if ((unsigned long long)st.st_size > max_size) {
        close(fd);
        return PLAT_READ_TOO_LARGE;
    }
    fill_file_id(st, id);
    content->resize((size_t)st.st_size);
    size_t done = 0;
    for (;;) {
        if (done == content->size()) {  // grew meanwhile
            if (done > max_size) {
                close(fd);
                content->clear();
                return PLAT_READ_TOO_LARGE;
            }
            // One byte past the bound tells a file that grew past it.
            size_t room = max_size - done;
            content->resize(done + (room < 4096 ? room + 1 : 4096));
        }
        ssize_t n = read(fd, &(*content)[done], content->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            content->clear();
            return -1;
        }
        if (n == 0) break;
        done += (size_t)n;
    }
    content->resize(done);
    close(fd);
    return 0;
}

// Non-blocking, so that opening a FIFO that took a file's place returns at
// once; the status of the open file then tells what it is.
static const int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

int plat_dir_read_file(plat_dir* dir, const char* name, std::string* content, plat_file_id* id,
                       size_t max_size) {
    content->clear();
    if (!dir || !name) return -1;
    int fd = openat(dir->fd, name, READ_FLAGS);
    return fd < 0 ? -1 : read_open_file(fd, content, id, max_size);
}

int plat_read_regular_file(const char* path, std::string* content, plat_file_id* id, size_t max_size) {
    content->clear();
    if (!path) return -1;
    int fd = open(path, READ_FLAGS);
    return fd < 0 ? -1 : read_open_file(fd, content, id, max_size);
}

// Whose doing a file or folder may be: this user's or root's alone.
static bool owned_by_us(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

static bool private_dir_status(const struct stat& st, std::string* why) {
    const char* problem = NULL;
    if (!S_ISDIR(st.st_mode))
        problem = "not a folder";
    else if (!owned_by_us(st))
        problem = "a folder of another user";
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        problem = "a folder that other users can write to";
    if (problem && why) *why = problem;
    return !problem;
}

int plat_is_private_dir(const char* path, std::string* why) {
    struct stat st;
    if (!path || stat(path, &st) != 0) {
        if (why) *why = strerror(errno);
        return 0;
    }
    return private_dir_status(st, why) ? 1 : 0;
}

int plat_read_trusted_file(const char* path, const std::function<unsigned long long()>& bound,
                           std::string* content, plat_file_id* id, std::string* why) {
    content->clear();
    if (!path) return -1;
    const char* slash = strrchr(path, '/');
    std::string dir = !slash ? "." : slash == path ? "/" : std::string(path, (size_t)(slash - path));
    const char* name = slash ? slash + 1 : path;
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno == ENOENT || errno == ENOTDIR ? PLAT_READ_NONE : -1;
    struct stat st;
    if (fstat(dfd, &st) != 0) {
        close(dfd);
        return -1;
    }
    if (!private_dir_status(st, why)) {
        close(dfd);
        return PLAT_READ_UNTRUSTED;
    }
    int fd = openat(dfd, name, READ_FLAGS | O_NOFOLLOW);
    int err = errno;
    close(dfd);
    if (fd < 0) return err == ENOENT || err == ELOOP ? PLAT_READ_NONE : -1;
    int result = 0;
    if (fstat(fd, &st) != 0)
        result = -1;
    else if (!S_ISREG(st.st_mode))
        result = PLAT_READ_NONE;
    else if (!owned_by_us(st) || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        if (why) *why = owned_by_us(st) ? "a file that other users can write to" : "a file of another user";
        result = PLAT_READ_UNTRUSTED;
    }
    if (result != 0) {
        close(fd);
        return result;
    }
    unsigned long long most = bound();
    return read_open_file(fd, content, id, most < (size_t)-1 ? (size_t)most : (size_t)-1);
}

int plat_is_full_path(const char* path) { return path && path[0] == '/'; }

int plat_is_bare_drive(const char*) { return 0; }

int plat_names_device(const char*) { return 0; }

int plat_resolve_drive_relative(const char*, std::string*) { return 0; }

size_t plat_root_length(const char* path) { return path && path[0] == '/' ? 1 : 0; }

static int status_of(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

static int wait_for(pid_t pid) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status_of(wstatus);
}

// The argv of words (pointing into them); false when there is no program word.
static bool command_argv(std::vector<std::string>* words, std::vector<char*>* argv) {
    if (words->empty() || (*words)[0].empty()) return false;
    for (auto& w : *words) argv->push_back(&w[0]);
    argv->push_back(nullptr);
    return true;
}

// The words of cmdline and their argv, as command_argv gives them.
static bool command_argv(const char* cmdline, std::vector<std::string>* words, std::vector<char*>* argv) {
    plat_split_command_line(cmdline, words);
    return command_argv(words, argv);
}

// Spawns the words; 0 and *pid on success, else the errno value.
static int spawn_words(std::vector<std::string> words, posix_spawn_file_actions_t* actions, pid_t* pid,
                       std::string* program, const posix_spawnattr_t* attr = nullptr) {
    std::vector<char*> argv;
    bool ok = command_argv(&words, &argv);
    *program = words.empty() ? "" : words[0];
    if (!ok) return ENOENT;
    return posix_spawnp(pid, argv[0], actions, attr, argv.data(), environ);
}

// Spawns the words of cmdline, as spawn_words does.
static int spawn_words(const char* cmdline, posix_spawn_file_actions_t* actions, pid_t* pid,
                       std::string* program, const posix_spawnattr_t* attr = nullptr) {
    std::vector<std::string> words;
    plat_split_command_line(cmdline, &words);
    return spawn_words(words, actions, pid, program, attr);
}

// The one line said when program could not be started; -1.
static int not_started(const std::string& program, int err) {
    bool searched = program.find('/') == std::string::npos;
    fprintf(stderr, "%s: %s\n", program.c_str(), err == ENOENT && searched ? "command not found" : strerror(err));
    return -1;
}

namespace {

// The signals that ask a command to stop, passed on to the program it waits for.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];
volatile sig_atomic_t pass_to = 0;      // the program's process id while we wait for it
volatile sig_atomic_t stop_signal = 0;  // the last stop signal that came meanwhile

void pass_on(int sig, siginfo_t* info, void*) {
    stop_signal = sig;
    // One sent by the terminal reached the program too: it is in our process group.
    if (pass_to > 0 && info->si_code != SI_KERNEL) kill((pid_t)pass_to, sig);
}

// While a program runs: our stop signals go on to it (those not ignored,
// which it ignores as well), and their old actions wait in saved.
struct passing_on {
    struct sigaction saved[kStopSignalCount];
    bool taken[kStopSignalCount];
};

void start_passing_on(passing_on* p) {
    stop_signal = 0;
    for (int i = 0; i < kStopSignalCount; ++i) {
        p->taken[i] = false;
        if (sigaction(kStopSignals[i], nullptr, &p->saved[i]) != 0 || p->saved[i].sa_handler == SIG_IGN) continue;
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = pass_on;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        p->taken[i] = sigaction(kStopSignals[i], &sa, nullptr) == 0;
    }
}

// Gives the signals their old actions back; then a stop signal that came
// while the program ran has its usual effect on us (it ends the process,
// or runs the handler that was there), now that the program is gone.
void stop_passing_on(passing_on* p) {
    pass_to = 0;
    for (int i = 0; i < kStopSignalCount; ++i)
        if (p->taken[i]) sigaction(kStopSignals[i], &p->saved[i], nullptr);
    int sig = stop_signal;
    stop_signal = 0;
    if (!sig) return;
    fflush(stdout);
    fflush(stderr);
    raise(sig);
}

}  // namespace

FILE* plat_divert_stdout(void) {
    fflush(stdout);
    int kept = dup(STDOUT_FILENO);
    if (kept < 0) return NULL;
    FILE* out = fdopen(kept, "w");
    if (!out || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        if (out)
            fclose(out);
        else
            close(kept);
        return NULL;
    }
    return out;
}

int plat_run(const char* cmdline) {
    std::vector<std::string> words;
    plat_split_command_line(cmdline, &words);
    return plat_run_words(words);
}

int plat_run_words(const std::vector<std::string>& words) {
    fflush(stdout);
    fflush(stderr);
    // The stop signals are held back until the program's id is known; the
    // program starts with the signals held back as before.
    sigset_t stops, old_mask;
    sigemptyset(&stops);
    for (int sig : kStopSignals) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &old_mask);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &old_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    passing_on passing;
    start_passing_on(&passing);
    pid_t pid;
    std::string program;
    int err = spawn_words(words, nullptr, &pid, &program, &attr);
    posix_spawnattr_destroy(&attr);
    if (err == 0) pass_to = pid;
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    int status = err == 0 ? wait_for(pid) : not_started(program, err);
    stop_passing_on(&passing);
    return status;
}

// Sets *why to the text of errno value e (prefixed with the path when it is
// not the one the caller named) and returns -1.
static int remove_failed(int e, const std::string& path, const char* named, std::string* why) {
    if (why) *why = (path == named ? std::string() : path + ": ") + strerror(e);
    return -1;
}

// Deletes path, which lstat saw as st, with everything below it; goes on past
// a failure and reports the first.
static int remove_entry(const std::string& path, const struct stat& st, const char* named,
                        std::string* why) {
    if (!S_ISDIR(st.st_mode)) {
        if (unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
        return remove_failed(errno, path, named, why);
    }
    DIR* d = opendir(path.c_str());
    if (!d) return errno == ENOENT ? 0 : remove_failed(errno, path, named, why);
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
    int result = 0;
    for (const std::string& name : names) {
        std::string child = path + "/" + name;
        struct stat cst;
        if (lstat(child.c_str(), &cst) != 0) {
            if (errno != ENOENT && result == 0) result = remove_failed(errno, child, named, why);
            continue;
        }
        if (remove_entry(child, cst, named, result == 0 ? why : nullptr) != 0) result = -1;
    }
    if (rmdir(path.c_str()) != 0 && errno != ENOENT && result == 0)
        result = remove_failed(errno, path, named, why);
    return result;
}

int plat_remove_file(const char* path, std::string* why) {
    if (!path || !*path) return remove_failed(ENOENT, "", "", why);
    if (unlink(path) == 0 || errno == ENOENT) return 0;
    return remove_failed(errno, path, path, why);
}

int plat_remove_tree(const char* path, std::string* why) {
    if (!path || !*path) return remove_failed(ENOENT, "", "", why);
    // "link/" would name the folder a link points to, not the link.
    std::string dir = path;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir == "/") return remove_failed(EPERM, dir, path, why);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) return errno == ENOENT ? 0 : remove_failed(errno, dir, path, why);
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return remove_failed(ENOTDIR, dir, path, why);
    return remove_entry(dir, st, dir.c_str(), why);
}

int plat_local_appdata_dir(char* buf, size_t size, std::string* note) {
    std::string said;
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        if (note) note->clear();
        return plat_copy_bounded(buf, size, xdg);
    }
    if (xdg && *xdg) said = std::string("XDG_DATA_HOME (\"") + xdg + "\") is not an absolute path and is ignored";
    const char* home = getenv("HOME");
    if (!home || !*home) {
        if (note)
            *note = "the user's data folder comes from XDG_DATA_HOME or HOME" +
                    (said.empty() ? std::string(", and neither is set") : ": " + said + ", and HOME is not set");
        return -1;
    }
    if (note) *note = said;
    int n = snprintf(buf, size, "%s/.local/share", home);
    return (n < 0 || (size_t)n >= size) ? -1 : 0;
}

int plat_is_writable_dir(const char* path) {
    return path && *path && access(path, W_OK | X_OK) == 0 ? 1 : 0;
}

int plat_msys_base_dir(const char*, char* buf, size_t size) { return plat_copy_bounded(buf, size, ""); }

struct plat_pipe {
    FILE* f;
    pid_t pid;
};

plat_pipe* plat_pipe_open(const char* cmd) {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    fflush(stdout);
    fflush(stderr);
    pid_t pid;
    std::string program;
    int err = spawn_words(cmd, &actions, &pid, &program);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return nullptr;
    }
    FILE* f = fdopen(fds[0], "r");
    if (!f) {
        close(fds[0]);
        wait_for(pid);
        return nullptr;
    }
    plat_pipe* p = static_cast<plat_pipe*>(malloc(sizeof(plat_pipe)));
    if (!p) {
        fclose(f);
        wait_for(pid);
        return nullptr;
    }
    p->f = f;
    p->pid = pid;
    return p;
}

int plat_pipe_read_line(plat_pipe* p, char* buf, size_t size) {
    if (!p || size < 2 || size > INT_MAX) return -1;
    return fgets(buf, (int)size, p->f) ? 0 : -1;
}

int plat_pipe_close(plat_pipe* p) {
    if (!p) return -1;
    fclose(p->f);  // a writer still running gets SIGPIPE instead of blocking
    int status = wait_for(p->pid);
    free(p);
    return status;
}

int plat_process_id(void) { return (int)getpid(); }

int plat_parent_process(int* pid, std::string* program) {
    pid_t parent = getppid();
    char link[64];
    snprintf(link, sizeof link, "/proc/%ld/exe", (long)parent);
    char buf[4097];
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    // A parent that ended has left us to another process: nothing to tell then.
    if (n <= 0 || (size_t)n >= sizeof buf - 1 || getppid() != parent) return -1;
    buf[n] = '\0';
    *pid = (int)parent;
    *program = buf;
    return 0;
}

int plat_process_exists(int pid) { return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno == EPERM) ? 1 : 0; }

namespace {

std::string errno_text(int err) { return strerror(err); }

// Writes all of data to fd; 0, or the errno value of the failed write.
int write_all(int fd, const char* data, size_t len) {
    size_t done = 0;
    while (done < len) {
        ssize_t n = write(fd, data + done, len - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += (size_t)n;
    }
    return 0;
}

// Writes data into the open file fd, named path, and closes it; flushed to
// disk first when sync is set. 0, or the errno value; the file is removed
// on failure.
int fill_and_close(int fd, const char* path, const char* data, size_t len, bool sync) {
    int err = write_all(fd, data, len);
    if (!err && sync && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (err) unlink(path);
    return err;
}

// A free name beside dest for a temporary file: "<dest>.<pid>-<n>.tmp".
std::string temp_name(const std::string& dest) {
    static unsigned counter = 0;
    return dest + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Writes data into a new temporary file in dir, flushed to disk unless sync
// is false, with the permissions mode (-1: the defaults), and names it beside
// dest; its name goes to *tmp. 0, or the errno value, with nothing left behind. The file
// is made unnamed first where the system allows (O_TMPFILE), so that a
// process killed while writing leaves nothing; it gets its name only when
// complete.
int synced_copy(const std::string& dest, const std::string& dir, int mode, const char* data, size_t len,
                bool sync, std::string* tmp) {
#ifdef O_TMPFILE
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        int err = mode >= 0 && fchmod(fd, (mode_t)mode) != 0 ? errno : write_all(fd, data, len);
        if (!err && sync && fsync(fd) != 0) err = errno;
        if (err) {
            close(fd);
            return err;
        }
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            *tmp = temp_name(dest);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp->c_str(), AT_SYMLINK_FOLLOW) == 0) {
                close(fd);
                return 0;
            }
            if (errno != EEXIST) break;  // no /proc: name the file the plain way
        }
        close(fd);
    }
#endif
    int fd2 = -1;
    for (int attempt = 0; attempt < 100 && fd2 < 0; ++attempt) {
        *tmp = temp_name(dest);
        fd2 = open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode >= 0 ? 0600 : 0666);
        if (fd2 < 0 && errno != EEXIST) return errno;
    }
    if (fd2 < 0) return EEXIST;
    // The new content keeps the permissions of the old.
    if (mode >= 0 && fchmod(fd2, (mode_t)mode) != 0) {
        int err = errno;
        close(fd2);
        unlink(tmp->c_str());
        return err;
    }
    return fill_and_close(fd2, tmp->c_str(), data, len, sync);
}

int fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return -2;
}

}  // namespace

int plat_replace_file(const char* path, const char* data, size_t len, int flags, std::string* why) {
    if (!path || !*path || (!data && len)) return fail(why, "no file name");
    if (flags & PLAT_WRITE_NEW) {
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd < 0) {
            if (errno == EEXIST) return -1;
            return fail(why, errno_text(errno));
        }
        int err = fill_and_close(fd, path, data, len, false);
        return err ? fail(why, errno_text(err)) : 0;
    }

    // A link at path is replaced by the rename, never written through: what
    // it names may be anyone's file.
    std::string dest = path;
    struct stat st;
    bool existed = lstat(path, &st) == 0;
    if (existed && S_ISLNK(st.st_mode)) {
        if (stat(path, &st) != 0) return fail(why, "a symbolic link that leads nowhere (" + errno_text(errno) + ")");
        existed = false;  // the new file gets the defaults, not the permissions of another file
    }
    if (existed && !S_ISREG(st.st_mode)) return fail(why, "not a regular file");
    int mode = existed ? (int)(st.st_mode & 07777) : -1;
    if (flags & PLAT_WRITE_OWNER_ONLY) mode = 0644;

    size_t slash = dest.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dest.substr(0, slash);
    std::string tmp;
    bool sync = !(flags & PLAT_WRITE_NO_SYNC);
    int err = synced_copy(dest, dir, mode, data, len, sync, &tmp);
    if (err) return fail(why, errno_text(err));
    if (rename(tmp.c_str(), dest.c_str()) != 0) {
        err = errno;
        unlink(tmp.c_str());
        return fail(why, errno_text(err));
    }
    plat_remove_stale_replacements(dest.c_str(), PLAT_STALE_TEMP_AGE_S);
    if (!sync) return 0;
    // The rename itself reaches the disk with its folder.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 0;
}

struct plat_lock {
    int fd;
};

plat_lock* plat_lock_file(const char* path, int timeout_ms, std::string* why) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    int err = errno;
    // A lock file that exists but cannot be written still locks.
    if (fd < 0 && (err == EACCES || err == EROFS)) fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = "cannot open the lock file (" + errno_text(err) + ")";
        return nullptr;
    }
    plat_backoff backoff;
    plat_backoff_start(&backoff, timeout_ms);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            if (why) *why = "cannot lock (" + errno_text(errno) + ")";
            close(fd);
            return nullptr;
        }
        if (!plat_backoff_wait(&backoff)) {
            if (why) *why = "timed out after " + plat_wait_text(timeout_ms);
            close(fd);
            return nullptr;
        }
    }
    plat_lock* lock = new plat_lock{fd};
    return lock;
}

void plat_unlock_file(plat_lock* lock) {
    if (!lock) return;
    close(lock->fd);  // closing the descriptor releases the lock
    delete lock;
}

namespace {

const int kExitSlots = 16;
char exit_paths[kExitSlots][PATH_MAX];
volatile sig_atomic_t exit_used[kExitSlots];

// Only async-signal-safe calls: it runs in signal handlers too.
void remove_registered(void) {
    for (int i = 0; i < kExitSlots; ++i) {
        if (!exit_used[i]) continue;
        unlink(exit_paths[i]);
        exit_used[i] = 0;
    }
}

void remove_and_end(int sig) {
    remove_registered();
    raise(sig);  // the handler was reset: the signal now ends the process
}

void install_exit_removal(void) {
    static bool installed = false;
    if (installed) return;
    installed = true;
    atexit(remove_registered);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        // A signal ignored (nohup) or handled by someone else stays so.
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = remove_and_end;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
}

bool files_wait_for_exit(void) {
    for (int i = 0; i < kExitSlots; ++i)
        if (exit_used[i]) return true;
    return false;
}

// execv of program at each place it is looked for; returns the errno value
// of the failure that says most (a program found but not runnable over one
// not found). A file that is no program is not handed to a shell.
int exec_searched(const std::string& program, char* const* argv) {
    const bool searched = program.find('/') == std::string::npos;
    int found = ENOENT;
    each_program_place(program, [&](const std::string& place) {
        execv(place.c_str(), argv);
        if (!searched || (errno != ENOENT && errno != ENOTDIR && errno != ESTALE)) found = errno;
        return false;
    });
    return found;
}

}  // namespace

int plat_run_last(const char* cmdline) {
    if (files_wait_for_exit()) return plat_run(cmdline);
    fflush(stdout);
    fflush(stderr);
    std::vector<std::string> words;
    std::vector<char*> argv;
    bool ok = command_argv(cmdline, &words, &argv);
    std::string program = words.empty() ? "" : words[0];
    return not_started(program, ok ? exec_searched(program, argv.data()) : ENOENT);
}

int plat_remove_at_exit(const char* path) {
    if (!path || strlen(path) >= PATH_MAX) return -1;
    install_exit_removal();
    for (int i = 0; i < kExitSlots; ++i) {
        if (exit_used[i]) continue;
        memcpy(exit_paths[i], path, strlen(path) + 1);
        exit_used[i] = 1;
        return 0;
    }
    return -1;
}

void plat_keep_at_exit(const char* path) {
    for (int i = 0; path && i < kExitSlots; ++i)
        if (exit_used[i] && strcmp(exit_paths[i], path) == 0) exit_used[i] = 0;
}
