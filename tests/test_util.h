// Shared test fixtures: real temporary folders, file helpers, the argument
// recorder's log and running the built commands.
#ifndef VOK_TEST_UTIL_H
#define VOK_TEST_UTIL_H

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32  // the C runtime's names for environment and descriptor calls
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/platform.h"

namespace vt {

namespace fs = std::filesystem;

// A path from UTF-8 text and back, as the system keeps paths: the plain
// string forms of std::filesystem use the ANSI code page on Windows.
inline fs::path u8(const std::string& text) { return fs::u8path(text); }
inline std::string u8(const fs::path& path) { return path.u8string(); }

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        for (int i = 0; i < 100; ++i) {
            fs::path p = fs::temp_directory_path() /
                         ("vok-test-" + std::to_string(rd()) + std::to_string(i));
            std::error_code ec;
            if (fs::create_directory(p, ec)) {
                path_ = u8(fs::canonical(p));
                return;
            }
        }
        std::abort();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(u8(path_), ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() joined with a relative name, with the OS's separator.
    std::string sub(const std::string& rel) const { return u8((u8(path_) / u8(rel)).make_preferred()); }

private:
    std::string path_;
};

// The text of a fresh copy from the library, which is then freed; "<null>"
// for NULL.
inline std::string take_text(char* fresh) {
    std::string s = fresh ? fresh : "<null>";
    std::free(fresh);
    return s;
}

inline void write_file(const std::string& path, const std::string& content) {
    fs::path p = u8(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << content;
}

// Text as it may stand in an XML attribute or element.
inline std::string xml_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(u8(path), std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A death-test pattern that matches the text exactly. On Windows a death test
// runs the whole test again in a new process, whose temporary folders get new
// random names, so there any such name matches.
inline std::string exit_pattern(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::string("\\.^$*+?()[]{}|").find(text[i]) != std::string::npos) out += '\\';
        out += text[i];
#ifdef _WIN32
        if (i + 1 >= 9 && text.compare(i + 1 - 9, 9, "vok-test-") == 0) {
            while (i + 1 < text.size() && isdigit((unsigned char)text[i + 1])) ++i;
            out += "\\d+";
        }
#endif
    }
    return out;
}

inline bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(u8(path), ec);
}

// Path of a helper program built from tests/helpers/NAME.cpp.
inline std::string helper_path(const std::string& name) {
#ifdef _WIN32
    return (fs::path(VOK_HELPER_DIR) / (name + ".exe")).make_preferred().string();
#else
    return (fs::path(VOK_HELPER_DIR) / name).string();
#endif
}

// Path of a built command (vok_make, vok).
inline std::string command_path(const std::string& name) {
#ifdef _WIN32
    return (fs::path(VOK_BIN_DIR) / (name + ".exe")).make_preferred().string();
#else
    return (fs::path(VOK_BIN_DIR) / name).string();
#endif
}

// Sets (value non-null) or removes (null) an environment variable.
inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

// Sets an environment variable for the object's lifetime, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        set_env(name, value);
    }
    ~ScopedEnv() { set_env(name_.c_str(), had_ ? old_.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

// Sends standard output to standard error, so that a death test can match
// what a quitting report printed.
inline void stdout_to_stderr() {
    std::fflush(stdout);
#ifdef _WIN32
    _dup2(2, 1);
#else
    dup2(2, 1);
#endif
}

// A batch script that writes what it received as %~1 .. %~9 to the file
// named by BATREC_LOG, one "VOKWn=word" line each; an empty word leaves no
// line. (set prints a value as it is, whatever characters it holds; the file
// is in the ANSI code page.)
inline std::string batch_recorder() {
    std::string text = "@echo off\n";
    for (int i = 1; i <= 9; ++i) text += "set \"VOKW" + std::to_string(i) + "=%~" + std::to_string(i) + "\"\n";
    return text + ">>\"%BATREC_LOG%\" set VOKW";
}

// What batch_recorder wrote, with plain line ends.
inline std::string read_batch_log(const std::string& log) {
    std::string s = read_file(log);
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// Reads the log of the argrec helper: one entry per run, each the list of
// words (argv[1..]) that run received.
inline std::vector<std::vector<std::string>> read_argrec(const std::string& log) {
    std::vector<std::vector<std::string>> runs;
    std::string data = read_file(log);
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        if (nl == std::string::npos) break;
        std::string head = data.substr(pos, nl - pos);  // "argc N"
        pos = nl + 1;
        int n = std::atoi(head.c_str() + 5);
        std::vector<std::string> words;
        for (int i = 0; i < n; ++i) {
            nl = data.find('\n', pos);
            size_t len = std::strtoul(data.substr(pos, nl - pos).c_str(), nullptr, 10);
            words.push_back(data.substr(nl + 1, len));
            pos = nl + 1 + len + 1;
        }
        runs.push_back(words);
    }
    return runs;
}

// What the command processor hands on from a line it runs: a caret makes the
// next character literal and goes, outside double quotes only (a line whose
// quotes all carry carets never enters a quoted part).
inline std::string after_command_processor(const std::string& line) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (!quoted && line[i] == '^' && i + 1 < line.size()) {
            out += line[++i];
            continue;
        }
        if (line[i] == '"') quoted = !quoted;
        out += line[i];
    }
    return out;
}

// Polls for a condition the test controls; false when it did not come
// within two minutes.
template <typename Condition>
bool comes(Condition condition) {
    for (int i = 0; i < 12000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits until every file in dir is old enough for the catalogue cache to take
// it in: changed more than a second ago (two when its times are whole
// seconds). A test can set a modification time back but not a change time,
// so this waits out the real one.
inline void wait_until_settled(const std::string& dir) {
    long long until_ns = 0;
    plat_dir* d = nullptr;
    std::vector<plat_dir_entry> entries;
    if (plat_dir_open(dir.c_str(), &d) == 0 && plat_dir_entries(d, &entries) == 0) {
        for (const plat_dir_entry& e : entries) {
            int kind = 0;
            plat_file_id id{};
            if (plat_dir_file_status(d, e.name.c_str(), &kind, &id) != 0) continue;
            for (long long ns : {id.mtime_ns, id.ctime_ns})
                until_ns = std::max(until_ns, ns + (ns % 1000000000LL ? 1100000000LL : 2100000000LL));
        }
    }
    plat_dir_close(d);
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(until_ns))));
}

}  // namespace vt

#endif
