// The main job end to end: the sample SDK installed with `cmake --install`,
// vok_make run from a sample project's Debug folder, the real vok running the
// toolchain's make action, and the programs it built.
#include <gtest/gtest.h>

#include "test_util.h"

#ifndef _WIN32
#include <algorithm>

#include "fixture.h"

namespace {

namespace fs = std::filesystem;

using vt::RunResult;
using vt::run_in;

std::string host_arch(const std::string& dir) {
    std::string a = run_in(dir, {"uname", "-m"}).out;
    while (!a.empty() && (a.back() == '\n' || a.back() == '\r')) a.pop_back();
    return a;
}

// The first bytes of an ELF file: class (1 = 32-bit), type (3 = shared
// object or PIE) and machine (40 = ARM, 62 = x86-64).
struct Elf {
    bool ok = false;
    int elf_class = 0, type = 0, machine = 0;
};

Elf read_elf(const std::string& path) {
    std::string b = vt::read_file(path);
    Elf e;
    if (b.size() < 20 || b.compare(0, 4, "\x7f" "ELF") != 0) return e;
    auto u16 = [&](size_t at) { return (unsigned char)b[at] | ((unsigned char)b[at + 1] << 8); };
    e.ok = true;
    e.elf_class = (unsigned char)b[4];
    e.type = u16(16);
    e.machine = u16(18);
    return e;
}

fs::file_time_type mtime(const std::string& path) { return fs::last_write_time(path); }

// An SDK root with sdk.info and the installation in tools/vok, and a
// workspace holding copies of the sample projects.
class SdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk_ = tmp_.sub("sdk");
        inst_ = sdk_ + "/tools/vok";
        std::string build = fs::path(VOK_BIN_DIR).parent_path().string();
        RunResult r = run_in(tmp_.path(), {"cmake", "--install", build, "--prefix", inst_});
        ASSERT_EQ(r.status, 0) << r.out;
        vt::write_file(sdk_ + "/sdk.info", "ZAVRI_SDK_DATA_PATH=" + tmp_.sub("data") + "\n");
        fs::create_directories(tmp_.sub("data"));
        arch_ = host_arch(tmp_.path());
        ASSERT_FALSE(arch_.empty());
    }

    // Copies examples/NAME into the workspace; returns the project folder.
    std::string project(const std::string& name) {
        std::string src = std::string(VOK_SOURCE_DIR) + "/examples/" + name;
        std::string dst = tmp_.sub("workspace/" + name);
        fs::create_directories(dst + "/Debug");
        for (const char* item : {"Makefile", "zavri-manifest.xml", "src", "include"}) {
            if (fs::exists(src + "/" + item))
                fs::copy(src + "/" + item, dst + "/" + item, fs::copy_options::recursive);
        }
        return dst;
    }

    // vok_make from the project's Debug folder with the given words.
    RunResult vok_make(const std::string& proj, std::vector<std::string> words) {
        words.insert(words.begin(), inst_ + "/bin/vok_make");
        return run_in(proj + "/Debug", words);
    }

    // The request words, then the make options.
    static std::vector<std::string> request(const std::string& arch, const std::string& tool,
                                            const std::string& type, std::vector<std::string> more = {}) {
        std::vector<std::string> w = {"-v", "1.0", "-a", arch, "-t", tool, "-p", type};
        w.insert(w.end(), more.begin(), more.end());
        return w;
    }

    size_t plugin_count() {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(inst_ + "/plugins")) n += e.is_regular_file();
        return n;
    }

    vt::TempDir tmp_;
    std::string sdk_, inst_, arch_;
};

const char kGreeting[] = "Hello from org.zavri.sample.hello";

class HostToolchainTest : public SdkTest, public ::testing::WithParamInterface<const char*> {};

