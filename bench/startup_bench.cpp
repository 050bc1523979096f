// Start-up cost as an installation grows: the registry and the three
// catalogues loading N rootstraps, N toolchains and N targets, against a loop
// that only parses and frees the same files.
#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "registry/plugin.h"

namespace {

using clock_type = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("vok-bench-" + std::to_string(rd()));
        fs::create_directories(path);
        path = fs::canonical(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string sub(const std::string& name) const { return (path / name).string(); }
};

std::string rootstrap_doc(int i) {
    std::string id = "rs" + std::to_string(i);
    return "<?xml version=\"1.0\"?>\n<extension point=\"rootstrapDefinition\">\n"
           "  <rootstrap id=\"" + id + "\" name=\"mobile\" version=\"" + std::to_string(i % 7) +
           ".0\" architecture=\"armel\" path=\"#{VOK_HOME}/rootstraps/" + id +
           "\" supportToolchainType=\"gcc\">\n"
           "    <property key=\"LINKER_FLAGS\" value=\"-lc -lm\"/>\n"
           "    <property key=\"COMPILER_FLAGS\" value=\"-I#{VOK_HOME}/include\"/>\n"
           "    <property key=\"DEV_PACKAGE\" value=\"core-" + id + "\"/>\n"
           "  </rootstrap>\n</extension>\n";
}

std::string toolchain_doc(int i) {
    std::string id = "tc" + std::to_string(i);
    return "<?xml version=\"1.0\"?>\n<extension point=\"toolchainDefinition\">\n"
           "  <toolchain id=\"" + id + "\" name=\"GCC-4.9\" version=\"4.9\" architecture=\"armel\" "
           "path=\"#{VOK_HOME}/toolchains/" + id + "\" toolchainType=\"gcc\">\n"
           "    <property key=\"PROJECT_TYPE\" value=\"app\"/>\n"
           "    <property key=\"COMPILER_PREFIX\" value=\"arm-linux-\"/>\n"
           "    <property key=\"SYSROOT_FLAG\" value=\"--sysroot\"/>\n"
           "    <tool name=\"CC\" path=\"#{VOK_HOME}/toolchains/" + id + "/bin/gcc\" version=\"4.9\"/>\n"
           "    <tool name=\"CXX\" path=\"#{VOK_HOME}/toolchains/" + id + "/bin/g++\" version=\"4.9\"/>\n"
           "    <action name=\"make\" description=\"build\">\n"
           "      <execute binaryPath=\"#{VOK_HOME}/bin/make\">\n"
           "        <input type=\"variable\" value=\"options\"/>\n"
           "        <input type=\"variable\" value=\"cliprojpath\"/>\n"
           "        <input type=\"tag\" value=\"" + id + ":tool:name:CC:path\"/>\n"
           "      </execute>\n"
           "      <execute script=\"/bin/sh\"><script>echo done</script>\n"
           "        <input type=\"string\" value=\"-k\"/>\n"
           "      </execute>\n"
           "    </action>\n"
           "  </toolchain>\n</extension>\n";
}

std::string target_doc(int i) {
    std::string r = "rs" + std::to_string(i), t = "tc" + std::to_string(i);
    return "<?xml version=\"1.0\"?>\n<extension point=\"targetDefinition\"><target id=\"" + r + "_" +
           t + "\" name=\"" + r + "_" + t + "\" rootstrapId=\"" + r + "\" toolchainId=\"" + t +
           "\"/></extension>\n";
}

void write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Peak resident memory of the process so far, in MiB (0 where unknown).
double peak_rss_mib() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes = {100, 1000, 10000};
    std::printf("%7s %7s %12s %12s %7s %12s %12s %10s\n", "N", "files", "parse ms", "startup ms",
                "ratio", "parse us/f", "startup us/f", "peak MiB");
    double per_file_first = 0, per_file_last = 0;
    bool ok = true;
    for (int n : sizes) {
        ScratchDir dir;
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i) {
            files.push_back(dir.sub("r" + std::to_string(i) + ".xml"));
            write(files.back(), rootstrap_doc(i));
            files.push_back(dir.sub("t" + std::to_string(i) + ".xml"));
            write(files.back(), toolchain_doc(i));
            files.push_back(dir.sub("g" + std::to_string(i) + ".xml"));
            write(files.back(), target_doc(i));
        }
        std::string plugin_dir = dir.path.string();
        std::vector<double> parse_times, startup_times;
        for (int r = 0; r <= runs; ++r) {  // run 0 warms the caches and is not counted
            auto t0 = clock_type::now();
            for (const auto& f : files) xmlFreeDoc(xmlReadFile(f.c_str(), NULL, 0));
            double parse = seconds_since(t0);

            t0 = clock_type::now();
            initialize_plugins(plugin_dir.data());
            initialize_rootstrap_mgt();
            initialize_toolchain_mgt();
            initialize_target_mgt();
            double startup = seconds_since(t0);
            string_list* ids = get_all_available_target_ids();
            int loaded = 0;
            for (string_list* e = ids; e; e = e->next) ++loaded;
            if (ids) remove_string_list(ids);
            if (loaded != n) {
                std::fprintf(stderr, "N=%d: %d targets loaded\n", n, loaded);
                return 1;
            }
            finalize_target_mgt();
            finalize_toolchain_mgt();
            finalize_rootstrap_mgt();
            finalize_plugins();
            if (r == 0) continue;
            parse_times.push_back(parse);
            startup_times.push_back(startup);
        }
        double parse = median(parse_times), startup = median(startup_times);
        double per_file = startup / files.size() * 1e6;
        if (n == sizes.front()) per_file_first = per_file;
        per_file_last = per_file;
        double ratio = startup / parse;
        ok = ok && ratio <= 1.5;
        std::printf("%7d %7zu %12.2f %12.2f %7.2f %12.2f %12.2f %10.1f\n", n, files.size(),
                    parse * 1e3, startup * 1e3, ratio, parse / files.size() * 1e6, per_file,
                    peak_rss_mib());
    }
    double growth = per_file_last / per_file_first;
    ok = ok && growth <= 1.5;
    std::printf("start-up time per descriptor, N=%d against N=%d: %.2fx\n", sizes.back(),
                sizes.front(), growth);
    std::printf("targets (start-up <= 1.5x parse-only, per-descriptor growth <= 1.5x): %s\n",
                ok ? "met" : "missed");
    xmlCleanupParser();
    return 0;
}
