// Many commands on one installation at once, commands killed at random
// moments, and a full disk: settings and descriptors hold their old or their
// new content, never a part, and every failure is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"

#ifndef _WIN32  // processes started side by side, signals and file-size limits are POSIX's
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "sdk_fixture.h"

namespace {

using vt::Installation;
using Words = std::vector<std::string>;

struct Limits {
    long file_size = -1;        // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1: none
    bool unprivileged = false;  // as the user nobody when run as root, whom permissions do not stop
    bool no_home = false;       // without HOME and XDG_DATA_HOME: no per-user folder
    bool own_group = false;     // in a process group of its own, as a shell starts a job
};

// Holds started commands back until open() is called, so that a batch of
// them really runs at once: each waits for the end of a pipe before exec.
class Gate {
public:
    Gate() {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Gate() {
        open_now();
        if (fds_[0] >= 0) close(fds_[0]);
    }
    void open_now() {
        if (fds_[1] >= 0) close(fds_[1]);
        fds_[1] = -1;
    }
    // In the child: waits until the gate opens.
    void pass() const {
        if (fds_[1] >= 0) close(fds_[1]);
        char c;
        while (read(fds_[0], &c, 1) < 0) {
        }
    }

private:
    int fds_[2];
};

// A command started in the background, its standard output and error in one
// file; in a pipe under a file-size limit, which applies to files only.
class Proc {
public:
    Proc(const std::string& dir, const Words& words, const std::string& out_file, Limits limits = {},
         const Gate* gate = nullptr)
        : out_(out_file) {
        std::vector<char*> argv;
        std::vector<std::string> copy = words;
        for (auto& w : copy) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        int fds[2] = {-1, -1};
        if (limits.file_size >= 0 && pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (limits.own_group) setpgid(0, 0);
            int fd = fds[1] >= 0 ? fds[1] : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
            dup2(fd, 1);
            dup2(fd, 2);
            if (limits.file_size >= 0) {
                close(fds[0]);
                signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes fail with EFBIG instead
                struct rlimit rl = {(rlim_t)limits.file_size, (rlim_t)limits.file_size};
                if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(126);
            }
            if (limits.no_home) {
                unsetenv("HOME");
                unsetenv("XDG_DATA_HOME");
            }
            if (limits.unprivileged && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(126);
            if (gate) gate->pass();
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (limits.own_group) setpgid(pid_, pid_);  // before any kill of the group, whoever runs first
        if (fds[1] >= 0) close(fds[1]);
        pipe_ = fds[0];
    }
    // Waits; the exit status, or 128+N after signal N.
    int wait() {
        if (pipe_ >= 0) {
            char buf[4096];
            for (ssize_t n; (n = read(pipe_, buf, sizeof buf)) != 0;)
                if (n > 0) piped_.append(buf, (size_t)n);
            close(pipe_);
            pipe_ = -1;
        }
        if (reaped_ >= 0) return reaped_;
        int st = 0;
        while (waitpid(pid_, &st, 0) < 0) {
        }
        return reaped_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    void kill_now() { kill(pid_, SIGKILL); }
    void kill_group() { kill(-pid_, SIGKILL); }
    pid_t pid() const { return pid_; }
    // Waits at most the given seconds, then kills: a command that hangs fails
    // its test instead of the whole run. The status, 128+SIGKILL when killed.
    int wait_at_most(int seconds) {
        for (int i = 0; i < seconds * 100; ++i) {
            int st = 0;
            pid_t done = waitpid(pid_, &st, WNOHANG);
            if (done == pid_) {
                reaped_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return wait();
            }
            struct timespec ts = {0, 10 * 1000 * 1000};
            nanosleep(&ts, nullptr);  // polls for the end; the status decides, not the time
        }
        kill_now();
        return wait();
    }
    std::string out() const { return pipe_ < 0 && !piped_.empty() ? piped_ : vt::read_file(out_); }

private:
    pid_t pid_ = -1;
    int reaped_ = -1;
    int pipe_ = -1;
    std::string out_, piped_;
};

// The built commands release nothing at exit by design.
struct NoLeakCheck {
    NoLeakCheck() { vt::set_env("ASAN_OPTIONS", "detect_leaks=0"); }
};

std::string target_descriptor(const std::string& id, const std::string& root, const std::string& tool) {
    return "<?xml version=\"1.0\"?>\n<extension point=\"targetDefinition\"><target id=\"" + id + "\" name=\"" + id +
           "\" rootstrapId=\"" + root + "\" toolchainId=\"" + tool + "\"/></extension>\n";
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : vt::fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Files the interrupted replacements of a killed command leave beside their file.
size_t leftovers(const std::string& dir) {
    size_t n = 0;
    for (const auto& name : names_in(dir)) n += ends_with(name, ".tmp");
    return n;
}

// An installation with one rootstrap and one toolchain whose make action is a
// shell-script step, so that a build also writes a script file into tmp/.
class Sdk {
public:
    Sdk() {
        inst.install_command("vok_make");
        inst.install_command("vok");
        inst.add_rootstrap({{"id", "r1"}, {"version", "2.4"}, {"architecture", "i386"}, {"supportToolchainType", "gcc"}});
        inst.add_descriptor("t1", "toolchainDefinition",
                            "<toolchain id=\"t1\" name=\"GCC\" architecture=\"i386\" toolchainType=\"gcc\">"
                            "<property key=\"PROJECT_TYPE\" value=\"" + vt::artefact_type("app") + "\"/>"
                            "<action name=\"make\"><execute script=\"/bin/sh\"><script>exit 0</script>"
                            "<input type=\"variable\" value=\"options\"/></execute></action></toolchain>");
        debug = inst.add_project("app", vt::manifest_xml("org.example.app"));
    }
    std::string cfg() const { return inst.install_dir() + "/vok.cfg"; }
    std::string vok() const { return inst.bin("vok"); }
    std::string out_file(const std::string& name) const { return inst.root() + "/" + name + ".out"; }

    NoLeakCheck no_leak_check;
    Installation inst;
    std::string debug;
};

// A settings file larger than a page, with keys other than the two known ones.
std::string big_settings(const std::string& default_target) {
    std::string s = "VOK_DEFAULT_TARGET=" + default_target + "\nVOK_PRINT_LEVEL=1\n";
    for (int i = 0; i < 100; ++i) s += "KEY_" + std::to_string(i) + "=value " + std::string(40, 'a' + i % 26) + "\n";
    return s;
}

const char* const NOISE[] = {"parser error", "I/O error", "Error", "ERR", "INTERNAL", "WARNING"};

TEST(Reliability, SixteenFirstBuildsAtOnce) {
    const int rounds = 10, builds = 16;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Sdk sdk;  // no target and no settings file yet
        Gate gate;
        std::vector<Proc> procs;
        for (int i = 0; i < builds; ++i)
            procs.emplace_back(sdk.debug,
                               Words{sdk.inst.bin("vok_make"), "-v", "2.4", "-a", "i386", "-t", "GCC", "-p", "app", "all"},
                               sdk.out_file("b" + std::to_string(i)), Limits{}, &gate);
        gate.open_now();
        for (auto& p : procs) {
            EXPECT_EQ(p.wait(), 0) << p.out();
            for (const char* noise : NOISE) EXPECT_EQ(p.out().find(noise), std::string::npos) << p.out();
        }
        EXPECT_EQ(vt::read_file(sdk.inst.plugin_file("r1_t1")), target_descriptor("r1_t1", "r1", "t1"));
        EXPECT_EQ(names_in(sdk.inst.plugin_dir()), (std::set<std::string>{"r1.xml", "r1_t1.xml", "t1.xml"}));
        EXPECT_EQ(vt::read_file(sdk.cfg()), "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n");
        EXPECT_EQ(names_in(sdk.inst.install_dir() + "/tmp"), std::set<std::string>{});
    }
}

TEST(Reliability, SixteenSelectCreateRemoveAtOnce) {
    const int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Sdk sdk;
        for (int i = 0; i < 6; ++i) sdk.inst.add_target("s" + std::to_string(i), "r1", "t1");
        for (int i = 0; i < 5; ++i) sdk.inst.add_target("x" + std::to_string(i), "r1", "t1");
        const std::string settings = big_settings("");
        vt::write_file(sdk.cfg(), settings);
        std::vector<std::pair<std::string, std::string>> kept;  // untouched descriptors
        for (const char* id : {"r1", "t1", "s0", "s1", "s2", "s3", "s4", "s5"})
            kept.emplace_back(id, vt::read_file(sdk.inst.plugin_file(id)));

        Gate gate;
        std::vector<Proc> procs;
        for (int i = 0; i < 16; ++i) {
            Words w = i % 3 == 0 ? Words{sdk.vok(), "select", "s" + std::to_string(i / 3)}
                    : i % 3 == 1 ? Words{sdk.vok(), "create", "-root", "r1", "-tool", "t1", "c" + std::to_string(i)}
                                 : Words{sdk.vok(), "remove", "x" + std::to_string(i / 3)};
            procs.emplace_back(sdk.debug, w, sdk.out_file("p" + std::to_string(i)), Limits{}, &gate);
        }
        gate.open_now();
        std::set<std::string> selected;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(procs[i].wait(), 0) << procs[i].out();
            // (A descriptor removed between the registry's listing and its
            // reading is the registry's to skip quietly; a torn one never is.)
            for (const char* noise : {"parser error", "ERR", "INTERNAL"})
                EXPECT_EQ(procs[i].out().find(noise), std::string::npos) << procs[i].out();
            if (i % 3 == 0) selected.insert("VOK_DEFAULT_TARGET=s" + std::to_string(i / 3) + "\n");
        }
        // Every key kept, the default one of those selected.
        std::string now = vt::read_file(sdk.cfg());
        std::string first_line = now.substr(0, now.find('\n') + 1);
        EXPECT_EQ(selected.count(first_line), 1u) << first_line;
        EXPECT_EQ(now.substr(first_line.size()), settings.substr(settings.find('\n') + 1));
        for (int i = 1; i < 16; i += 3) {
            std::string id = "c" + std::to_string(i);
            EXPECT_EQ(vt::read_file(sdk.inst.plugin_file(id)), target_descriptor(id, "r1", "t1")) << id;
        }
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(vt::exists(sdk.inst.plugin_file("x" + std::to_string(i))));
        for (const auto& k : kept) EXPECT_EQ(vt::read_file(sdk.inst.plugin_file(k.first)), k.second) << k.first;
        EXPECT_EQ(leftovers(sdk.inst.plugin_dir()) + leftovers(sdk.inst.install_dir()), 0u);
    }
}

// A moment uniformly drawn up to a little past the command's usual run time.
struct Moments {
    explicit Moments(long usual_us) : rng(16), pick(0, usual_us * 5 / 4) {}
    void wait() {
        long us = pick(rng);
        struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
        nanosleep(&ts, nullptr);  // not a synchronisation: only where the kill lands
    }
    std::mt19937 rng;
    std::uniform_int_distribution<long> pick;
};

// The median run time of a command, in microseconds.
long usual_run_us(const std::string& dir, const Words& words, const std::string& out) {
    std::vector<long> times;
    for (int i = 0; i < 5; ++i) {
        struct timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        Proc p(dir, words, out);
        p.wait();
        clock_gettime(CLOCK_MONOTONIC, &b);
        times.push_back((b.tv_sec - a.tv_sec) * 1000000 + (b.tv_nsec - a.tv_nsec) / 1000);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

TEST(Reliability, KilledAtRandomMomentsLeavesOldOrNewContent) {
    const int runs = 200;
    Sdk sdk;
    sdk.inst.add_target("sa", "r1", "t1");
    sdk.inst.add_target("sb", "r1", "t1");
    const std::string with_a = big_settings("sa"), with_b = big_settings("sb");
    vt::write_file(sdk.cfg(), with_a);

    int kills = 0;
    Moments select_moments(usual_run_us(sdk.debug, {sdk.vok(), "select", "sa"}, sdk.out_file("m")));
    std::string expected_old = with_a;
    for (int i = 0; i < runs; ++i) {
        const bool to_b = i % 2 == 0;
        Proc p(sdk.debug, {sdk.vok(), "select", to_b ? "sb" : "sa"}, sdk.out_file("select"));
        select_moments.wait();
        p.kill_now();
        int status = p.wait();
        kills += status == 128 + SIGKILL;
        std::string now = vt::read_file(sdk.cfg());
        const std::string& expected_new = to_b ? with_b : with_a;
        ASSERT_TRUE(now == expected_old || now == expected_new) << "run " << i << ", " << now.size() << " bytes";
        if (status == 0) {
            EXPECT_EQ(now, expected_new);
        }
        expected_old = now;
    }

    Moments create_moments(
        usual_run_us(sdk.debug, {sdk.vok(), "create", "-root", "r1", "-tool", "t1", "probe"}, sdk.out_file("m")));
    for (int i = 0; i < runs; ++i) {
        const std::string id = "k" + std::to_string(i);
        Proc p(sdk.debug, {sdk.vok(), "create", "-root", "r1", "-tool", "t1", id}, sdk.out_file("create"));
        create_moments.wait();
        p.kill_now();
        int status = p.wait();
        kills += status == 128 + SIGKILL;
        const std::string file = sdk.inst.plugin_file(id);
        if (vt::exists(file)) {
            ASSERT_EQ(vt::read_file(file), target_descriptor(id, "r1", "t1")) << id;
        } else {
            EXPECT_NE(status, 0) << id;
        }
    }
    // Every kill left the old or the new content; killed replacements may
    // leave their temporary files, which nothing loads.
    std::printf("%d of %d runs killed; %zu temporary files left\n", kills, 2 * runs,
                leftovers(sdk.inst.plugin_dir()) + leftovers(sdk.inst.install_dir()));
    EXPECT_GE(kills, runs / 2);  // most kills land before the command is done
    Proc list(sdk.debug, {sdk.vok(), "list", "target"}, sdk.out_file("list"));
    EXPECT_EQ(list.wait(), 0);
    EXPECT_EQ(list.out().find("error"), std::string::npos) << list.out();
}

TEST(Reliability, FullDiskFailsWithAMessageAndKeepsTheOldContent) {
    Sdk sdk;
    sdk.inst.add_target("sa", "r1", "t1");
    const std::string settings = big_settings("");
    vt::write_file(sdk.cfg(), settings);
    struct Case {
        const char* what;
        Words args;
        long limit;
        int status;
        std::string says;
        const char* not_written;
    } cases[] = {
        {"select", {sdk.vok(), "select", "sa"}, 4096, 1,
         "INTERNAL ERROR can't write config file path : " + sdk.cfg() + " (File too large)\n", nullptr},
        {"create", {sdk.vok(), "create", "-root", "r1", "-tool", "t1", "c1"}, 100, 1,
         "Target \"c1\" is not created: cannot write " + sdk.inst.plugin_dir() +
             "/c1.xml: File too large.\nERR017: Target \"c1\" generate is failed\n",
         "c1"},
        {"vok_make", {sdk.inst.bin("vok_make"), "-v", "2.4", "-a", "i386", "-t", "GCC", "-p", "app"}, 100, 255,
         "Error: Target \"r1_t1\" is not created: cannot write " + sdk.inst.plugin_dir() +
             "/r1_t1.xml: File too large.\nError: Failed to create target.\n",
         "r1_t1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Proc p(sdk.debug, c.args, sdk.out_file(c.what), Limits{c.limit});
        EXPECT_EQ(p.wait(), c.status);
        EXPECT_TRUE(ends_with(p.out(), c.says)) << p.out();
        EXPECT_EQ(vt::read_file(sdk.cfg()), settings);
        if (c.not_written) {
            EXPECT_FALSE(vt::exists(sdk.inst.plugin_file(c.not_written)));
        }
        EXPECT_EQ(leftovers(sdk.inst.plugin_dir()) + leftovers(sdk.inst.install_dir()), 0u);
    }
}

// Settings files that cannot be used: each gives a clear message and a
// non-zero status, and nothing hangs.
TEST(Reliability, UnusableSettingsFilesAreReported) {
    struct Case {
        const char* what;
        void (*prepare)(Sdk&);
        Limits limits;
        std::string says;  // on standard error, before anything else
    } cases[] = {
        {"a FIFO", [](Sdk& s) { ASSERT_EQ(mkfifo(s.cfg().c_str(), 0644), 0); }, {}, "can't open config file : %s (not a regular file)"},
        {"a symbolic link that leads nowhere",
         [](Sdk& s) { ASSERT_EQ(symlink((s.inst.root() + "/gone/vok.cfg").c_str(), s.cfg().c_str()), 0); }, {},
         "can't write config file path : %s (a symbolic link that leads nowhere"},
        {"unreadable",
         [](Sdk& s) {
             vt::write_file(s.cfg(), "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n");
             chmod(s.cfg().c_str(), 0);
             // The installation stays writable, so its own settings file counts.
             chmod(s.inst.install_dir().c_str(), 0777);
             chmod(s.inst.plugin_dir().c_str(), 0777);
         },
         Limits{-1, true, false}, "can't open config file : %s (Permission denied)"},
        {"missing in a read-only installation, and no folder of the user's", [](Sdk&) {}, Limits{-1, true, true},
         "cannot take the lock %s.lock: cannot open the lock file (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sdk sdk;
        c.prepare(sdk);
        Proc p(sdk.debug, {sdk.vok(), "list"}, sdk.out_file("list"), c.limits);
        EXPECT_EQ(p.wait_at_most(60), 1) << p.out();
        std::string says = c.says;
        says.replace(says.find("%s"), 2, sdk.cfg());
        EXPECT_EQ(p.out().rfind("INTERNAL ERROR " + says, 0), 0u) << p.out();
    }
}

// Junk and far too many lines: one warning with their count and the first
// line, no raw byte echoed, and select stores the default all the same.
TEST(Reliability, JunkSettingsGiveOneWarningAndSelectStillStores) {
    std::mt19937 rng(7);
    std::string junk;
    for (int i = 0; i < 20000; ++i) junk += static_cast<char>(rng() % 256);
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "K" + std::to_string(i) + "=v\n";
    struct Case {
        const char* what;
        std::string content;
        std::string warning;
    } cases[] = {
        {"binary junk", junk + "\nVOK_PRINT_LEVEL=1\n", "lines of %s are not used (junk, too long, or no room), the first is line 1."},
        {"10,000 keys", "VOK_PRINT_LEVEL=1\n" + many,
         "9747 lines of %s are not used (junk, too long, or no room), the first is line 255."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sdk sdk;
        sdk.inst.add_target("sa", "r1", "t1");
        vt::write_file(sdk.cfg(), c.content);
        Proc p(sdk.debug, {sdk.vok(), "select", "sa"}, sdk.out_file("select"));
        EXPECT_EQ(p.wait_at_most(60), 0) << p.out();
        std::string out = p.out();
        std::string warning = c.warning;
        warning.replace(warning.find("%s"), 2, sdk.cfg());
        EXPECT_EQ(out.rfind("WARNING : ", 0), 0u) << out;  // on standard error, first
        EXPECT_NE(out.find(warning + "\n"), std::string::npos) << out;
        EXPECT_TRUE(ends_with(out, "Target \"sa\" is now the default target.\n")) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
        for (char ch : out) EXPECT_TRUE(ch == '\n' || (ch >= 32 && ch < 127)) << static_cast<int>(ch);
        std::string now = vt::read_file(sdk.cfg());
        EXPECT_NE(now.find("VOK_DEFAULT_TARGET=sa\n"), std::string::npos);
        EXPECT_NE(now.find("VOK_PRINT_LEVEL=1\n"), std::string::npos);
    }
}

// A sparse file of that many bytes: large without filling the disk.
void make_sparse(const std::string& path, long long size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(ftruncate(fd, (off_t)size), 0);
    close(fd);
}

const long long kBound = 16LL << 20;  // the bound of every file read whole

// Files that would be read whole, larger than the bound, or a FIFO where the
// project's manifest should be: refused at once with a message naming the
// file (and the bound), before anything is read or waited for.
TEST(Reliability, OversizedFilesAndAFifoManifestAreRefused) {
    struct Case {
        const char* what;
        void (*prepare)(Sdk&, std::string* named);
        Words (*args)(Sdk&);
        int status;
        std::string says;  // %s: the file named
    } cases[] = {
        {"a manifest that is a FIFO",
         [](Sdk& s, std::string* n) {
             *n = s.debug + "/../zavri-manifest.xml";
             vt::fs::remove(*n);
             ASSERT_EQ(mkfifo(n->c_str(), 0644), 0);
         },
         // (reported as a manifest that does not parse)
         [](Sdk& s) { return Words{s.inst.bin("vok_make"), "-v", "2.4", "-a", "i386", "-t", "GCC", "-p", "app", "--dry-run"}; },
         255, "Error: Error is occurred while getting ID from zavri-manifest.xml file: %s\n"},
        {"a manifest one byte over the bound",
         [](Sdk& s, std::string* n) {
             *n = s.debug + "/../zavri-manifest.xml";
             make_sparse(*n, kBound + 1);
         },
         [](Sdk& s) { return Words{s.inst.bin("vok_make"), "-v", "2.4", "-a", "i386", "-t", "GCC", "-p", "app", "all"}; },
         255, "Error: The file %s is larger than 16 MiB: it is not read.\n"},
        {"a settings file over the bound",
         [](Sdk& s, std::string* n) {
             *n = s.cfg();
             make_sparse(*n, kBound + 1);
         },
         [](Sdk& s) { return Words{s.vok(), "list"}; }, 1,
         "INTERNAL ERROR can't open config file : %s (larger than 16 MiB)\n"},
        {"a descriptor over the bound",
         [](Sdk& s, std::string* n) {
             *n = s.inst.plugin_dir() + "/huge.xml";
             make_sparse(*n, kBound + 1);
         },
         [](Sdk& s) { return Words{s.vok(), "list", "root"}; }, 0,
         "WARNING : the descriptor %s is larger than 16 MiB: it is not loaded.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sdk sdk;
        std::string named;
        c.prepare(sdk, &named);
        Proc p(sdk.debug, c.args(sdk), sdk.out_file("run"));
        EXPECT_EQ(p.wait_at_most(60), c.status) << p.out();
        std::string says = c.says;
        says.replace(says.find("%s"), 2, vt::fs::weakly_canonical(named).string());
        EXPECT_NE(p.out().find(says), std::string::npos) << p.out();
    }
    // Exactly the bound is read (a descriptor, whose content then counts).
    Sdk sdk;
    std::string descriptor = "<?xml version=\"1.0\"?>\n<extension point=\"none\"/>\n";
    while (descriptor.size() + 16 < (size_t)kBound) descriptor += "<!-- padding -->";
    vt::write_file(sdk.inst.plugin_dir() + "/full.xml", descriptor + std::string(kBound - descriptor.size(), '\n'));
    Proc p(sdk.debug, {sdk.vok(), "list", "root"}, sdk.out_file("run"));
    EXPECT_EQ(p.wait_at_most(60), 0) << p.out();
    EXPECT_EQ(p.out().find("WARNING"), std::string::npos) << p.out();
}

// A value that does not fit its field is refused, naming the field and the
// limit, rather than cut into another value; one that just fits is used.
TEST(Reliability, ValuesThatDoNotFitAreRefused) {
    const std::string id512 = "org." + std::string(508, 'a');
    struct Case {
        const char* what;
        std::string appid;
        std::string configuration;
        int status;
        std::string says;
    } cases[] = {
        {"-c of 1,025 characters", "org.example.app", std::string(1025, 'c'), 255,
         "Error: The value of -c (--configuration) is longer than 1024 characters.\n"},
        {"an application id of 513 characters", id512 + "b", "Debug", 255,
         "Error: The appid in %s is longer than 512 characters.\n"},
        {"-c of 1,024 characters and an application id of 512", id512, std::string(1024, 'c'), 0,
         "BUILD_CONFIG\t: " + std::string(1024, 'c') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sdk sdk;
        const std::string manifest = sdk.debug + "/../zavri-manifest.xml";
        vt::write_file(manifest, vt::manifest_xml(c.appid));
        Proc p(sdk.debug,
               {sdk.inst.bin("vok_make"), "-v", "2.4", "-a", "i386", "-t", "GCC", "-p", "app", "-c", c.configuration,
                "all"},
               sdk.out_file("run"));
        EXPECT_EQ(p.wait_at_most(60), c.status) << p.out();
        std::string says = c.says;
        if (says.find("%s") != std::string::npos)
            says.replace(says.find("%s"), 2, vt::fs::weakly_canonical(manifest).string());
        EXPECT_NE(p.out().find(says), std::string::npos) << p.out();
        if (c.status == 0) {
            EXPECT_NE(p.out().find("APPLICATION_ID\t: " + c.appid + "\n"), std::string::npos) << p.out();
        }
    }
}

// Temporary files that commands killed by SIGKILL left behind (their process
// id is in the name) go when a later command writes beside them, once older
// than a minute; those of running processes, fresh ones and others stay.
TEST(Reliability, LeftoversOfKilledCommandsGoLater) {
    Sdk sdk;
    sdk.inst.add_target("sa", "r1", "t1");
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), alive = std::to_string(getpid());
    const std::string tmp = sdk.inst.install_dir() + "/tmp", plugins = sdk.inst.plugin_dir();
    vt::fs::create_directories(tmp);
    struct File {
        std::string path;
        bool old, gone;
    } files[] = {
        {sdk.cfg() + "." + dead + "-0.tmp", true, true},
        {sdk.cfg() + "." + dead + "-1.tmp", false, false},  // fresh: its writer may still be starting
        {sdk.cfg() + "." + alive + "-0.tmp", true, false},
        {sdk.cfg() + ".bak", true, false},
        {plugins + "/k1.xml." + dead + "-3.tmp", true, true},
        {plugins + "/r1.xml." + dead + "-3.tmp", true, false},  // beside another file, not written
        {tmp + "/" + dead + "-0-12345", true, true},
        {tmp + "/" + alive + "-0-12345", true, false},
        {tmp + "/notes", true, false},
    };
    for (const File& f : files) {
        vt::write_file(f.path, "left");
        if (f.old) vt::fs::last_write_time(f.path, vt::fs::file_time_type::clock::now() - std::chrono::minutes(2));
    }
    for (Words w : {Words{sdk.vok(), "select", "sa"}, Words{sdk.vok(), "create", "-root", "r1", "-tool", "t1", "k1"},
                    Words{sdk.vok(), "action", "sa", "--", "make", "-options="}}) {
        Proc p(sdk.debug, w, sdk.out_file("run"));
        EXPECT_EQ(p.wait_at_most(60), 0) << p.out();
    }
    for (const File& f : files) EXPECT_EQ(vt::exists(f.path), !f.gone) << f.path;
}

// Whether the process has the file open (its descriptors are links in /proc).
bool has_open(pid_t pid, const std::string& path) {
    std::error_code ec;
    for (const auto& e : vt::fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code link_ec;
        if (vt::fs::read_symlink(e.path(), link_ec).string() == path) return true;
    }
    return false;
}

// vok select X and vok remove X at once never leave the default naming a
// removed target. Each round holds both at the settings lock (after select
// found the target) and then lets them race for it.
TEST(Reliability, SelectRacingRemoveNeverKeepsARemovedDefault) {
    Sdk sdk;
    vt::write_file(sdk.cfg(), "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n");
    const std::string lock_path = vt::fs::weakly_canonical(sdk.cfg() + ".lock").string();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        sdk.inst.add_target("x", "r1", "t1");
        std::string why;
        plat_lock* lock = plat_lock_file(lock_path.c_str(), 10000, &why);
        ASSERT_NE(lock, nullptr) << why;
        Proc select(sdk.debug, {sdk.vok(), "select", "x"}, sdk.out_file("select"));
        ASSERT_TRUE(vt::comes([&] { return has_open(select.pid(), lock_path); })) << select.out();
        Proc remove(sdk.debug, {sdk.vok(), "remove", "x"}, sdk.out_file("remove"));
        ASSERT_TRUE(vt::comes([&] { return has_open(remove.pid(), lock_path); })) << remove.out();
        plat_unlock_file(lock);
        EXPECT_EQ(remove.wait_at_most(60), 0) << remove.out();
        select.wait_at_most(60);  // it may find the target gone
        EXPECT_FALSE(vt::exists(sdk.inst.plugin_file("x")));
        EXPECT_EQ(vt::read_file(sdk.cfg()), "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n") << select.out();
    }
}

bool process_exists(int pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// SIGINT, SIGTERM or SIGHUP sent to vok action or to vok_make (to it alone,
// as a Stop button or kill does) while a script step runs reaches the step,
// which ends before the command does; the command ends by that signal, and
// the script file in tmp/ is gone.
TEST(Reliability, StopSignalsReachTheRunningStep) {
    Sdk sdk;
    const std::string marker = sdk.inst.root() + "/marker", fifo = sdk.inst.root() + "/fifo";
    // The step says it runs (its process id), then waits on a FIFO that
    // nobody writes.
    const std::string script = "echo $$ &gt; \"" + marker + ".tmp\"; mv \"" + marker + ".tmp\" \"" + marker +
                               "\"; read x &lt; \"" + fifo + "\"";
    sdk.inst.add_descriptor("tw", "toolchainDefinition",
                            "<toolchain id=\"tw\" name=\"W\" architecture=\"i386\" toolchainType=\"gcc\">"
                            "<property key=\"PROJECT_TYPE\" value=\"" + vt::artefact_type("app") + "\"/>"
                            "<action name=\"make\"><execute script=\"/bin/sh\"><script>" + script +
                            "</script></execute></action></toolchain>");
    sdk.inst.add_target("w", "r1", "tw");
    const std::string tmp = sdk.inst.install_dir() + "/tmp";
    struct Case {
        const char* what;
        Words words;
    } cases[] = {
        {"vok action", {sdk.vok(), "action", "w", "--", "make"}},
        {"vok_make", {sdk.inst.bin("vok_make"), "-v", "2.4", "-a", "i386", "-t", "W", "-p", "app", "all"}},
    };
    for (const Case& c : cases) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(sig));
            vt::fs::remove(marker);
            vt::fs::remove(fifo);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
            Proc p(sdk.debug, c.words, sdk.out_file("wait"));
            // Waits for the step to be running: a condition, polled, not a time.
            for (int i = 0; i < 6000 && !vt::exists(marker); ++i) {
                struct timespec ts = {0, 10 * 1000 * 1000};
                nanosleep(&ts, nullptr);
            }
            ASSERT_TRUE(vt::exists(marker)) << p.out();
            const int step = std::stoi(vt::read_file(marker));
            EXPECT_EQ(names_in(tmp).size(), 1u);
            kill(p.pid(), sig);
            EXPECT_EQ(p.wait_at_most(60), 128 + sig) << p.out();
            // The command waited for its step: no step is left running.
            EXPECT_FALSE(process_exists(step)) << p.out();
            EXPECT_EQ(names_in(tmp), std::set<std::string>{}) << p.out();
            if (process_exists(step)) kill(step, SIGKILL);
        }
    }
}

// Builds of a real project with the sample SDK: a project whose two sources
// say the round they were written in, so that a program from an older round
// shows.
class Builds : public vt::SdkTest {
protected:
    void SetUp() override {
        vt::SdkTest::SetUp();
        proj_ = new_project("rounds", {{"Makefile", "NAME := rounds\nSOURCES := main.c round.c\ninclude $(VOK_MK)\n"},
                                       {"zavri-manifest.xml", vt::manifest_xml("org.example.rounds")}});
        program_ = out(proj_, "Debug", target(arch_, "GCC-12", "app")) + "/rounds";
        vok_make_ = {inst_ + "/bin/vok_make", "-v", "1.0", "-a", arch_, "-t", "GCC-12", "-p", "app", "all"};
    }
    void write_round(int round) {
        vt::write_file(proj_ + "/main.c", "#include <stdio.h>\nint round_number(void);\nint main(void) {\n"
                                          "    printf(\"round %d %d\\n\", " + std::to_string(round) +
                                              ", round_number());\n    return 0;\n}\n");
        vt::write_file(proj_ + "/round.c", "int round_number(void) { return " + std::to_string(round) + "; }\n");
    }
    // What the program says it is; empty when it does not run.
    std::string program_says() {
        vt::RunResult r = vt::run_in(tmp_.path(), {program_});
        return r.status == 0 ? r.out : std::string();
    }
    static std::string says(int round) {
        return "round " + std::to_string(round) + " " + std::to_string(round) + "\n";
    }
    std::string debug() const { return proj_ + "/Debug"; }

    NoLeakCheck no_leak_check_;
    std::string proj_, program_;
    Words vok_make_;
};

// An IDE and a terminal (here sixteen of them) building one project for one
// target at once: one build runs at a time in the output folder, every one
// succeeds and the program of the round is there at the end.
TEST_F(Builds, SixteenBuildsOfOneFolderAtOnce) {
    const int rounds = 10, builds = 16;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        write_round(round);
        Gate gate;
        std::vector<Proc> procs;
        for (int i = 0; i < builds; ++i)
            procs.emplace_back(debug(), vok_make_, tmp_.sub("b" + std::to_string(i) + ".out"), Limits{}, &gate);
        gate.open_now();
        for (auto& p : procs) EXPECT_EQ(p.wait_at_most(240), 0) << p.out();
        EXPECT_EQ(program_says(), says(round));
    }
}

// Rounds of builds whose whole process group is killed at a random moment
// (seeded), each followed by a build that runs to its end: that build
// succeeds, and its program runs and is the round's. VOK_KILL_ROUNDS sets
// the rounds (scripts/stress-killed-builds runs hundreds).
TEST_F(Builds, BuildsKilledAtRandomMomentsLeaveNoBrokenProduct) {
    const char* env = std::getenv("VOK_KILL_ROUNDS");
    const int rounds = env ? std::atoi(env) : 12;
    // The usual time of a round's build: two compiles and a link.
    std::vector<long> times;
    for (int i = 0; i < 3; ++i) {
        write_round(-1 - i);
        struct timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        Proc p(debug(), vok_make_, tmp_.sub("probe.out"));
        ASSERT_EQ(p.wait_at_most(240), 0) << p.out();
        clock_gettime(CLOCK_MONOTONIC, &b);
        times.push_back((b.tv_sec - a.tv_sec) * 1000000 + (b.tv_nsec - a.tv_nsec) / 1000);
    }
    std::sort(times.begin(), times.end());
    Moments moments(times[1]);
    int killed = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        write_round(round);
        Limits own_group;
        own_group.own_group = true;
        Proc p(debug(), vok_make_, tmp_.sub("killed.out"), own_group);
        moments.wait();
        p.kill_group();
        killed += p.wait() == 128 + SIGKILL;
        Proc again(debug(), vok_make_, tmp_.sub("again.out"));
        ASSERT_EQ(again.wait_at_most(240), 0) << again.out();
        ASSERT_EQ(program_says(), says(round)) << again.out();
    }
    std::printf("%d of %d builds killed\n", killed, rounds);
}

}  // namespace
#endif
