// The sample SDK's build action, run by the actions of its toolchains
// (descriptors made from sdk/toolchain.xml.in) as
//
//   vok-build make           <target words> <project> <configuration> <application id> <SDK root> <make options>
//   vok-build toolchain-file <target words> <file>
//
// "make" builds the project in its folder into <configuration>/<target>:
// with make (and the SDK's make include, share/vok/vok.mk of the
// installation this program is in), or with CMake when the project has a
// CMakeLists.txt and no makefile of its own that includes vok.mk; one build
// at a time in that folder. "toolchain-file" writes the target's CMake
// toolchain file ("-" for standard output).
//
// The target words, in the order of the descriptors' inputs: the C compiler,
// C++ compiler, archiver, ranlib, strip, make and cmake; the toolchain's
// architecture, name, cross prefix and project type key; the target id; the
// rootstrap's sysroot, link flags, system name, system processor and
// emulator; the toolchain's target triplet. A missing tag gives an empty
// word, so these always stand in their places; an argument the action lacks
// gives no word at all, so the count is checked.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/vok_util.h"
#include "config/layout.h"
#include "platform/command_words.h"
#include "platform/platform.h"

namespace {

const char kName[] = "vok-build";

struct target_words {
    std::string cc, cxx, ar, ranlib, strip, make, cmake, arch, toolchain_name, cross_compile, type_key,
        target, sysroot, root_ldflags, system_name, system_processor, emulator, triplet;
};
const int kTargetWords = 18;

[[noreturn]] void fail(const std::string& text) {
    fprintf(stderr, "%s: %s\n", kName, text.c_str());
    exit(2);
}

// The words of text split at blanks and line ends, empty ones dropped.
std::vector<std::string> blank_words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t\n", at)) != std::string::npos) {
        size_t end = text.find_first_of(" \t\n", at);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// text as one quoted CMake argument.
std::string cmake_quote(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '$' || c == ';') q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string cmake_words(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += " " + cmake_quote(w);
    return out;
}

std::string base_name(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// A device target: one whose sysroot is not the build machine's own root.
bool is_device(const target_words& t) { return !t.sysroot.empty() && t.sysroot != "/"; }

// LLVM's compilers build for the device when told its triplet.
bool needs_target_option(const target_words& t) {
    return is_device(t) && !t.triplet.empty() && base_name(t.cc).find("clang") != std::string::npos;
}

// The emulator's words, with the sysroot as qemu's library root.
std::vector<std::string> emulator_words(const target_words& t) {
    std::vector<std::string> words = blank_words(t.emulator);
    if (!words.empty() && is_device(t) && base_name(words[0]).rfind("qemu-", 0) == 0) {
        words.push_back("-L");
        words.push_back(t.sysroot);
    }
    return words;
}

// pkg-config's folders of the sysroot: the multiarch one, then the shared ones.
std::string pkg_config_libdir(const target_words& t) {
    std::string dirs = t.triplet.empty() ? "" : t.sysroot + "/usr/lib/" + t.triplet + "/pkgconfig:";
    return dirs + t.sysroot + "/usr/lib/pkgconfig:" + t.sysroot + "/usr/share/pkgconfig";
}

// The target's CMake toolchain file.
std::string toolchain_text(const target_words& t, const std::vector<std::string>& launcher) {
    std::string text = "# CMake toolchain file of the target " + t.target + " (" + t.toolchain_name + ", " +
                       t.arch + "),\n# written by the SDK's build action.\n";
    if (!t.system_name.empty()) {
        text += "set(CMAKE_SYSTEM_NAME " + cmake_quote(t.system_name) + ")\n";
        text += "set(CMAKE_SYSTEM_PROCESSOR " + cmake_quote(t.system_processor) + ")\n";
    }
    if (!t.triplet.empty()) text += "set(TARGET_TRIPLET " + cmake_quote(t.triplet) + ")\n";
    text += "set(CMAKE_C_COMPILER " + cmake_quote(t.cc) + ")\n";
    text += "set(CMAKE_CXX_COMPILER " + cmake_quote(t.cxx) + ")\n";
    if (needs_target_option(t)) {
        // Assembler sources go through the C compiler, which needs the target too.
        for (const char* lang : {"C", "CXX", "ASM"})
            text += std::string("set(CMAKE_") + lang + "_COMPILER_TARGET " + cmake_quote(t.triplet) + ")\n";
    }
    if (!launcher.empty()) {
        text += "set(CMAKE_C_COMPILER_LAUNCHER" + cmake_words(launcher) + ")\n";
        text += "set(CMAKE_CXX_COMPILER_LAUNCHER" + cmake_words(launcher) + ")\n";
    }
    text += "set(CMAKE_AR " + cmake_quote(t.ar) + " CACHE FILEPATH \"Archiver\")\n";
    text += "set(CMAKE_RANLIB " + cmake_quote(t.ranlib) + " CACHE FILEPATH \"Ranlib\")\n";
    text += "set(CMAKE_STRIP " + cmake_quote(t.strip) + " CACHE FILEPATH \"Strip\")\n";
    if (is_device(t)) {
        // The host's own root needs no sysroot: CMake would re-root every search.
        text += "set(CMAKE_SYSROOT " + cmake_quote(t.sysroot) + ")\n";
        text += "set(CMAKE_FIND_ROOT_PATH " + cmake_quote(t.sysroot) + ")\n";
        // The sysroot's libraries sit in Debian's multiarch folders.
        if (!t.triplet.empty()) text += "set(CMAKE_LIBRARY_ARCHITECTURE " + cmake_quote(t.triplet) + ")\n";
        text += "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n";
        for (const char* kind : {"LIBRARY", "INCLUDE", "PACKAGE"})
            text += std::string("set(CMAKE_FIND_ROOT_PATH_MODE_") + kind + " ONLY)\n";
        text += "set(ENV{PKG_CONFIG_SYSROOT_DIR} " + cmake_quote(t.sysroot) + ")\n";
        text += "set(ENV{PKG_CONFIG_LIBDIR} " + cmake_quote(pkg_config_libdir(t)) + ")\n";
        text += "set(ENV{PKG_CONFIG_PATH} \"\")\n";
    }
    if (!t.root_ldflags.empty()) {
        for (const char* kind : {"EXE", "SHARED", "MODULE"})
            text += std::string("set(CMAKE_") + kind + "_LINKER_FLAGS_INIT " + cmake_quote(t.root_ldflags) +
                    ")\n";
    }
    if (!t.emulator.empty()) text += "set(CMAKE_CROSSCOMPILING_EMULATOR" + cmake_words(emulator_words(t)) + ")\n";
    return text;
}

// Writes text to the file unless it already holds just that; true when it wrote.
bool write_if_changed(const std::string& path, const std::string& text) {
    std::string old;
    if (plat_read_regular_file(path.c_str(), &old, nullptr) == 0 && old == text) return false;
    std::string why;
    // No flush to disk: a file cut by a crash differs from the text and is
    // written again by the next build.
    if (plat_replace_file(path.c_str(), text.data(), text.size(), PLAT_WRITE_NO_SYNC, &why) != 0)
        fail("cannot write " + path + ": " + why);
    return true;
}

// Creates the folder and those above it (relative to the working directory).
void make_folders(const std::string& path) {
    for (size_t at = 0; at != std::string::npos;) {
        at = path.find_first_of("/\\", at + 1);
        std::string part = path.substr(0, at);
        int is_dir = 0;
        if (plat_stat(part.c_str(), &is_dir) == 0 && is_dir) continue;
        if (plat_mkdir(part.c_str()) != 0 && (plat_stat(part.c_str(), &is_dir) != 0 || !is_dir))
            fail("cannot create the folder " + part);
    }
}

// Enters the folder, named as a shell names it in $PWD (a relative one
// joined to base, the working directory when empty, and ".." taken off the
// text rather than through a link), and tells the programs we start so;
// returns that name.
std::string enter(const std::string& folder, std::string base) {
    char cwd[4096];
    if (base.empty() && plat_getcwd(cwd, sizeof cwd) == 0) base = cwd;
    std::string pwd = normalise_path_text(folder.c_str(), base.c_str());
    if (plat_chdir(pwd.c_str()) != 0) {
        if (plat_chdir(folder.c_str()) != 0) {
            fprintf(stderr, "%s: cannot enter the folder %s\n", kName, folder.c_str());
            exit(1);
        }
        pwd = plat_getcwd(cwd, sizeof cwd) == 0 ? cwd : folder;
    }
    plat_setenv("PWD", pwd.c_str());
    return pwd;
}

bool is_file(const char* path) {
    int is_dir = 1;
    return plat_stat(path, &is_dir) == 0 && !is_dir;
}

// A project built with CMake: one with a CMakeLists.txt, unless the makefile
// that make would read includes the SDK's make include.
bool uses_cmake() {
    if (!is_file("CMakeLists.txt")) return false;
    for (const char* makefile : {"GNUmakefile", "makefile", "Makefile"}) {
        if (!is_file(makefile)) continue;
        std::string content;
        plat_read_regular_file(makefile, &content, nullptr);
        return content.find("VOK_MK") == std::string::npos;
    }
    return true;
}

// The make include of this installation: <installation>/share/vok/vok.mk,
// this program being <installation>/libexec/vok-build.
std::string make_include() {
    char self[4096];
    if (plat_executable_path(self, sizeof self) != 0) fail("cannot find its own installation");
    std::string inst = self;
    for (int level = 0; level < 2; ++level) {
        size_t at = inst.find_last_of("/\\");
        inst = at == std::string::npos || at == 0 ? std::string(1, PLAT_SEP) : inst.substr(0, at);
    }
    if (inst.size() == 1) inst.clear();
    return inst + PLAT_SEP_STR + "share" + PLAT_SEP_STR + "vok" + PLAT_SEP_STR + "vok.mk";
}

void set(const char* name, const std::string& value) {
    if (plat_setenv(name, value.c_str()) != 0) fail(std::string("cannot set ") + name);
}

// The words that run program with the words.
std::vector<std::string> command(const std::string& program, const std::vector<std::string>& words) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), words.begin(), words.end());
    return all;
}

