// The sample SDK's build action, run by the actions of its toolchains
// (descriptors made from sdk/toolchain.xml.in) as
//
//   vok-build make           <target words> <project> <configuration> <application id> <SDK root> <make options>
//   vok-build toolchain-file <target words> <file>
//
// "make" builds the project in its folder into <configuration>/<target>:
// with make (and the SDK's make include, share/vok/vok.mk of the
// installation this program is in), or with CMake when the project has a
// CMakeLists.txt and no makefile of its own that includes vok.mk; the process
// becomes make. "toolchain-file" writes the target's CMake toolchain file
// ("-" for standard output).
//
// The target words, in the order of the descriptors' inputs: the C compiler,
// C++ compiler, archiver, ranlib, strip, make and cmake; the toolchain's
// architecture, name, cross prefix and project type key; the target id; the
// rootstrap's sysroot, link flags, system name, system processor and
// emulator. A missing tag gives an empty word, so these always stand in
// their places; an argument the action lacks gives no word at all, so the
// count is checked.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/vok_util.h"
#include "platform/platform.h"

namespace {

const char kName[] = "vok-build";

struct target_words {
    std::string cc, cxx, ar, ranlib, strip, make, cmake, arch, toolchain_name, cross_compile, type_key,
        target, sysroot, root_ldflags, system_name, system_processor, emulator;
};
const int kTargetWords = 17;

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

// The target's CMake toolchain file.
std::string toolchain_text(const target_words& t, const std::vector<std::string>& launcher) {
    std::string text = "# CMake toolchain file of the target " + t.target + " (" + t.toolchain_name + ", " +
                       t.arch + "),\n# written by the SDK's build action.\n";
    if (!t.system_name.empty()) {
        text += "set(CMAKE_SYSTEM_NAME " + cmake_quote(t.system_name) + ")\n";
        text += "set(CMAKE_SYSTEM_PROCESSOR " + cmake_quote(t.system_processor) + ")\n";
    }
    text += "set(CMAKE_C_COMPILER " + cmake_quote(t.cc) + ")\n";
    text += "set(CMAKE_CXX_COMPILER " + cmake_quote(t.cxx) + ")\n";
    if (!launcher.empty()) {
        text += "set(CMAKE_C_COMPILER_LAUNCHER" + cmake_words(launcher) + ")\n";
        text += "set(CMAKE_CXX_COMPILER_LAUNCHER" + cmake_words(launcher) + ")\n";
    }
    text += "set(CMAKE_AR " + cmake_quote(t.ar) + " CACHE FILEPATH \"Archiver\")\n";
    text += "set(CMAKE_RANLIB " + cmake_quote(t.ranlib) + " CACHE FILEPATH \"Ranlib\")\n";
    text += "set(CMAKE_STRIP " + cmake_quote(t.strip) + " CACHE FILEPATH \"Strip\")\n";
    if (t.sysroot != "/") {
        // The host's own root needs no sysroot: CMake would re-root every search.
        text += "set(CMAKE_SYSROOT " + cmake_quote(t.sysroot) + ")\n";
        text += "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n";
        for (const char* kind : {"LIBRARY", "INCLUDE", "PACKAGE"})
            text += std::string("set(CMAKE_FIND_ROOT_PATH_MODE_") + kind + " ONLY)\n";
    }
    if (!t.root_ldflags.empty()) {
        for (const char* kind : {"EXE", "SHARED", "MODULE"})
            text += std::string("set(CMAKE_") + kind + "_LINKER_FLAGS_INIT " + cmake_quote(t.root_ldflags) +
                    ")\n";
    }
    if (!t.emulator.empty())
        text += "set(CMAKE_CROSSCOMPILING_EMULATOR" + cmake_words(blank_words(t.emulator)) + ")\n";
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

// The command line that runs program with the words.
std::string command(const std::string& program, const std::vector<std::string>& words) {
    std::string line = plat_quote_program(program);
    for (const auto& w : words) line += " " + plat_quote_word(w.c_str());
    return line;
}

int status_of_run(int status) { return status < 0 ? 127 : status; }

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
        &t.sysroot, &t.root_ldflags, &t.system_name, &t.system_processor, &t.emulator};
    for (int i = 0; i < kTargetWords; ++i) *fields[i] = argv[2 + i];

    // A compiler launcher such as ccache or distcc, named by the user's
    // environment (VOK_COMPILER_LAUNCHER, its words split at blanks): it runs
    // each compile, the compiler's full path and arguments after its own words.
    std::string launcher_text;
    plat_getenv("VOK_COMPILER_LAUNCHER", &launcher_text);
    std::vector<std::string> launcher = blank_words(launcher_text);
    if (!launcher.empty() && plat_find_program(launcher[0].c_str(), nullptr) != 0)
        fail("the compiler launcher \"" + launcher[0] + "\" (VOK_COMPILER_LAUNCHER) is not installed");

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

    // The make options back into the words the user typed: vok_make joined
    // them by the Windows argument rules, so they are split by the same
    // rules (after a program word, which follows rules of its own); nothing
    // evaluates them.
    std::vector<std::string> options;
    plat_split_command_line(("make " + rest[4]).c_str(), &options);
    options.erase(options.begin());

    if (uses_cmake()) {
        make_folders(out);
        bool changed = write_if_changed(out + "/toolchain.cmake", toolchain_text(t, launcher));
        if (changed || !is_file((out + "/CMakeCache.txt").c_str())) {
            std::string type = t.type_key.substr(t.type_key.find_last_of('.') + 1);
            std::vector<std::string> words = {"-S", ".", "-B", out, "-G", "Unix Makefiles",
                                              "-DCMAKE_TOOLCHAIN_FILE=" + pwd + "/" + out + "/toolchain.cmake",
                                              "-DCMAKE_BUILD_TYPE=" + config, "-DCMAKE_MAKE_PROGRAM=" + t.make};
            if (type == "sharedLib" || type == "staticLib")
                words.push_back(std::string("-DBUILD_SHARED_LIBS=") + (type == "sharedLib" ? "ON" : "OFF"));
            int status = plat_run(command(t.cmake, words).c_str());
            if (status != 0) return status_of_run(status);
        }
        enter(out, pwd);
        return status_of_run(plat_run_last(command(t.make, options).c_str()));
    }

    // The build's values reach make through its environment, where a makefile
    // or a sub-make that sets one of them for itself keeps its own (make's
    // command line would override them all the way down). The compilers get
    // the launcher in front.
    std::string mk;  // make takes a blank in a file name for a separator unless it is escaped
    for (char c : make_include()) mk += c == ' ' ? std::string("\\ ") : std::string(1, c);
    std::string prefix = launcher.empty() ? "" : joined(launcher) + " ";
    // Everything the sysroot needs, for compiling and for linking alike: a
    // configure script links its tests with CFLAGS alone.
    std::string sdk_flags = "--sysroot=" + t.sysroot + (t.root_ldflags.empty() ? "" : " " + t.root_ldflags);
    set("VOK_MK", mk);
    set("CC", prefix + t.cc);
    set("CXX", prefix + t.cxx);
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
    set("ARCH", t.arch);
    set("APP_ID", appid);
    set("SDK_PATH", sdk);
    return status_of_run(plat_run_last(command(t.make, options).c_str()));
}
