// End-to-end tests of the built commands: what a project and a request look
// like, and a runner that starts a command in a chosen folder and collects
// its standard output and status (the installation is test_install.h's).
//
//   RunResult r = run_in(debug, {inst.bin("vok_make"), "-v", "2.4", ...});
//   auto runs = read_argrec(inst.argrec_log());
#ifndef VOK_TEST_FIXTURE_H
#define VOK_TEST_FIXTURE_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "test_install.h"
#include "test_util.h"

namespace vt {

// The key a toolchain's PROJECT_TYPE holds for a project type.
inline std::string artefact_type(const std::string& project_type) {
    return "org.zavri.nativecore.buildArtefactType." + project_type;
}

// A manifest with one ui-application element (no appid attribute when empty).
inline std::string manifest_xml(const std::string& appid) {
    return "<?xml version=\"1.0\"?>\n<manifest>\n  <ui-application" +
           (appid.empty() ? std::string() : xml_attrs({{"appid", appid}})) + "/>\n</manifest>\n";
}

struct RunResult {
    int status;
    std::string out;
    std::string err;  // standard error, by run_split only
};

// Where a run's standard error goes.
enum class StderrTo { Terminal, Out, Err };

// CR LF read as LF.
inline std::string read_lf(const std::string& path) {
    const std::string raw = read_file(path);
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    return text;
}

// Runs the words as one command in folder dir through the platform runner
// (no shell or command processor between) and returns its exit status and
// standard output (and standard error, as to says),
// collected in a file, with CR LF line ends read as LF. The built commands
// release nothing at exit by design, so leak detection is off for them.
inline RunResult run_with(const std::string& dir, const std::vector<std::string>& words, StderrTo to) {
    const bool with_stderr = to == StderrTo::Out;
    set_env("ASAN_OPTIONS", "detect_leaks=0");
    RunResult r{-1, "", ""};
    TempDir out_dir;
    const std::string out_file = out_dir.sub("stdout");
    const std::string err_file = out_dir.sub("stderr");
    FILE* err = to == StderrTo::Err ? std::fopen(err_file.c_str(), "wb") : nullptr;
    char saved_cwd[4096] = {0};
    if (plat_getcwd(saved_cwd, sizeof saved_cwd) != 0 || plat_chdir(dir.c_str()) != 0) return r;
    FILE* out = std::fopen(out_file.c_str(), "wb");
    if (out) {
        std::fflush(stdout);
#ifdef _WIN32  // the C runtime's names for the descriptor calls
        std::fflush(stderr);
        int saved_out = _dup(1), saved_err = _dup(2);
        _dup2(_fileno(out), 1);
        if (with_stderr) _dup2(_fileno(out), 2);
        if (err) _dup2(_fileno(err), 2);
        r.status = plat_run_words(words);
        std::fflush(stdout);
        _dup2(saved_out, 1);
        _dup2(saved_err, 2);
        _close(saved_out);
        _close(saved_err);
#else
        std::fflush(stderr);
        int saved_out = dup(1), saved_err = dup(2);
        dup2(fileno(out), 1);
        if (with_stderr) dup2(fileno(out), 2);
        if (err) dup2(fileno(err), 2);
        r.status = plat_run_words(words);
        std::fflush(stdout);
        dup2(saved_out, 1);
        dup2(saved_err, 2);
        close(saved_out);
        close(saved_err);
#endif
        std::fclose(out);
    }
    if (err) std::fclose(err);
    plat_chdir(saved_cwd);
    r.out = read_lf(out_file);
    if (to == StderrTo::Err) r.err = read_lf(err_file);
    return r;
}

inline RunResult run_in(const std::string& dir, const std::vector<std::string>& words,
                        bool with_stderr = false) {
    return run_with(dir, words, with_stderr ? StderrTo::Out : StderrTo::Terminal);
}

// As run_in, with standard error apart in err.
inline RunResult run_split(const std::string& dir, const std::vector<std::string>& words) {
    return run_with(dir, words, StderrTo::Err);
}

// Installs the sample SDK of this build with `cmake --install` into prefix
// (the installation folder), run from folder dir.
inline RunResult install_sample_sdk(const std::string& dir, const std::string& prefix) {
    return run_in(dir, {"cmake", "--install", fs::path(VOK_BIN_DIR).parent_path().string(), "--prefix", prefix});
}

// The machine name `uname -m` gives, without its line end.
inline std::string host_arch(const std::string& dir) {
    std::string a = run_in(dir, {"uname", "-m"}).out;
    while (!a.empty() && (a.back() == '\n' || a.back() == '\r')) a.pop_back();
    return a;
}

// True for the status of a program that ended with exit(-1).
inline bool is_status_minus_one(int status) { return status == -1 || status == 255; }

}  // namespace vt

#endif
