// What the whole-process benchmarks share: running a program as a user would
// (its own process, output to /dev/null) while taking its wall time and peak
// memory, medians and quartiles, a scratch SDK installed from the build, and
// descriptors to fill its plugin folder with.
#ifndef VOK_BENCH_PROC_H
#define VOK_BENCH_PROC_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

struct Sample {
    double ms;
    double peak_mib;
};

// Runs argv[0] (a path) in cwd with standard output and error on /dev/null,
// and waits; with env (NAME=value items) as its whole environment when given. Exits the benchmark when the program fails: a figure of a
// failing run would mean nothing.
inline Sample run(const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>* env = nullptr) {
    std::vector<char*> envp;
    if (env) {
        for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    struct rusage ru {};
    while (wait4(pid, &status, 0, &ru) < 0) {
    }
    auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : args) line += a + " ";
        std::fprintf(stderr, "failed (status %d): %s(in %s)\n", status, line.c_str(), cwd.c_str());
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), ru.ru_maxrss / 1024.0};
}

// The q-quantile (0..1) by linear interpolation.
inline double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double at = q * (v.size() - 1);
    size_t lo = static_cast<size_t>(at);
    size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - lo);
}
inline double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// Times of one contender over the rounds.
struct Series {
    std::vector<double> ms;
    double peak_mib = 0;
    void add(const Sample& s) {
        ms.push_back(s.ms);
        peak_mib = std::max(peak_mib, s.peak_mib);
    }
    double med() const { return median(ms); }
    // "median (first quartile to third)"
    std::string text() const {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%8.2f (%.2f to %.2f)", med(), quantile(ms, 0.25),
                      quantile(ms, 0.75));
        return buf;
    }
};

// A program to time; remove_before names a file removed, untimed, ahead of
// each of its runs (such as a cache, to time a cold start), and before, when
// set, runs untimed after that (to remove a build's output, set the
// environment the program sees).
struct Contender {
    std::vector<std::string> args;
    std::string cwd;
    std::string remove_before;
    std::function<void()> before;
    std::vector<std::string> env;  // the whole environment when not empty
    Contender(std::vector<std::string> a, std::string c, std::string r = "")
        : args(std::move(a)), cwd(std::move(c)), remove_before(std::move(r)) {}
};