// Each host toolchain builds the three project types; the application runs
// and the libraries are what their type says.
TEST_P(HostToolchainTest, BuildsEveryProjectType) {
    const std::string tool = GetParam();
    const std::string out = "Debug/" + arch_ + "-" + tool;

    std::string hello = project("hello");
    RunResult r = vok_make(hello, request(arch_, tool, "app", {"all"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("APPLICATION_ID\t: org.zavri.sample.hello\n"), std::string::npos) << r.out;
    std::string program = hello + "/" + out + "/hello";
    RunResult run = run_in(tmp_.path(), {program});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(kGreeting) + " (" + arch_ + ", Debug build, assertions on)\n" +
                           "\"native code runs here\" has 4 words\n");

    std::string greet = project("greet");
    r = vok_make(greet, request(arch_, tool, "sharedLib"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("APPLICATION_ID\t: \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-fPIC"), std::string::npos) << r.out;
    Elf so = read_elf(greet + "/" + out + "/libgreet.so");
    EXPECT_TRUE(so.ok);
    EXPECT_EQ(so.type, 3);

    std::string calc = project("calc");
    r = vok_make(calc, request(arch_, tool, "staticLib"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(vt::read_file(calc + "/" + out + "/libcalc.a").compare(0, 8, "!<arch>\n"), 0);

    // One target per pair, written into the plugin folder.
    std::string lower = tool == "GCC-12" ? "gcc-12" : "llvm-14";
    for (const char* type : {"app", "sharedLib", "staticLib"}) {
        std::string id = "zavri-1.0-host.core_" + lower + "-host." + type;
        EXPECT_TRUE(vt::exists(inst_ + "/plugins/" + id + ".xml")) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Sdk, HostToolchainTest, ::testing::Values("GCC-12", "LLVM-14"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// The second build of an unchanged project creates no target, prints no
// creation notice and rebuilds nothing.
TEST_F(SdkTest, SecondBuildIsUpToDate) {
    std::string hello = project("hello");
    RunResult first = vok_make(hello, request(arch_, "GCC-12", "app"));
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("Info: Target has created. [zavri-1.0-host.core_gcc-12-host.app]\n"),
              std::string::npos) << first.out;
    std::string program = hello + "/Debug/" + arch_ + "-GCC-12/hello";
    auto built = mtime(program);
    size_t plugins = plugin_count();

    RunResult second = vok_make(hello, request(arch_, "GCC-12", "app"));
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.out.find("Target has created"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Nothing to be done"), std::string::npos) << second.out;
    EXPECT_EQ(plugin_count(), plugins);
    EXPECT_EQ(mtime(program), built);
}

// Release builds into its own folder with optimisation and without
// assertions; Debug keeps its own build.
TEST_F(SdkTest, ReleaseBuildsWithItsOwnFlags) {
    std::string hello = project("hello");
    RunResult debug = vok_make(hello, request(arch_, "GCC-12", "app"));
    ASSERT_EQ(debug.status, 0) << debug.out;
    EXPECT_NE(debug.out.find("-O0 -g"), std::string::npos) << debug.out;

    RunResult release = vok_make(hello, request(arch_, "GCC-12", "app", {"-c", "Release"}));
    ASSERT_EQ(release.status, 0) << release.out;
    EXPECT_NE(release.out.find("BUILD_CONFIG\t: Release\n"), std::string::npos) << release.out;
    EXPECT_NE(release.out.find("-O2 -DNDEBUG"), std::string::npos) << release.out;
    EXPECT_EQ(release.out.find("-O0"), std::string::npos) << release.out;

    RunResult run = run_in(tmp_.path(), {hello + "/Release/" + arch_ + "-GCC-12/hello"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::string(kGreeting) + " (" + arch_ + ", Release build, assertions off)\n"),
              std::string::npos) << run.out;
    EXPECT_TRUE(vt::exists(hello + "/Debug/" + arch_ + "-GCC-12/hello"));
}

// The armel application is a 32-bit ARM program built against the cross
// root, and it runs under qemu-arm.
TEST_F(SdkTest, ArmelApplicationRunsUnderQemu) {
    std::string hello = project("hello");
    RunResult r = vok_make(hello, request("armel", "GCC-12", "app", {"all", "-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("--sysroot=/usr/arm-linux-gnueabi"), std::string::npos) << r.out;
    std::string program = hello + "/Debug/armel-GCC-12/hello";
    Elf e = read_elf(program);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.elf_class, 1);
    EXPECT_EQ(e.machine, 40);

    RunResult run = run_in(tmp_.path(), {"qemu-arm", "-L", "/usr/arm-linux-gnueabi", program});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::string(kGreeting) + " (armel, Debug build, assertions on)\n"),
              std::string::npos) << run.out;
}

// A compile error fails the build: the request resolves and make runs, but
// vok_make exits with -1 and leaves no program behind.
TEST_F(SdkTest, FailingCompileFailsTheBuild) {
    std::string hello = project("hello");
    vt::write_file(hello + "/src/count.c", "int count_words(const char *text) { return text }\n");
    RunResult r = vok_make(hello, request(arch_, "GCC-12", "app"));
    EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status << r.out;
    EXPECT_NE(r.out.find("Info: Target has created."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-c -o Debug/" + arch_ + "-GCC-12/obj/count.o src/count.c"), std::string::npos) << r.out;
    EXPECT_FALSE(vt::exists(hello + "/Debug/" + arch_ + "-GCC-12/hello"));
}

}  // namespace

#else

// The sample SDK's toolchains are the GNU and LLVM compilers of a Debian
// host and its make action is a /bin/sh script: there is nothing to run it
// with on Windows.
TEST(SdkTest, PosixOnly) { GTEST_SKIP() << "the sample SDK targets a Debian host"; }

#endif
