// The sample SDK installed with `cmake --install` into a temporary SDK root,
// for end-to-end tests that build projects through vok_make and the real vok
// and run what they built. POSIX only: the toolchains are the Debian host's.
#ifndef VOK_SDK_FIXTURE_H
#define VOK_SDK_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "test_util.h"
#include "third_party.h"

namespace vt {

// The first bytes of an ELF file: class (1 = 32-bit), type (3 = shared
// object or PIE) and machine (40 = ARM, 62 = x86-64).
struct Elf {
    bool ok = false;
    int elf_class = 0, type = 0, machine = 0;
};

inline Elf read_elf(const std::string& path) {
    std::string b = read_file(path);
    Elf e;
    if (b.size() < 20 || b.compare(0, 4, "\x7f" "ELF") != 0) return e;
    auto u16 = [&](size_t at) { return (unsigned char)b[at] | ((unsigned char)b[at + 1] << 8); };
    e.ok = true;
    e.elf_class = (unsigned char)b[4];
    e.type = u16(16);
    e.machine = u16(18);
    return e;
}

// The device rootstraps that scripts/rootstraps fetches (sysroots of
// Debian's armel and arm64 packages), by architecture.
inline std::string rootstrap_id(const std::string& arch) {
    return arch == "aarch64" ? "zavri-1.0-device64.core" : "zavri-1.0-device.core";
}
inline std::string rootstrap_cache() { return std::string(VOK_SOURCE_DIR) + "/build/rootstraps"; }
inline bool is_device_arch(const std::string& arch) { return arch == "armel" || arch == "aarch64"; }
const char kNoRootstraps[] = "no device rootstraps: run scripts/rootstraps";

// An SDK root with sdk.info and the installation in tools/vok, and a
// workspace for projects.
class SdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A launcher of the user's would change the compile lines the tests read.
        set_env("VOK_COMPILER_LAUNCHER", nullptr);
        install_sdk(tmp_.sub("sdk"));
        arch_ = host_arch(tmp_.path());
        ASSERT_FALSE(arch_.empty());
    }

    // Installs the SDK with its root in the folder root, which becomes the
    // fixture's SDK.
    void install_sdk(const std::string& root) {
        sdk_ = root;
        inst_ = sdk_ + "/tools/vok";
        RunResult r = install_sample_sdk(tmp_.path(), inst_);
        ASSERT_EQ(r.status, 0) << r.out;
        write_file(sdk_ + "/sdk.info", "ZAVRI_SDK_DATA_PATH=" + tmp_.sub("data") + "\n");
        std::filesystem::create_directories(tmp_.sub("data"));
        // The SDK's rootstraps folder is the fetched cache, shared read-only.
        std::error_code ec;
        if (std::filesystem::exists(rootstrap_cache(), ec))
            std::filesystem::create_directory_symlink(rootstrap_cache(), sdk_ + "/rootstraps");
    }

    // True when the device rootstrap of arch was not fetched: the test then
    // skips, or fails when VOK_REQUIRE_THIRD_PARTY is set (scripts/test sets it).
    bool rootstrap_missing(const std::string& arch) {
        if (vt::exists(rootstrap_cache() + "/" + rootstrap_id(arch) + "/.complete")) return false;
        if (std::getenv("VOK_REQUIRE_THIRD_PARTY")) ADD_FAILURE() << "the rootstrap for " << arch << " is missing";
        return true;
    }

    // The sysroot of a device architecture's rootstrap in this SDK.
    std::string sysroot(const std::string& arch) const { return sdk_ + "/rootstraps/" + rootstrap_id(arch); }

    // Copies the folder src into the workspace as NAME, with an empty Debug
    // folder to run vok_make from; returns the project folder.
    std::string copy_project(const std::string& src, const std::string& name) {
        std::string dst = tmp_.sub("workspace/" + name);
        std::filesystem::create_directories(tmp_.sub("workspace"));
        std::filesystem::copy(src, dst, std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(dst + "/Debug");
        std::filesystem::create_directories(dst + "/Debug");
        return dst;
    }

    // A new project NAME in the workspace holding these files (relative
    // path, content) and an empty Debug folder; returns the project folder.
    std::string new_project(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& files) {
        std::string dir = tmp_.sub("workspace/" + name);
        for (const auto& [path, content] : files) write_file(dir + "/" + path, content);
        std::filesystem::create_directories(dir + "/Debug");
        return dir;
    }

    // A copy of examples/NAME.
    std::string project(const std::string& name) {
        return copy_project(std::string(VOK_SOURCE_DIR) + "/examples/" + name, name);
    }

    // vok_make from the project's Debug folder with the given words.
    RunResult vok_make(const std::string& proj, std::vector<std::string> words, bool with_stderr = false) {
        words.insert(words.begin(), inst_ + "/bin/vok_make");
        return run_in(proj + "/Debug", words, with_stderr);
    }

    // The request words, then the make options.
    static std::vector<std::string> request(const std::string& arch, const std::string& tool,
                                            const std::string& type, std::vector<std::string> more = {}) {
        std::vector<std::string> w = {"-v", "1.0", "-a", arch, "-t", tool, "-p", type};
        w.insert(w.end(), more.begin(), more.end());
        return w;
    }

    // The target vok_make picks for a request on the sample SDK.
    std::string target(const std::string& arch, const std::string& tool, const std::string& type) const {
        bool device = is_device_arch(arch);
        std::string lower = tool == "LLVM-14" ? "llvm-14" : "gcc-12";
        return (device ? rootstrap_id(arch) : std::string("zavri-1.0-host.core")) + "_" + lower + "-" +
               (device ? arch : std::string("host")) + "." + type;
    }

    // A project's output folder for a configuration and target.
    static std::string out(const std::string& proj, const std::string& config, const std::string& target) {
        return proj + "/" + config + "/" + target;
    }

    // Runs a program built for arch: directly, or for a device under qemu
    // with the rootstrap as its library root.
    RunResult run_program(const std::string& arch, std::vector<std::string> words) {
        if (is_device_arch(arch))
            words.insert(words.begin(), {arch == "armel" ? "qemu-arm" : "qemu-aarch64", "-L", sysroot(arch)});
        return run_in(tmp_.path(), words);
    }

    TempDir tmp_;
    std::string sdk_, inst_, arch_;
};

// The sample SDK with the third-party projects of third_party.h.
class ThirdPartyTest : public SdkTest {
protected:
    // The fetched source tree of a project; empty when it was not fetched,
    // which fails the test when VOK_REQUIRE_THIRD_PARTY is set (scripts/test
    // sets it) and otherwise skips it.
    std::string source(const std::string& name) {
        std::string dir = third_party_dir(VOK_SOURCE_DIR, name);
        if (dir.empty() && std::getenv("VOK_REQUIRE_THIRD_PARTY"))
            ADD_FAILURE() << "the third-party sources of " << name << " are missing";
        return dir;
    }

    // A copy of lua's sources as a project on the make include.
    std::string lua_project(const std::string& src) {
        std::string proj = copy_project(src, "lua");
        write_file(proj + "/GNUmakefile", kLuaMakefile);
        return proj;
    }

    // Runs the lua interpreter built for arch on kLuaScript.
    RunResult run_lua(const std::string& arch, const std::string& lua) {
        std::string script = tmp_.sub("squares.lua");
        write_file(script, kLuaScript);
        return run_program(arch, {lua, script});
    }
};

}  // namespace vt

#endif
