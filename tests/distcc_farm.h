// A build farm on this machine for tests and benchmarks: two distccd on the
// loopback addresses 127.0.0.2 and 127.0.0.3, each on a port the kernel
// picked as free, with its own log, stopped with everything they started
// when the object goes away, and by a watchdog process if this process dies
// first. POSIX only.
#ifndef VOK_DISTCC_FARM_H
#define VOK_DISTCC_FARM_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vt {

// A port on addr that nothing listens on at the moment of the call (the
// kernel's choice for a socket bound to port 0), or 0.
inline int free_port(const char* addr) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    inet_pton(AF_INET, addr, &a.sin_addr);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

class DistccFarm {
public:
    struct Daemon {
        std::string addr, folder, log;
        int port = 0;
        pid_t pid = -1;  // distccd's master, leader of its own process group
    };

    // Starts the daemons with their files below folder; ok() tells whether
    // both listen, error() why not.
    explicit DistccFarm(const std::string& folder) {
        watchdog_ = start_watchdog();
        for (const char* addr : {"127.0.0.2", "127.0.0.3"}) {
            Daemon d;
            d.addr = addr;
            d.folder = folder + "/distccd-" + addr;
            std::filesystem::create_directories(d.folder);
            // distccd started by root works as the user distccd, which
            // writes its log here.
            chmod(d.folder.c_str(), 0777);
            d.log = d.folder + "/log";
            if (!start(d)) return;
            daemons_.push_back(d);
        }
        ok_ = true;
    }

    ~DistccFarm() { stop(); }

    // Stops the daemons; their logs are complete from then on.
    void stop() {
        for (Daemon& d : daemons_) stop_daemon(d);
        if (watchdog_ > 0) {
            tell_watchdog(0);  // all stopped: nothing for it to kill
            close(watchdog_pipe_);
            waitpid(watchdog_, nullptr, 0);
            watchdog_ = -1;
        }
    }

    DistccFarm(const DistccFarm&) = delete;
    DistccFarm& operator=(const DistccFarm&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::vector<Daemon>& daemons() const { return daemons_; }

    // The host list for DISTCC_HOSTS: both daemons, in random order for
    // each compile, so both get work however the compiles overlap.
    std::string hosts() const {
        std::string h = "--randomize";
        for (const Daemon& d : daemons_) h += " " + d.addr + ":" + std::to_string(d.port);
        return h;
    }

    // Lines of a daemon's log that report a finished compile.
    static std::vector<std::string> compiles(const Daemon& d) {
        std::vector<std::string> lines;
        std::ifstream f(d.log);
        for (std::string line; std::getline(f, line);)
            if (line.find("COMPILE_OK") != std::string::npos) lines.push_back(line);
        return lines;
    }

    // Waits up to a minute until the daemons' logs report n compiles in all,
    // and returns how many they report. A daemon writes its report after
    // its client has the object, so a build may end before the last one.
    size_t wait_for_compiles(size_t n) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            size_t total = 0;
            for (const Daemon& d : daemons_) total += compiles(d).size();
            if (total >= n || std::chrono::steady_clock::now() > deadline) return total;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    bool start(Daemon& d) {
        // A port that was free may be taken before distccd binds it: then
        // distccd ends, and another port is tried.
        for (int attempt = 0; attempt < 10; ++attempt) {
            d.port = free_port(d.addr.c_str());
            if (d.port == 0) {
                error_ = "no free port on " + d.addr;
                return false;
            }
            std::remove(d.log.c_str());
            std::vector<std::string> args = {"distccd", "--daemon", "--no-detach",
                                             "--listen", d.addr, "--port", std::to_string(d.port),
                                             "--allow", "127.0.0.0/8", "--jobs", "4",
                                             "--log-file", d.log, "--log-level", "info",
                                             "--pid-file", d.folder + "/pid"};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
            std::string out = d.folder + "/output";
            posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&fa, 1, 2);
            // Its own process group, so that one signal reaches its workers too.
            posix_spawnattr_t at;
            posix_spawnattr_init(&at);
            posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&at, 0);
            int rc = posix_spawnp(&d.pid, "distccd", &fa, &at, argv.data(), environ);
            posix_spawnattr_destroy(&at);
            posix_spawn_file_actions_destroy(&fa);
            if (rc != 0) {
                error_ = "cannot start distccd (is it installed?)";
                return false;
            }
            tell_watchdog(d.pid);
            const std::string listening = "listening on " + d.addr + ":" + std::to_string(d.port);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < deadline) {
                if (read_text(d.log).find(listening) != std::string::npos) return true;
                int status;
                if (waitpid(d.pid, &status, WNOHANG) == d.pid) {
                    d.pid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (d.pid > 0) {
                stop_daemon(d);
                error_ = "distccd on " + d.addr + " did not listen within 60 s: " + read_text(d.log);
                return false;
            }
            error_ = "distccd on " + d.addr + " ended: " + read_text(d.log) + read_text(out);
        }
        return false;
    }

    // TERM to the daemon's group (its master then ends its workers too),
    // KILL to whatever is left after 30 s.
    static void stop_daemon(Daemon& d) {
        if (d.pid <= 0) return;
        kill(-d.pid, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status;
        while (waitpid(d.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(-d.pid, SIGKILL);
                waitpid(d.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(-d.pid, SIGKILL);  // a worker that outlived its master
        d.pid = -1;
    }

    static std::string read_text(const std::string& path) {
        std::ifstream f(path);
        std::ostringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // A child that reads process group ids from a pipe and, once the pipe
    // closes (this process ended, however), kills those groups: daemons
    // never outlive a test that crashed or was killed.
    pid_t start_watchdog() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
        pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return -1;
        }
        if (pid == 0) {
            close(fds[1]);
            // Holds none of the caller's pipes open (a test runner waits for them).
            int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
            std::vector<pid_t> groups;
            pid_t g;
            while (read(fds[0], &g, sizeof g) == static_cast<ssize_t>(sizeof g)) {
                if (g == 0) _exit(0);
                groups.push_back(g);
            }
            for (pid_t group : groups) kill(-group, SIGTERM);
            sleep(5);
            for (pid_t group : groups) kill(-group, SIGKILL);
            _exit(0);
        }
        close(fds[0]);
        watchdog_pipe_ = fds[1];
        return pid;
    }

    void tell_watchdog(pid_t group) {
        if (watchdog_ > 0) {
            ssize_t n = write(watchdog_pipe_, &group, sizeof group);
            (void)n;
        }
    }

    std::vector<Daemon> daemons_;
    pid_t watchdog_ = -1;
    int watchdog_pipe_ = -1;
    bool ok_ = false;
    std::string error_;
};

}  // namespace vt

#endif
