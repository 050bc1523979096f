// A no-op rebuild of the sample application through vok_make, timed against
// the same make invocation run directly, with the sample SDK alone and with
// 1,000 extra descriptors in the plugin folder. Runs alternate so that both
// see the same machine load.
//
// Run from the source folder (as scripts/bench does); the build folder is the
// one this program was built in.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// Runs a command line (no shell) with its output drained; returns the status.
int run_quiet(const std::string& cmd, std::string* out = nullptr) {
    plat_pipe* p = plat_pipe_open(cmd.c_str());
    if (!p) return -1;
    char buf[4096];
    while (plat_pipe_read_line(p, buf, sizeof buf) == 0)
        if (out) *out += buf;
    return plat_pipe_close(p);
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void spill(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

double time_ms(const std::string& cwd, const std::string& cmd) {
    plat_chdir(cwd.c_str());
    auto t0 = std::chrono::steady_clock::now();
    int st = run_quiet(cmd);
    auto t1 = std::chrono::steady_clock::now();
    if (st != 0) {
        std::fprintf(stderr, "failed (%d): %s\n", st, cmd.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// 1,000 descriptors shaped like the sample SDK's: toolchains copied from the
// host GCC application toolchain under new ids and names, rootstraps, and
// targets pairing them. None matches the benchmark's request.
void add_extra_descriptors(const std::string& plugins) {
    std::string tc = slurp(plugins + "/gcc-12-host.app.xml");
    for (int i = 0; i < 334; ++i) {
        std::string id = "extra-" + std::to_string(i);
        std::string t = replace_all(tc, "id=\"gcc-12-host.app\"", "id=\"" + id + ".tool\"");
        t = replace_all(t, "name=\"GCC-12\"", "name=\"Extra-" + std::to_string(i) + "\"");
        spill(plugins + "/" + id + ".tool.xml", t);
        spill(plugins + "/" + id + ".root.xml",
              "<?xml version=\"1.0\"?>\n<extension point=\"rootstrapDefinition\">\n"
              "  <rootstrap id=\"" + id + ".root\" name=\"Extra\" version=\"9." + std::to_string(i) +
                  "\" architecture=\"extra\" path=\"/\" supportToolchainType=\"gnu\">\n"
              "    <property key=\"DESCRIPTION\" value=\"benchmark filler\"/>\n"
              "  </rootstrap>\n</extension>\n");
        if (i < 332) {
            std::string target = id + ".root_" + id + ".tool";
            spill(plugins + "/" + target + ".xml",
                  "<?xml version=\"1.0\"?>\n<extension point=\"targetDefinition\"><target id=\"" + target +
                      "\" name=\"" + target + "\" rootstrapId=\"" + id + ".root\" toolchainId=\"" + id +
                      ".tool\"/></extension>\n");
        }
    }
}

struct Figures {
    double make_ms, vok_make_ms;
};

Figures measure(const std::string& proj, const std::string& vok_make_cmd, const std::string& make_cmd,
                int runs) {
    // Warm the caches and make sure both commands see an up-to-date build.
    time_ms(proj + "/Debug", vok_make_cmd);
    time_ms(proj, make_cmd);
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(time_ms(proj + "/Debug", vok_make_cmd));
        b.push_back(time_ms(proj, make_cmd));
    }
    return {median(b), median(a)};
}

void report(const char* what, const Figures& f) {
    std::printf("%-32s make %7.2f ms   vok_make %7.2f ms   overhead %7.2f ms (%.2fx)\n", what, f.make_ms,
                f.vok_make_ms, f.vok_make_ms - f.make_ms, f.vok_make_ms / f.make_ms);
}

}  // namespace

int main() {
    char self[1025];
    if (plat_executable_path(self, sizeof self) != 0) return 1;
    std::string build = fs::path(self).parent_path().parent_path().string();
    std::string source = fs::current_path().string();
    if (!fs::exists(source + "/examples/hello/Makefile")) {
        std::fprintf(stderr, "run from the source folder\n");
        return 2;
    }
    const int runs = 31;

    fs::path root = fs::temp_directory_path() / ("vok-rebuild-bench-" + std::to_string(std::random_device{}()));
    fs::remove_all(root);
    std::string sdk = (root / "sdk").string(), inst = sdk + "/tools/vok";
    std::string log;
    if (run_quiet("cmake --install " + in_quotes(build) + " --prefix " + in_quotes(inst), &log) != 0) {
        std::fprintf(stderr, "cmake --install failed:\n%s", log.c_str());
        return 1;
    }
    fs::create_directories(root / "data");
    spill(sdk + "/sdk.info", "ZAVRI_SDK_DATA_PATH=" + (root / "data").string() + "\n");
    std::string proj = (root / "workspace" / "hello").string();
    fs::create_directories(proj + "/Debug");
    for (const char* item : {"Makefile", "zavri-manifest.xml", "src"})
        fs::copy(source + "/examples/hello/" + item, proj + "/" + item, fs::copy_options::recursive);

    std::string arch;
    run_quiet("uname -m", &arch);
    while (!arch.empty() && (arch.back() == '\n' || arch.back() == '\r')) arch.pop_back();

    std::string vok_make = in_quotes(inst + "/bin/vok_make") + " -v 1.0 -a " + arch + " -t GCC-12 -p app all";
    // What the make action of the host GCC toolchain runs in the project folder.
    std::string make = "/usr/bin/make BUILD_CONFIG=Debug OUT=Debug/" + arch +
                       "-GCC-12 APP_ID=org.zavri.sample.hello SDK_PATH=" + in_quotes(sdk) +
                       " CC=/usr/bin/gcc AR=/usr/bin/ar ARCH=" + arch + " SYSROOT=/ SYSROOT_LDFLAGS= all";

    std::printf("no-op rebuild of the sample application, median of %d runs each\n", runs);
    report("sample SDK (11 descriptors)", measure(proj, vok_make, make, runs));
    add_extra_descriptors(inst + "/plugins");
    report("with 1,000 extra descriptors", measure(proj, vok_make, make, runs));

    plat_chdir(build.c_str());
    fs::remove_all(root);
    return 0;
}
