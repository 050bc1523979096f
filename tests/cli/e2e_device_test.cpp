// Device development on the sample SDK's rootstraps, sysroots of Debian's
// armel and arm64 packages: C++ for aarch64 with GCC and for both devices
// with LLVM, a make-include application that finds sqlite3 through
// pkg-config and runs its test rule under the emulator, and libpng's own
// CMake build, unmodified, against the rootstrap's zlib with its pngtest run
// under qemu, built by GCC for armel and by LLVM for aarch64.
#include <gtest/gtest.h>

#include "test_util.h"

#ifndef _WIN32
#include <ostream>

#include "sdk_fixture.h"

namespace {

using vt::RunResult;
using vt::SdkTest;
using vt::ThirdPartyTest;

// ELF machine numbers.
int machine_of(const std::string& arch) { return arch == "aarch64" ? 183 : 40; }

struct Device {
    const char* arch;
    const char* tool;
};

void PrintTo(const Device& d, std::ostream* os) { *os << d.arch << " " << d.tool; }

std::string device_name(const ::testing::TestParamInfo<Device>& p) {
    std::string name = std::string(p.param.arch) + "_" + p.param.tool;
    for (char& c : name)
        if (!isalnum((unsigned char)c)) c = '_';
    return name;
}

class DeviceToolchain : public SdkTest, public ::testing::WithParamInterface<Device> {};

// The sample C++ application for each device toolchain but armel's GCC
// (which the SDK tests cover): a program for the device's machine, linked
// against the rootstrap's C++ runtime, that runs under qemu. LLVM is told
// the device's triplet.
TEST_P(DeviceToolchain, CppApplicationRunsUnderQemu) {
    const Device d = GetParam();
    if (rootstrap_missing(d.arch)) GTEST_SKIP() << vt::kNoRootstraps;
    std::string words = project("words");
    RunResult r = vok_make(words, request(d.arch, d.tool, "app", {"all", "-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string triplet = std::string(d.arch) == "aarch64" ? "aarch64-linux-gnu" : "arm-linux-gnueabi";
    const bool llvm = std::string(d.tool) == "LLVM-14";
    EXPECT_NE(r.out.find(llvm ? "/usr/bin/clang++ --target=" + triplet + " " : "/usr/bin/" + triplet + "-g++ "),
              std::string::npos)
        << r.out;
    const std::string program = out(words, "Debug", target(d.arch, d.tool, "app")) + "/words";
    EXPECT_EQ(vt::read_elf(program).machine, machine_of(d.arch));
    RunResult run = run_program(d.arch, {program});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, std::string("8 distinct words on ") + d.arch + ", \"be\" most often (2 times)\n");
}

INSTANTIATE_TEST_SUITE_P(Sdk, DeviceToolchain,
                         ::testing::Values(Device{"aarch64", "GCC-12"}, Device{"aarch64", "LLVM-14"},
                                           Device{"armel", "LLVM-14"}),
                         device_name);

// A make-include application on the rootstrap's sqlite3, found through
// $(PKG_CONFIG), whose test rule runs it with $(EMULATOR); for the host the
// emulator is empty.
const std::vector<std::pair<std::string, std::string>> kSqliteProject = {
    {"Makefile",
     "NAME := notes\n"
     "SOURCES := notes.c\n"
     "CPPFLAGS += $(shell $(PKG_CONFIG) --cflags sqlite3)\n"
     "LDLIBS += $(shell $(PKG_CONFIG) --libs sqlite3)\n"
     "include $(VOK_MK)\n"
     "check: all\n"
     "\t$(EMULATOR) $(PRODUCT)\n"
     "triplet:\n"
     "\t@echo 'triplet [$(TARGET_TRIPLET)] emulator [$(EMULATOR)]'\n"},
    {"notes.c",
     "#include <sqlite3.h>\n#include <stdio.h>\n"
     "static int row(void *u, int n, char **v, char **k) { (void)u; (void)n; (void)k; printf(\"%s\\n\", v[0]);"
     " return 0; }\n"
     "int main(void) {\n  sqlite3 *db;\n  if (sqlite3_open(\":memory:\", &db) != SQLITE_OK) return 1;\n"
     "  int rc = sqlite3_exec(db, \"create table t(x); insert into t values (6 * 7);"
     " select 'answer ' || x from t;\", row, 0, 0);\n"
     "  sqlite3_close(db);\n  return rc == SQLITE_OK ? 0 : 1;\n}\n"}};

TEST_F(SdkTest, PkgConfigFindsTheRootstrapsLibraries) {
    for (const std::string arch : {"armel", "aarch64"}) {
        SCOPED_TRACE(arch);
        if (rootstrap_missing(arch)) GTEST_SKIP() << vt::kNoRootstraps;
        std::string proj = new_project("notes-" + arch, kSqliteProject);
        RunResult r = vok_make(proj, request(arch, "GCC-12", "app", {"check", "triplet"}), true);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string root = sysroot(arch);
        // pkg-config answers from the sysroot, not from the host.
        EXPECT_NE(r.out.find(" -L" + root + "/usr/lib/"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nanswer 42\n"), std::string::npos) << r.out;
        const std::string emulator = arch == "armel" ? "qemu-arm" : "qemu-aarch64";
        const std::string triplet = arch == "armel" ? "arm-linux-gnueabi" : "aarch64-linux-gnu";
        EXPECT_NE(r.out.find("triplet [" + triplet + "] emulator [/usr/bin/" + emulator + "]\n"), std::string::npos)
            << r.out;
        EXPECT_EQ(vt::read_elf(out(proj, "Debug", target(arch, "GCC-12", "app")) + "/notes").machine,
                  machine_of(arch));
        // Without the kernel's handler for the device's programs, the test
        // goal says once that programs run by path cannot run.
        const std::string binfmt = "/proc/sys/fs/binfmt_misc/";
        const bool handler = vt::read_file(binfmt + "status").rfind("enabled", 0) == 0 &&
                             vt::read_file(binfmt + emulator).rfind("enabled", 0) == 0;
        EXPECT_EQ(r.out.find("note: the binfmt handler " + emulator + " is not active") != std::string::npos,
                  !handler)
            << r.out;
    }
    RunResult host = vok_make(new_project("notes-host", kSqliteProject), request(arch_, "GCC-12", "app", {"triplet"}));
    ASSERT_EQ(host.status, 0) << host.out;
    EXPECT_NE(host.out.find("emulator []\n"), std::string::npos) << host.out;
}

class LibpngBuild : public ThirdPartyTest, public ::testing::WithParamInterface<Device> {};

// libpng's own CMake build finds the rootstrap's zlib (not the host's), and
// its pngtest passes under qemu. Only the library and pngtest are built;
// the -D options reach CMake.
TEST_P(LibpngBuild, FindsTheRootstrapsZlib) {
    const std::string arch = GetParam().arch, tool = GetParam().tool;
    if (rootstrap_missing(arch)) GTEST_SKIP() << vt::kNoRootstraps;
    std::string src = source("libpng");
    if (src.empty()) GTEST_SKIP() << "no third-party sources: run scripts/third-party";
    std::string proj = copy_project(src, "libpng");
    RunResult r = vok_make(proj, request(arch, tool, "sharedLib",
                                         {"-c", "Release", "-DPNG_STATIC=OFF", "-DPNG_EXECUTABLES=OFF", "pngtest",
                                          "-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string folder = out(proj, "Release", target(arch, tool, "sharedLib"));
    const std::string cache = vt::read_file(folder + "/CMakeCache.txt");
    const std::string triplet = arch == "armel" ? "arm-linux-gnueabi" : "aarch64-linux-gnu";
    EXPECT_NE(cache.find("ZLIB_LIBRARY_RELEASE:FILEPATH=" + sysroot(arch) + "/usr/lib/" + triplet + "/libz.so\n"),
              std::string::npos)
        << cache;
    EXPECT_NE(cache.find("PNG_STATIC:BOOL=OFF\n"), std::string::npos);
    EXPECT_NE(r.out.find(tool == "LLVM-14" ? "The C compiler identification is Clang 14"
                                           : "The C compiler identification is GNU 12"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(vt::read_elf(folder + "/pngtest").machine, machine_of(arch));
    // pngtest writes pngout.png into the working folder.
    RunResult run = vt::run_in(folder, {arch == "armel" ? "qemu-arm" : "qemu-aarch64", "-L", sysroot(arch),
                                        folder + "/pngtest", proj + "/pngtest.png"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("PASS"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("libpng passes test"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Sdk, LibpngBuild, ::testing::Values(Device{"armel", "GCC-12"}, Device{"aarch64", "LLVM-14"}),
                         device_name);

}  // namespace

#else

// The sample SDK's device toolchains are a Debian host's.
TEST(DeviceTest, PosixOnly) { GTEST_SKIP() << "the sample SDK targets a Debian host"; }

#endif