int status_of_run(int status) { return status < 0 ? 127 : status; }

// Runs make, the build's last step; when it succeeded the last line names
// the output folder.
int run_make(const std::vector<std::string>& words, const std::string& project, const std::string& out) {
    int status = status_of_run(plat_run_words(words));
    if (status == 0) printf("Built: %s/%s\n", project.c_str(), out.c_str());
    return status;
}

// Tests that run a device's program by its path (a script, add_test with a
// path) need the kernel to hand it to qemu: one line when that handler of
// the qemu-user-binfmt package is not active.
void note_inactive_binfmt(const target_words& t) {
    std::vector<std::string> emulator = blank_words(t.emulator);
    if (!is_device(t) || emulator.empty() || base_name(emulator[0]).rfind("qemu-", 0) != 0) return;
    const std::string handler = "/proc/sys/fs/binfmt_misc/" + base_name(emulator[0]);
    std::string state, all;
    if (plat_read_regular_file(handler.c_str(), &state, nullptr) == 0 && state.rfind("enabled", 0) == 0 &&
        plat_read_regular_file("/proc/sys/fs/binfmt_misc/status", &all, nullptr) == 0 &&
        all.rfind("enabled", 0) == 0)
        return;
    fprintf(stderr,
            "%s: note: the binfmt handler %s is not active: tests that run device programs by their path fail "
            "(package qemu-user-binfmt)\n",
            kName, base_name(emulator[0]).c_str());
}