// Runs every contender once a round, the order turning by one each round so
// that none always follows the same one. One untimed run of each first warms
// the file caches (and brings a build up to date).
inline std::vector<Series> interleave(const std::vector<Contender>& cs, int rounds) {
    auto one = [](const Contender& c) {
        if (!c.remove_before.empty()) {
            std::error_code ec;
            fs::remove(c.remove_before, ec);
        }
        if (c.before) c.before();
        return run(c.args, c.cwd, c.env.empty() ? nullptr : &c.env);
    };
    std::vector<Series> out(cs.size());
    for (const Contender& c : cs) one(c);
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < cs.size(); ++k) {
            size_t i = (k + r) % cs.size();
            out[i].add(one(cs[i]));
        }
    return out;
}

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void spill(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A scratch SDK: the build installed into <root>/sdk/tools/vok, with sdk.info
// naming a data folder of its own. Removed with the object.
struct ScratchSdk {
    fs::path root;
    std::string sdk, inst, plugins;
    explicit ScratchSdk(const std::string& build) {
        root = fs::temp_directory_path() / ("vok-bench-" + std::to_string(std::random_device{}()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        sdk = (root / "sdk").string();
        inst = sdk + "/tools/vok";
        plugins = inst + "/plugins";
        run({"/usr/bin/cmake", "--install", build, "--prefix", inst}, build);
        spill(sdk + "/sdk.info", "ZAVRI_SDK_DATA_PATH=" + (root / "data").string() + "\n");
    }
    ~ScratchSdk() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    ScratchSdk(const ScratchSdk&) = delete;
    ScratchSdk& operator=(const ScratchSdk&) = delete;
};

// n descriptors shaped like the sample SDK's, none matching a request for the
// sample toolchains: toolchains copied from the host GCC application
// toolchain under new ids and names, rootstraps, and targets pairing them
// (a third each; the targets get what is left).
inline void add_descriptors(const std::string& plugins, int n) {
    std::string tc = slurp(plugins + "/gcc-12-host.app.xml");
    int tools = (n + 2) / 3, roots = (n + 1) / 3, targets = n - tools - roots;
    for (int i = 0; i < tools; ++i) {
        std::string id = "extra-" + std::to_string(i);
        std::string t = replace_all(tc, "id=\"gcc-12-host.app\"", "id=\"" + id + ".tool\"");
        t = replace_all(t, "name=\"GCC-12\"", "name=\"Extra-" + std::to_string(i) + "\"");
        spill(plugins + "/" + id + ".tool.xml", t);
    }
    for (int i = 0; i < roots; ++i) {
        std::string id = "extra-" + std::to_string(i);
        spill(plugins + "/" + id + ".root.xml",
              "<?xml version=\"1.0\"?>\n<extension point=\"rootstrapDefinition\">\n"
              "  <rootstrap id=\"" + id + ".root\" name=\"Extra\" version=\"9." + std::to_string(i) +
                  "\" architecture=\"extra\" path=\"/\" supportToolchainType=\"gnu\">\n"
              "    <property key=\"DESCRIPTION\" value=\"benchmark filler\"/>\n"
              "  </rootstrap>\n</extension>\n");
    }
    for (int i = 0; i < targets; ++i) {
        std::string id = "extra-" + std::to_string(i);
        std::string target = id + ".root_" + id + ".tool";
        spill(plugins + "/" + target + ".xml",
              "<?xml version=\"1.0\"?>\n<extension point=\"targetDefinition\"><target id=\"" + target +
                  "\" name=\"" + target + "\" rootstrapId=\"" + id + ".root\" toolchainId=\"" + id +
                  ".tool\"/></extension>\n");
    }
}

// Waits until files just written are older than the seconds in which start-up
// will not cache them (a file still being written must not be trusted), so
// that warm runs meet a cache from the first round.
inline void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(2500)); }

// The make that the build action runs for vok_make's request, as it runs
// it: the make of the toolchain (its descriptor toolchain_file) is replaced
// for one build by a recorder that notes its folder, words and environment
// and then becomes make (bench/helpers/record_make.cpp). vok_make.before
// runs first.
inline Contender make_the_action_runs(const ScratchSdk& sdk, const std::string& toolchain_file,
                                      const Contender& vok_make, const std::string& build) {
    const std::string descriptor = sdk.plugins + "/" + toolchain_file;
    const std::string original = slurp(descriptor);
    const std::string recorder = build + "/bench-helpers/record_make";
    std::string recording = replace_all(original, "path=\"/usr/bin/make\"", "path=\"" + recorder + "\"");
    if (recording == original) {
        std::fprintf(stderr, "%s names no /usr/bin/make\n", descriptor.c_str());
        std::exit(1);
    }
    const std::string log = sdk.root.string() + "/make.log";
    spill(descriptor, recording);
    setenv("VOK_BENCH_MAKE_LOG", log.c_str(), 1);
    if (vok_make.before) vok_make.before();
    run(vok_make.args, vok_make.cwd);
    unsetenv("VOK_BENCH_MAKE_LOG");
    spill(descriptor, original);

    std::string data = slurp(log);
    std::vector<std::string> items;
    for (size_t at = 0; at < data.size();) {
        size_t end = data.find('\0', at);
        if (end == std::string::npos) break;
        items.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    // folder, "", words..., "", environment...
    size_t words_end = 2;
    while (words_end < items.size() && !items[words_end].empty()) ++words_end;
    if (items.size() < 2 || words_end >= items.size()) {
        std::fprintf(stderr, "no make was recorded in %s\n", log.c_str());
        std::exit(1);
    }
    std::vector<std::string> args{"/usr/bin/make"};
    args.insert(args.end(), items.begin() + 2, items.begin() + static_cast<long>(words_end));
    Contender make{args, items[0]};
    make.env.assign(items.begin() + static_cast<long>(words_end) + 1, items.end());
    return make;
}

// The folder of the build this program belongs to: <build>/bench/<program>.
inline std::string build_folder() {
    return fs::canonical("/proc/self/exe").parent_path().parent_path().string();
}

inline int rounds_from(int argc, char** argv) {
    int r = argc > 1 ? std::atoi(argv[1]) : 31;  // fewer only for a quick look
    return r < 1 ? 31 : r;
}

}  // namespace bench

#endif