// One build at a time in an output folder (an IDE's and a terminal's, say):
// the lock file inside it is held for the whole build, and a build that finds
// it taken says so after a second and waits as the settings' locks wait.
plat_lock* lock_output_folder(const std::string& pwd, const std::string& out) {
    make_folders(out);
    const std::string path = out + "/.vok-build.lock";
    const int first_ms = 1000;
    std::string why;
    plat_lock* lock = plat_lock_file(path.c_str(), first_ms, &why);
    if (!lock && why.rfind("timed out", 0) == 0) {
        fprintf(stderr, "%s: waiting for another build of %s\n", kName, (pwd + "/" + out).c_str());
        lock = plat_lock_file(path.c_str(), VOK_LOCK_WAIT_MS - first_ms, &why);
        if (!lock && why.rfind("timed out", 0) == 0) why = "timed out after " + plat_wait_text(VOK_LOCK_WAIT_MS);
    }
    if (!lock) fail("cannot lock " + pwd + "/" + path + ": " + why);
    return lock;
}

}  // namespace

int main(int argc, char** argv) {
    plat_init_main(&argc, &argv);
    std::string what = argc > 1 ? argv[1] : "";
    std::vector<std::string> rest;
    for (int i = 2 + kTargetWords; i < argc; ++i) rest.push_back(argv[i]);
    const char kFileUse[] = "toolchain-file needs the argument -file=<path>";
    const char kMakeUse[] =
        "make needs the arguments -cliprojpath, -clibuildconfig, -cliappid, -clisdkpath and -options";
    if (argc < 2 + kTargetWords) fail(what == "toolchain-file" ? kFileUse : kMakeUse);
    target_words t;
    std::string* fields[kTargetWords] = {
        &t.cc,      &t.cxx,          &t.ar,          &t.ranlib,      &t.strip,          &t.make,
        &t.cmake,   &t.arch,         &t.toolchain_name, &t.cross_compile, &t.type_key,  &t.target,
        &t.sysroot, &t.root_ldflags, &t.system_name, &t.system_processor, &t.emulator, &t.triplet};
    for (int i = 0; i < kTargetWords; ++i) *fields[i] = argv[2 + i];

    // A compiler launcher such as ccache or distcc, named by the user's
    // environment (VOK_COMPILER_LAUNCHER, its words split at blanks): it runs
    // each compile, the compiler's full path and arguments after its own words.
    std::string launcher_text;
    plat_getenv("VOK_COMPILER_LAUNCHER", &launcher_text);
    std::vector<std::string> launcher = blank_words(launcher_text);
    std::string unusable;
    if (!launcher.empty() && plat_find_program(launcher[0].c_str(), nullptr, &unusable) != 0)
        fail("the compiler launcher \"" + launcher[0] + "\" (VOK_COMPILER_LAUNCHER) " +
             (unusable.empty() ? "is not installed" : "cannot run: " + unusable));

    if (what == "toolchain-file") {
        if (rest.size() != 1) fail(kFileUse);
        std::string text = toolchain_text(t, launcher);
        if (rest[0] == "-") {
            fwrite(text.data(), 1, text.size(), stdout);
            return fflush(stdout) == 0 ? 0 : 2;
        }
        write_if_changed(rest[0], text);
        return 0;
    }

    if (what != "make" || rest.size() != 5) fail(kMakeUse);
    const std::string &config = rest[1], &appid = rest[2], &sdk = rest[3];
    const std::string pwd = enter(rest[0], "");
    const std::string out = config + "/" + t.target;
    // The include knows two configurations; any other word (a mistyped
    // "release", say) builds with the Debug flags, which the user should hear of.
    if (config != "Debug" && config != "Release")
        fprintf(stderr,
                "%s: warning: the configuration \"%s\" is neither Debug nor Release: it builds with the Debug "
                "flags\n",
                kName, config.c_str());

    // The make options back into the words the user typed; nothing
    // evaluates them.
    const std::vector<std::string> options = plat_options_words(rest[4]);

    // -DNAME=VALUE and -UNAME set and unset CMake's cache entries: they go
    // to CMake's configure, the other words to make.
    std::vector<std::string> cache_options, make_words;
    for (const auto& w : options)
        (w.size() > 2 && (w.compare(0, 2, "-D") == 0 || w.compare(0, 2, "-U") == 0) ? cache_options : make_words)
            .push_back(w);

    if (is_device(t)) {
        int is_dir = 0;
        if (plat_stat(t.sysroot.c_str(), &is_dir) != 0 || !is_dir)
            fprintf(stderr,
                    "%s: warning: the rootstrap's sysroot %s is missing: the device's libraries cannot be found\n",
                    kName, t.sysroot.c_str());
        // The device's libraries and their pkg-config files, never the
        // host's; qemu, run by the emulator word or by a binfmt handler,
        // finds the device's shared libraries in the sysroot.
        set("PKG_CONFIG_SYSROOT_DIR", t.sysroot);
        set("PKG_CONFIG_LIBDIR", pkg_config_libdir(t));
        set("PKG_CONFIG_PATH", "");
        set("QEMU_LD_PREFIX", t.sysroot);
    }
    for (const auto& w : make_words)
        if (w == "test" || w == "check") note_inactive_binfmt(t);

    plat_lock* lock = lock_output_folder(pwd, out);
    if (uses_cmake()) {
        const std::string toolchain = toolchain_text(t, launcher);
        write_if_changed(out + "/toolchain.cmake", toolchain);
        // What the last configure that succeeded was given. Configure runs
        // again when make's Makefile is missing or that changed; a configure
        // that fails leaves no record, so the next run configures again.
        const std::string record_path = out + "/vok-configure.txt";
        std::string record = "# The toolchain file and the cache options of the last configure.\n" + toolchain;
        for (const auto& w : cache_options) record += w + "\n";
        std::string old;
        if (!is_file((out + "/Makefile").c_str()) || plat_read_regular_file(record_path.c_str(), &old, nullptr) != 0 ||
            old != record) {
            std::string why;
            if (plat_remove_file(record_path.c_str(), &why) != 0 && is_file(record_path.c_str()))
                fail("cannot remove " + record_path + ": " + why);
            std::string type = t.type_key.substr(t.type_key.find_last_of('.') + 1);
            std::vector<std::string> words = {"-S", ".", "-B", out, "-G", "Unix Makefiles",
                                              "-DCMAKE_TOOLCHAIN_FILE=" + pwd + "/" + out + "/toolchain.cmake",
                                              "-DCMAKE_BUILD_TYPE=" + config, "-DCMAKE_MAKE_PROGRAM=" + t.make};
            if (type == "sharedLib" || type == "staticLib")
                words.push_back(std::string("-DBUILD_SHARED_LIBS=") + (type == "sharedLib" ? "ON" : "OFF"));
            words.insert(words.end(), cache_options.begin(), cache_options.end());
            int status = plat_run_words(command(t.cmake, words));
            if (status != 0) {
                fprintf(stderr, "%s: CMake's configure of %s failed (status %d)\n", kName, out.c_str(),
                        status_of_run(status));
                return status_of_run(status);
            }
            write_if_changed(record_path, record);
        }
        enter(out, pwd);
        int status = run_make(command(t.make, make_words), pwd, out);
        plat_unlock_file(lock);
        return status;
    }
    if (!cache_options.empty())
        fail("\"" + cache_options[0] + "\" is a CMake cache option, and this project is built with make");

    // The build's values reach make through its environment, where a makefile
    // or a sub-make that sets one of them for itself keeps its own (make's
    // command line would override them all the way down). The compilers get
    // the launcher in front.
    std::string mk;  // make takes a blank in a file name for a separator unless it is escaped
    for (char c : make_include()) mk += c == ' ' ? std::string("\\ ") : std::string(1, c);
    // Make hands a recipe to the shell after expanding its variables: the
    // launcher's words are quoted for the one and their "$" doubled for the
    // other, so that they reach the launcher as typed, as in CMake builds.
    std::string prefix;
    for (char c : posix_shell_line(launcher)) prefix += c == '$' ? std::string("$$") : std::string(1, c);
    if (!prefix.empty()) prefix += " ";
    // Everything the sysroot needs, for compiling and for linking alike: a
    // configure script links its tests with CFLAGS alone.
    std::string sdk_flags = "--sysroot=" + t.sysroot + (t.root_ldflags.empty() ? "" : " " + t.root_ldflags);
    set("VOK_MK", mk);
    const std::string target_option = needs_target_option(t) ? " --target=" + t.triplet : "";
    set("CC", prefix + t.cc + target_option);
    set("CXX", prefix + t.cxx + target_option);
    set("AR", t.ar);
    set("RANLIB", t.ranlib);
    set("STRIP", t.strip);
    set("CROSS_COMPILE", t.cross_compile);
    set("SDK_CFLAGS", sdk_flags);
    set("SDK_LDFLAGS", sdk_flags);
    set("SYSROOT", t.sysroot);
    set("BUILD_CONFIG", config);
    set("OUT", out);
    set("PROJECT_TYPE", t.type_key.substr(t.type_key.find_last_of('.') + 1));
    set("TARGET_TRIPLET", t.triplet);
    set("EMULATOR", is_device(t) ? joined(blank_words(t.emulator)) : "");
    set("ARCH", t.arch);
    set("APP_ID", appid);
    set("SDK_PATH", sdk);
    int status = run_make(command(t.make, make_words), pwd, out);
    plat_unlock_file(lock);
    return status;
}
