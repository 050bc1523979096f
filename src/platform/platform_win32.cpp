// Windows half of the platform layer.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/command_words.h"

const char PLAT_SEP = '\\';
const char PLAT_PROGRAM_SUFFIX[] = ".exe";
const char PLAT_SEP_STR[] = "\\";
const char PLAT_REMOVE_FILE_FMT[] = "del \"%s\" /f/q";
const char PLAT_REMOVE_DIR_FMT[] = "rmdir \"%s\" /s/q";
const char PLAT_FALLBACK_SDK_DATA_DIR[] = "C:\\zavri-sdk-data";

// Text inside the system is UTF-8; the OS's wide calls take UTF-16. A text
// that is no valid UTF-8 converts to nothing (false), so that no call is made
// with a path other than the one named.
static bool to_wide(const char* utf8, std::wstring* out) {
    out->clear();
    if (!utf8 || !*utf8) return utf8 != NULL;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, NULL, 0);
    if (n <= 0) return false;
    out->resize((size_t)n);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &(*out)[0], n) != n) {
        out->clear();
        return false;
    }
    out->resize((size_t)n - 1);
    return true;
}

// UTF-8 of len wide characters (a lone surrogate becomes U+FFFD).
static std::string to_utf8(const wchar_t* wide, size_t len) {
    if (!wide || len == 0 || len > INT_MAX) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, (int)len, NULL, 0, NULL, NULL);
    if (n <= 0) return std::string();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, (int)len, &out[0], n, NULL, NULL);
    return out;
}

static std::string to_utf8(const wchar_t* wide) { return wide ? to_utf8(wide, wcslen(wide)) : std::string(); }

static bool is_wide_slash(wchar_t c) { return c == L'\\' || c == L'/'; }

// Below this length every call takes a path as it is; from it on (the limit
// of a folder CreateDirectoryW makes) a full path goes in the \\?\ form,
// which passes the 260-character limit of the path calls.
const size_t kShortPathMax = MAX_PATH - 12;

// The \\?\ form of a long path: made full (GetFullPathNameW, for a path
// relative to the working folder or its drive), separators as backslashes,
// "." and ".." taken out (that form takes every name literally), and
// \\?\UNC\ for a share. Unchanged when short or already in such a form.
static void long_form(std::wstring* path) {
    std::wstring& p = *path;
    if (p.size() < kShortPathMax) return;
    if (p.size() >= 4 && is_wide_slash(p[0]) && is_wide_slash(p[1]) && (p[2] == L'?' || p[2] == L'.') &&
        is_wide_slash(p[3]))
        return;
    std::wstring full(p.size() + MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(p.c_str(), (DWORD)full.size(), &full[0], NULL);
    if (n == 0) return;
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(p.c_str(), (DWORD)full.size(), &full[0], NULL);
        if (n == 0 || n >= full.size()) return;
    }
    full.resize(n);
    for (wchar_t& c : full)
        if (c == L'/') c = L'\\';
    // The root ("C:\" or "\\server\share\") stays; names after it are resolved.
    size_t root;
    std::wstring prefix;
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        root = 3;
        prefix = L"\\\\?\\";
    } else if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') {
        size_t server = full.find(L'\\', 2);
        size_t share = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
        if (share == std::wstring::npos) return;
        root = share + 1;
        prefix = L"\\\\?\\UNC\\";
        full.erase(0, 2);
        root -= 2;
    } else {
        return;
    }
    std::vector<std::wstring> parts;
    for (size_t at = root; at <= full.size();) {
        size_t end = full.find(L'\\', at);
        if (end == std::wstring::npos) end = full.size();
        std::wstring part = full.substr(at, end - at);
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::wstring out = prefix + full.substr(0, root);
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? L"\\" : L"") + parts[i];
    p.swap(out);
}

// A path as the wide calls take it (long ones in the \\?\ form); false (and
// no call to make) when it is missing or no valid UTF-8.
static bool wide_path(const char* path, std::wstring* out) {
    if (!path || !*path || !to_wide(path, out)) return false;
    long_form(out);
    return true;
}

int plat_executable_path(char* buf, size_t size) {
    if (!buf || size == 0) return -1;
    std::wstring w(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(NULL, &w[0], (DWORD)w.size());
        if (n == 0) return -1;
        // A full buffer means the path was cut: try a larger one.
        if (n < w.size()) {
            w.resize(n);
            break;
        }
        if (w.size() >= 32768) return -1;
        w.resize(w.size() * 2);
    }
    return plat_copy_bounded(buf, size, to_utf8(w.c_str()).c_str());
}

int plat_stat(const char* path, int* is_dir) {
    std::wstring w;
    if (!wide_path(path, &w)) return -1;
    // Unlike the C runtime's _stat, this takes a folder named with a
    // separator at its end.
    DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return -1;
    if (is_dir) *is_dir = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    return 0;
}

int plat_mkdir(const char* path) {
    std::wstring w;
    return wide_path(path, &w) && CreateDirectoryW(w.c_str(), NULL) ? 0 : -1;
}

// The folder's access list is inherited from its parent, as for any other.
int plat_mkdir_private(const char* path) { return plat_mkdir(path); }

int plat_is_private_dir(const char* path, std::string* why) {
    int is_dir = 0;
    if (plat_stat(path, &is_dir) != 0 || !is_dir) {
        if (why) *why = "not a folder";
        return 0;
    }
    return 1;
}

int plat_getcwd(char* buf, size_t size) {
    if (!buf || size == 0) return -1;
    DWORD n = GetCurrentDirectoryW(0, NULL);
    if (n == 0) return -1;
    std::wstring w(n, L'\0');
    n = GetCurrentDirectoryW((DWORD)w.size(), &w[0]);
    if (n == 0 || n >= w.size()) return -1;
    w.resize(n);
    return plat_copy_bounded(buf, size, to_utf8(w.c_str()).c_str());
}

int plat_chdir(const char* path) {
    std::wstring w;
    return wide_path(path, &w) && SetCurrentDirectoryW(w.c_str()) ? 0 : -1;
}

int plat_list_dir(const char* path, std::vector<std::string>* names) {
    names->clear();
    std::string pattern = path ? path : "";
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    std::wstring w;
    if (!wide_path(pattern.c_str(), &w)) return -1;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(w.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        // An empty drive root has no entries at all; a missing folder fails.
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    }
    do {
        if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
        names->push_back(to_utf8(fd.cFileName));
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return 0;
}

static std::string error_text(DWORD code);

FILE* plat_open_for_reading(const char* path, std::string* why, size_t max_size) {
    std::wstring w;
    if (!wide_path(path, &w)) {
        if (why) *why = path && *path ? "a file name that is not UTF-8" : "no file name";
        return NULL;
    }
    // Shared for deletion too, so that a replacement (plat_replace_file)
    // never waits on a reader.
    HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        if (why) *why = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? strerror(ENOENT) : error_text(err);
        return NULL;
    }
    int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | _O_TEXT);
    FILE* f = fd >= 0 ? _fdopen(fd, "r") : NULL;
    if (!f) {
        if (why) *why = strerror(errno);
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(h);
        return NULL;
    }
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        if (why) *why = "not a regular file";
        fclose(f);
        return NULL;
    }
    if ((unsigned long long)st.st_size > max_size) {
        if (why) *why = "larger than " + plat_size_text(max_size);
        fclose(f);
        return NULL;
    }
    return f;
}

int plat_getenv(const char* name, std::string* value) {
    std::wstring w;
    if (!name || !*name || !to_wide(name, &w)) return -1;
    const wchar_t* v = _wgetenv(w.c_str());
    if (!v) return -1;
    *value = to_utf8(v);
    return 0;
}

int plat_setenv(const char* name, const char* value) {
    std::wstring n, v;
    if (!name || !*name || !value || !to_wide(name, &n) || !to_wide(value, &v)) return -1;
    // The C runtime's copy (which plat_getenv reads) drops a variable set
    // empty; the OS's block, which the programs we start get, keeps it.
    if (_wputenv_s(n.c_str(), v.c_str()) != 0) return -1;
    return SetEnvironmentVariableW(n.c_str(), v.c_str()) ? 0 : -1;
}

int plat_unsetenv(const char* name) {
    std::wstring n;
    if (!name || !*name || !to_wide(name, &n)) return -1;
    // An empty value removes it from the C runtime's copy; NULL from the OS's block.
    if (_wputenv_s(n.c_str(), L"") != 0) return -1;
    return SetEnvironmentVariableW(n.c_str(), NULL) || GetLastError() == ERROR_ENVVAR_NOT_FOUND ? 0 : -1;
}

static bool ends_with_any_case(const std::string& text, const char* tail) {
    size_t n = strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

int plat_is_batch_file(const char* path) {
    std::string p = path ? path : "";
    return ends_with_any_case(p, ".bat") || ends_with_any_case(p, ".cmd");
}

std::string plat_command_processor(void) {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "C:\\Windows\\System32\\cmd.exe";
    return to_utf8(dir, n) + "\\cmd.exe";
}

// The file a program name stands for: ".exe" added when its last name has
// no extension, as the process start adds it.
static std::string program_file(const std::string& name) {
    size_t last = name.find_last_of("\\/:");
    size_t dot = name.rfind('.');
    bool extension = dot != std::string::npos && (last == std::string::npos || dot > last);
    return extension ? name : name + ".exe";
}

// A name with a separator or a drive names its file; any other is searched.
static bool is_searched(const std::string& name) { return name.find_first_of("\\/:") == std::string::npos; }

// Calls visit with each place a program of that name is looked for, until it
// returns true: the name itself when it is not searched, else the name in each
// full folder of PATH, in order. Never the working folder or the running
// program's own, which the process start would search before the system
// folder: a cmd.exe or make.exe planted there must not run.
template <typename Visit>
static void each_program_place(const std::string& name, Visit visit) {
    const std::string file = program_file(name);
    if (!is_searched(name)) {
        visit(file);
        return;
    }
    std::string dirs;
    if (plat_getenv("PATH", &dirs) != 0) return;
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(';', at);
        if (end == std::string::npos) end = dirs.size();
        std::string dir;
        for (size_t i = at; i < end; ++i)
            if (dirs[i] != '"') dir += dirs[i];  // a folder may stand in quotes
        at = end + 1;
        if (!plat_is_full_path(dir.c_str())) continue;
        if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
        if (visit(dir + file)) return;
    }
}

// The program file name stands for into *path: 0, or the Windows error that
// tells why there is none (ERROR_FILE_NOT_FOUND, or ERROR_DIRECTORY for a
// folder given by its path).
static DWORD find_program_file(const std::string& name, std::string* path) {
    DWORD why = ERROR_FILE_NOT_FOUND;
    each_program_place(name, [&](const std::string& place) {
        std::wstring w;
        DWORD attrs = wide_path(place.c_str(), &w) ? GetFileAttributesW(w.c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attrs == INVALID_FILE_ATTRIBUTES) return false;
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
            why = ERROR_DIRECTORY;
            return false;
        }
        *path = place;
        why = 0;
        return true;
    });
    // A folder on PATH that only shares the name is no reason of its own.
    if (why == ERROR_DIRECTORY && is_searched(name)) why = ERROR_FILE_NOT_FOUND;
    return why;
}

int plat_find_program(const char* name, std::string* path, std::string* why) {
    if (why) why->clear();
    std::string found;
    if (!name || !*name) return -1;
    DWORD err = find_program_file(name, &found);
    if (err == ERROR_DIRECTORY && why) *why = program_file(name) + " is a folder";
    if (err != 0) return -1;
    if (path) *path = found;
    return 0;
}

static bool is_slash(char c) { return c == '\\' || c == '/'; }

// End of the name that starts at i (the next separator or the end).
static size_t name_end(const char* path, size_t i) {
    while (path[i] && !is_slash(path[i])) ++i;
    return i;
}

// Length of "server\share\" (or as much of it as there is) from i.
static size_t share_root_end(const char* path, size_t i) {
    size_t end = name_end(path, i);  // server
    if (!path[end] || !path[end + 1]) return end + (path[end] ? 1 : 0);
    end = name_end(path, end + 1);  // share
    return path[end] ? end + 1 : end;
}

size_t plat_root_length(const char* path) {
    if (!path || !path[0]) return 0;
    if (path[1] == ':') return is_slash(path[2]) ? 3 : 2;
    if (!is_slash(path[0])) return 0;
    if (!is_slash(path[1])) return 1;
    // "\\?\" and "\\.\" name a drive or a share after them.
    if ((path[2] == '?' || path[2] == '.') && is_slash(path[3])) {
        const char* rest = path + 4;
        if (rest[0] && rest[1] == ':') return 4 + (is_slash(rest[2]) ? 3 : 2);
        if ((rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
            (rest[2] == 'C' || rest[2] == 'c') && is_slash(rest[3]))
            return share_root_end(path, 8);
        return name_end(path, 4) + (path[name_end(path, 4)] ? 1 : 0);
    }
    return share_root_end(path, 2);
}

int plat_is_full_path(const char* path) {
    if (!path || !path[0]) return 0;
    if (path[1] == ':') return is_slash(path[2]);
    return is_slash(path[0]) && is_slash(path[1]) && path[2] && !is_slash(path[2]);
}

struct plat_dir {
    std::wstring path;  // with a separator at the end
};

int plat_dir_open(const char* path, plat_dir** dir) {
    *dir = NULL;
    std::wstring w;
    if (!wide_path(path, &w)) return -1;
    DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? PLAT_DIR_MISSING : -1;
    }
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return -1;
    if (w.back() != L'\\' && w.back() != L'/') w += L'\\';
    *dir = new plat_dir{w};
    return 0;
}

void plat_dir_close(plat_dir* dir) { delete dir; }

// The entry's full path; false for a name that is not UTF-8.
static bool entry_path(const plat_dir* dir, const char* name, std::wstring* out) {
    std::wstring w;
    if (!dir || !name || !to_wide(name, &w)) return false;
    *out = dir->path + w;
    long_form(out);  // a short folder's entry may be past the limit
    return true;
}

int plat_dir_entries(plat_dir* dir, std::vector<plat_dir_entry>* entries) {
    entries->clear();
    if (!dir) return -1;
    std::wstring pattern = dir->path + L"*";
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        // An empty drive root has no entries at all.
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    }
    do {
        if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
        int kind = PLAT_KIND_FILE;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) kind = PLAT_KIND_UNKNOWN;
        else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) kind = PLAT_KIND_DIR;
        entries->push_back({to_utf8(fd.cFileName), kind});
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return 0;
}

// Nanoseconds since 1970 from a file time (100 ns steps since 1601).
static long long file_time_ns(const FILETIME& t) {
    unsigned long long ticks = ((unsigned long long)t.dwHighDateTime << 32) | t.dwLowDateTime;
    return (long long)(ticks - 116444736000000000ULL) * 100LL;
}

// The id of the file open at h, which GetFileInformationByHandle described
// as info: the change time (which no user sets back) from its basic
// information, 0 where the file system keeps none.
static void fill_file_id(HANDLE h, const BY_HANDLE_FILE_INFORMATION& info, plat_file_id* id) {
    if (!id) return;
    id->size = ((unsigned long long)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    id->mtime_ns = file_time_ns(info.ftLastWriteTime);
    FILE_BASIC_INFO basic;
    id->ctime_ns = 0;
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) && basic.ChangeTime.QuadPart != 0) {
        FILETIME t;
        t.dwLowDateTime = (DWORD)basic.ChangeTime.LowPart;
        t.dwHighDateTime = (DWORD)basic.ChangeTime.HighPart;
        id->ctime_ns = file_time_ns(t);
    }
    id->inode = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    id->device = info.dwVolumeSerialNumber;
}

int plat_dir_file_status(plat_dir* dir, const char* name, int* kind, plat_file_id* id) {
    std::wstring path;
    if (!entry_path(dir, name, &path)) return -1;
    // The attributes alone need no open; the change time and the file's
    // number do (following a link, as the attributes' open does not).
    if (!id || plat_names_device(name)) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
        if (kind) *kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PLAT_KIND_DIR : PLAT_KIND_FILE;
        if (id) {
            *id = plat_file_id{};
            id->size = ((unsigned long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
            id->mtime_ns = file_time_ns(data.ftLastWriteTime);
        }
        return 0;
    }
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    if (known) {
        if (kind) *kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PLAT_KIND_DIR : PLAT_KIND_FILE;
        fill_file_id(h, info, id);
    }
    CloseHandle(h);
    return known ? 0 : -1;
}

static int read_file_w(const std::wstring& path, std::string* content, plat_file_id* id, size_t max_size) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return 1;
    }
    const unsigned long long size = ((unsigned long long)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    if (size > max_size) {
        CloseHandle(h);
        return PLAT_READ_TOO_LARGE;
    }
    fill_file_id(h, info, id);
    std::string data;
    char buf[65536];
    DWORD n = 0;
    for (;;) {
        if (!ReadFile(h, buf, sizeof buf, &n, NULL)) {
            CloseHandle(h);
            return -1;
        }
        if (n == 0) break;
        if (n > max_size - data.size()) {  // grew past the bound meanwhile
            CloseHandle(h);
            return PLAT_READ_TOO_LARGE;
        }
        data.append(buf, n);
    }
    CloseHandle(h);
    content->swap(data);
    return 0;
}

int plat_read_trusted_file(const char* path, const std::function<unsigned long long()>& bound,
                           std::string* content, plat_file_id* id, std::string* why) {
    content->clear();
    std::wstring w;
    if (!wide_path(path, &w)) return -1;
    size_t cut = w.find_last_of(L"\\/");
    if (cut != std::wstring::npos && !plat_is_private_dir(to_utf8(w.substr(0, cut).c_str()).c_str(), why))
        return PLAT_READ_NONE;  // no folder there
    // A link (a reparse point) is opened as itself, and then not read.
    HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? PLAT_READ_NONE : -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    int result = 0;
    unsigned long long size = 0;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        result = PLAT_READ_NONE;
    else if ((size = ((unsigned long long)info.nFileSizeHigh << 32) | info.nFileSizeLow) > bound())
        result = PLAT_READ_TOO_LARGE;
    if (id) *id = plat_file_id{};
    if (result == 0) fill_file_id(h, info, id);
    if (id) id->size = size;
    // Never more than the status said, as on POSIX.
    if (result == 0) {
        content->resize((size_t)size);
        size_t done = 0;
        while (done < content->size()) {
            DWORD chunk = content->size() - done > 0x10000 ? 0x10000 : (DWORD)(content->size() - done);
            DWORD n = 0;
            if (!ReadFile(h, &(*content)[done], chunk, &n, NULL)) result = -1;
            if (result != 0 || n == 0) break;
            done += n;
        }
        content->resize(result == 0 ? done : 0);
    }
    CloseHandle(h);
    return result;
}

int plat_read_regular_file(const char* path, std::string* content, plat_file_id* id, size_t max_size) {
    content->clear();
    std::wstring w;
    if (!wide_path(path, &w)) return -1;
    return read_file_w(w, content, id, max_size);
}

int plat_dir_read_file(plat_dir* dir, const char* name, std::string* content, plat_file_id* id,
                       size_t max_size) {
    content->clear();
    std::wstring path;
    if (!entry_path(dir, name, &path)) return -1;
    return read_file_w(path, content, id, max_size);
}

int plat_is_bare_drive(const char* path) { return path && path[0] && path[1] == ':' && !path[2]; }

int plat_names_device(const char* name) { return plat_is_device_name(name); }

int plat_resolve_drive_relative(const char* path, std::string* full) {
    if (!path || !path[0] || path[1] != ':' || is_slash(path[2])) return 0;
    std::wstring w;
    if (!to_wide(path, &w)) return 0;
    std::wstring out(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(w.c_str(), (DWORD)out.size(), &out[0], NULL);
    if (n >= out.size()) {
        out.resize(n);
        n = GetFullPathNameW(w.c_str(), (DWORD)out.size(), &out[0], NULL);
    }
    if (n == 0 || n >= out.size()) return 0;
    out.resize(n);
    *full = to_utf8(out.c_str());
    return 1;
}

// Text of a Windows error code, without its line end.
static std::string error_text(DWORD code) {
    wchar_t* msg = NULL;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             NULL, code, 0, reinterpret_cast<wchar_t*>(&msg), 0, NULL);
    std::string s = n ? to_utf8(msg, n) : std::string();
    if (msg) LocalFree(msg);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    if (s.empty()) s = "error " + std::to_string((unsigned long)code);
    return s;
}

// Files removed however the process ends (plat_remove_at_exit).
namespace {

const int kExitSlots = 16;
const size_t kExitPathMax = 1024;
wchar_t exit_paths[kExitSlots][kExitPathMax];
volatile LONG exit_used[kExitSlots];

// Runs at exit and on the console handler's own thread.
void remove_registered(void) {
    for (int i = 0; i < kExitSlots; ++i)
        if (InterlockedExchange(&exit_used[i], 0)) DeleteFileW(exit_paths[i]);
}

// Our console shows UTF-8 while we run (see plat_init_main); a program we
// start gets the console's own code page back, since it writes in that one.
volatile LONG console_code_page = 0;  // the console's own, when we changed it

void restore_console_code_page(void) {
    UINT page = (UINT)console_code_page;
    if (page) SetConsoleOutputCP(page);
}

// Whether a step runs, and whether Ctrl+C or Ctrl+Break came while it ran.
enum { kNoStep = 0, kStepRuns = 1, kStepInterrupted = 2 };
volatile LONG step_state = kNoStep;
// Set whenever no step runs, so that a closing console can wait for one.
HANDLE step_ended = NULL;
// How long a closing console, a logoff or a shutdown waits for the running
// step (which got the event too) before the files go: Windows ends the
// process a few seconds after the event.
const DWORD kCloseWaitMs = 2000;

// Ctrl+C and Ctrl+Break reach every program on the console, so the running
// step got the event as well: we wait for it to end, then end as the event
// would have ended us. Any other event, or one outside a step, ends the
// process at once, with the files and the code page put back first.
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        if (InterlockedCompareExchange(&step_state, kStepInterrupted, kStepRuns) != kNoStep) return TRUE;
    } else if (step_state != kNoStep && step_ended) {
        WaitForSingleObject(step_ended, kCloseWaitMs);
    }
    remove_registered();
    restore_console_code_page();
    return FALSE;  // the event then ends the process as it would have
}

void install_console_handler(void) {
    static LONG installed = 0;
    if (InterlockedExchange(&installed, 1)) return;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

LPTOP_LEVEL_EXCEPTION_FILTER previous_crash_filter = NULL;

// A crash puts the code page back and goes on as it would have.
LONG WINAPI restore_on_crash(EXCEPTION_POINTERS* info) {
    restore_console_code_page();
    return previous_crash_filter ? previous_crash_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// The end of a process whose step was interrupted: as Ctrl+C ends a console
// program, with its status, once the step has ended.
[[noreturn]] void end_interrupted(void) {
    fflush(stdout);
    fflush(stderr);
    remove_registered();
    restore_console_code_page();
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// While a program of ours starts and runs: the console's own code page.
struct child_console {
    child_console() {
        fflush(stdout);
        fflush(stderr);
        restore_console_code_page();
    }
    ~child_console() {
        if (console_code_page) SetConsoleOutputCP(CP_UTF8);
    }
    child_console(const child_console&) = delete;
    child_console& operator=(const child_console&) = delete;
};

// A step starts: from now on Ctrl+C and Ctrl+Break are noted (see
// on_console_event) until step_ends.
void step_starts(void) {
    install_console_handler();
    if (!step_ended) step_ended = CreateEventW(NULL, TRUE, TRUE, NULL);
    if (step_ended) ResetEvent(step_ended);
    InterlockedExchange(&step_state, kStepRuns);
}

// The step has ended; after an interrupt the process ends here, so that no
// further step starts.
void step_ends(void) {
    if (step_ended) SetEvent(step_ended);
    if (InterlockedExchange(&step_state, kNoStep) == kStepInterrupted) end_interrupted();
}

// Whether the standard handle is a console of its own (not redirected).
bool is_console(DWORD which) {
    DWORD mode;
    HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

}  // namespace

int plat_console_event(unsigned long event) { return on_console_event((DWORD)event) ? 1 : 0; }

void plat_init_main(int* argc, char*** argv) {
    std::vector<std::string> words;
    plat_split_command_line(to_utf8(GetCommandLineW()).c_str(), &words);
    if (!words.empty()) {
        // Kept until the process ends, as the runtime's own argv is.
        static std::vector<std::string> kept;
        static std::vector<char*> pointers;
        kept = words;
        pointers.clear();
        for (std::string& w : kept) pointers.push_back(&w[0]);
        pointers.push_back(NULL);
        *argc = (int)kept.size();
        *argv = pointers.data();
    }
    // Only a console we write to is switched (standard error's when standard
    // output is redirected), and only the output code page: input is read
    // through the wide calls alone. Whichever way the process ends, the
    // console gets its own page back.
    UINT page = GetConsoleOutputCP();
    if ((is_console(STD_OUTPUT_HANDLE) || is_console(STD_ERROR_HANDLE)) && page != 0 && page != CP_UTF8 &&
        SetConsoleOutputCP(CP_UTF8)) {
        InterlockedExchange(&console_code_page, (LONG)page);
        atexit(restore_console_code_page);
        install_console_handler();
        previous_crash_filter = SetUnhandledExceptionFilter(restore_on_crash);
    }
}

// Starts the command line, with std_out as its standard output when given,
// and returns the process; NULL, with *err set, when it cannot start. The
// program is found here (each_program_place) and named to the process start
// by its path, so that the start searches nothing itself.
static HANDLE start_process(const char* cmdline, HANDLE std_out, DWORD* err) {
    std::wstring line, app;
    std::vector<std::string> words;
    plat_split_command_line(cmdline, &words);
    std::string program;
    if (words.empty() || words[0].empty()) {
        *err = ERROR_FILE_NOT_FOUND;
        return NULL;
    }
    *err = find_program_file(words[0], &program);
    if (*err) return NULL;
    if (!to_wide(cmdline, &line) || !to_wide(program.c_str(), &app)) {
        *err = ERROR_INVALID_NAME;
        return NULL;
    }
    // The process start takes no \\?\ form: a program path that reaches the
    // limit cannot be started, whatever the manifest says.
    if (app.size() >= MAX_PATH) {
        *err = ERROR_FILENAME_EXCED_RANGE;
        return NULL;
    }
    // Windows would hand a batch file to the command processor, whose rules
    // are not the argument rules the words were quoted by.
    if (plat_is_batch_file(program.c_str())) {
        *err = ERROR_BAD_EXE_FORMAT;
        return NULL;
    }
    line.push_back(L'\0');  // CreateProcessW may write into the line it is given
    STARTUPINFOW si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (std_out) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = std_out;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION pi;
    // Under load wine's CreateProcess now and then fails with an internal
    // error having started nothing; a second try is then safe.
    for (int attempt = 0;; ++attempt) {
        if (CreateProcessW(app.c_str(), &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) break;
        *err = GetLastError();
        if (*err != ERROR_INTERNAL_ERROR || attempt == 2) return NULL;
    }
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Why a program did not start, in the words of a user: searched and not
// found, a path too long for the process start, no program, or the OS's text.
static std::string start_failure(const std::string& program, DWORD err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return is_searched(program) ? "command not found" : strerror(ENOENT);
    case ERROR_FILENAME_EXCED_RANGE:
        return "path too long (Windows starts no program whose path reaches " + std::to_string(MAX_PATH) +
               " characters)";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_DIRECTORY:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_INVALID_EXE_SIGNATURE:
        return "not a program";
    default:
        return error_text(err);
    }
}

static int wait_for(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    int status = GetExitCodeProcess(process, &code) ? (int)code : -1;
    CloseHandle(process);
    return status;
}

FILE* plat_divert_stdout(void) {
    fflush(stdout);
    int kept = _dup(_fileno(stdout));
    if (kept < 0) return NULL;
    FILE* out = _fdopen(kept, "wb");
    if (!out || _dup2(_fileno(stderr), _fileno(stdout)) < 0) {
        if (out)
            fclose(out);
        else
            _close(kept);
        return NULL;
    }
    return out;
}

int plat_run(const char* cmdline) {
    child_console console;
    step_starts();
    DWORD err = 0;
    HANDLE process = start_process(cmdline, NULL, &err);
    int status = -1;
    if (process) {
        status = wait_for(process);
    } else {
        std::vector<std::string> words;
        plat_split_command_line(cmdline, &words);
        const std::string program = words.empty() ? "" : words[0];
        fprintf(stderr, "%s: %s\n", program.c_str(), start_failure(program, err).c_str());
    }
    step_ends();
    return status;
}

int plat_run_words(const std::vector<std::string>& words) { return plat_run(plat_command_line(words).c_str()); }

// A process cannot become another program here.
int plat_run_last(const char* cmdline) { return plat_run(cmdline); }

static bool is_gone(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Sets *why to the text of code (prefixed with the path when it is not the
// one the caller named) and returns -1.
static int remove_failed(DWORD code, const std::wstring& path, const std::wstring& named, std::string* why) {
    if (why) *why = (path == named ? std::string() : to_utf8(path.c_str()) + ": ") + error_text(code);
    return -1;
}

// Runs the delete call; a read-only file or folder refuses it, so that
// attribute is taken away for a second try (and given back if that fails).
static DWORD delete_clearing_read_only(const std::wstring& path, BOOL (WINAPI* del)(LPCWSTR)) {
    if (del(path.c_str())) return 0;
    DWORD code = GetLastError();
    if (code != ERROR_ACCESS_DENIED) return code;
    DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY)) return code;
    DWORD writable = attrs & ~(DWORD)FILE_ATTRIBUTE_READONLY;
    if (!SetFileAttributesW(path.c_str(), writable ? writable : FILE_ATTRIBUTE_NORMAL)) return code;
    if (del(path.c_str())) return 0;
    code = GetLastError();
    SetFileAttributesW(path.c_str(), attrs);
    return code;
}

// Deletes the folder dir with everything below it; goes on past a failure
// and reports the first.
static int remove_folder(const std::wstring& dir, const std::wstring& named, std::string* why) {
    int result = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
            std::wstring child = dir + L"\\" + fd.cFileName;
            long_form(&child);
            std::string* child_why = result == 0 ? why : NULL;
            int r;
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                r = remove_folder(child, named, child_why);
            } else {
                // A file, or a link to a folder: the link goes, its target stays.
                bool is_dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                DWORD code = delete_clearing_read_only(child, is_dir ? RemoveDirectoryW : DeleteFileW);
                r = code == 0 || is_gone(code) ? 0 : remove_failed(code, child, named, child_why);
            }
            if (r != 0) result = -1;
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    DWORD code = delete_clearing_read_only(dir, RemoveDirectoryW);
    if (code != 0 && !is_gone(code) && result == 0) result = remove_failed(code, dir, named, why);
    return result;
}

// Deletes a file by its handle with POSIX semantics where the file system
// has them: the name goes at once, even while a scanner or the indexer still
// holds the file open sharing deletion, so that it can be made again at
// once. Elsewhere (FAT, older systems, wine) as DeleteFileW does.
static BOOL WINAPI delete_file_now(LPCWSTR path) {
    HANDLE h = CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (h != INVALID_HANDLE_VALUE) {
        // FILE_DISPOSITION_INFO_EX of Windows 10 1607: FILE_DISPOSITION_FLAG_DELETE | _POSIX_SEMANTICS.
        struct {
            DWORD flags;
        } info = {0x1 | 0x2};
        const FILE_INFO_BY_HANDLE_CLASS disposition_ex = (FILE_INFO_BY_HANDLE_CLASS)21;
        BOOL done = SetFileInformationByHandle(h, disposition_ex, &info, sizeof info);
        CloseHandle(h);
        if (done) return TRUE;
    }
    return DeleteFileW(path);
}

int plat_remove_file(const char* path, std::string* why) {
    std::wstring w;
    if (!wide_path(path, &w)) return remove_failed(ERROR_INVALID_NAME, L"", L"", why);
    // A scanner or the indexer holding the file for a moment makes the delete
    // fail: try again for up to 2 s, as a replacement does.
    plat_backoff backoff;
    plat_backoff_start(&backoff, 2000);
    DWORD code;
    do
        code = delete_clearing_read_only(w, delete_file_now);
    while ((code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) && plat_backoff_wait(&backoff));
    return code == 0 || is_gone(code) ? 0 : remove_failed(code, w, w, why);
}

int plat_remove_tree(const char* path, std::string* why) {
    std::wstring w;
    if (!wide_path(path, &w)) return remove_failed(ERROR_INVALID_NAME, L"", L"", why);
    DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        return is_gone(code) ? 0 : remove_failed(code, w, w, why);
    }
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return remove_failed(ERROR_DIRECTORY, w, w, why);
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
        DWORD code = delete_clearing_read_only(w, RemoveDirectoryW);
        return code == 0 || is_gone(code) ? 0 : remove_failed(code, w, w, why);
    }
    while (w.size() > 1 && (w.back() == L'\\' || w.back() == L'/')) w.pop_back();
    // A drive's root folder is not deleted with everything on it.
    if (w.size() == 1 || (w.size() == 2 && w[1] == L':')) return remove_failed(ERROR_ACCESS_DENIED, w, w, why);
    return remove_folder(w, w, why);
}

struct plat_pipe {
    FILE* f;
    HANDLE process;
};

plat_pipe* plat_pipe_open(const char* cmd) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) return nullptr;
    // Only the writing end goes to the program.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE process;
    {
        child_console console;
        DWORD err = 0;
        process = start_process(cmd, write_end, &err);
    }
    CloseHandle(write_end);
    if (!process) {
        CloseHandle(read_end);
        return nullptr;
    }
    // Text mode: CR LF line ends are read as LF.
    int fd = _open_osfhandle((intptr_t)read_end, _O_RDONLY | _O_TEXT);
    if (fd < 0) CloseHandle(read_end);
    FILE* f = fd >= 0 ? _fdopen(fd, "rt") : NULL;
    if (!f && fd >= 0) _close(fd);
    plat_pipe* p = f ? static_cast<plat_pipe*>(malloc(sizeof(plat_pipe))) : NULL;
    if (!p) {
        if (f) fclose(f);
        wait_for(process);
        return nullptr;
    }
    p->f = f;
    p->process = process;
    return p;
}

int plat_pipe_read_line(plat_pipe* p, char* buf, size_t size) {
    if (!p || size < 2 || size > INT_MAX) return -1;
    return fgets(buf, (int)size, p->f) ? 0 : -1;
}

int plat_pipe_close(plat_pipe* p) {
    if (!p) return -1;
    fclose(p->f);  // a writer still running gets a broken pipe instead of blocking
    int status = wait_for(p->process);
    free(p);
    return status;
}

// A folder's name as the registry or the environment gives it: blanks and
// line ends around it dropped; empty when nothing is left.
static std::string trimmed_folder(const std::string& text) {
    size_t lead = text.find_first_not_of(" \t\r\n");
    if (lead == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(lead, last - lead + 1);
}

// The value "Local AppData" of the user's Shell Folders key, read from the
// registry itself (the "reg" program would print it in the console's code
// page); empty when the key or the value is missing.
static std::string shell_folders_local_appdata(void) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::string();
    DWORD type = 0, bytes = 0;
    std::wstring value;
    LONG rc = RegQueryValueExW(key, L"Local AppData", NULL, &type, NULL, &bytes);
    if (rc == ERROR_SUCCESS && type == REG_SZ && bytes > 0) {
        value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        rc = RegQueryValueExW(key, L"Local AppData", NULL, &type, reinterpret_cast<BYTE*>(&value[0]),
                              &bytes);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return std::string();
    return trimmed_folder(to_utf8(value.c_str()));
}

int plat_known_local_appdata(std::string* dir) {
    dir->clear();
    PWSTR path = NULL;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, NULL, &path) == S_OK && path)
        *dir = trimmed_folder(to_utf8(path));
    CoTaskMemFree(path);  // also when the call failed
    return dir->empty() ? -1 : 0;
}

int plat_local_appdata_dir(char* buf, size_t size, std::string* note) {
    if (note) note->clear();
    // Services, CI runners and remote sessions may lack the Shell Folders
    // value: the known folder, then the environment, answer for it.
    std::string dir = shell_folders_local_appdata();
    if (dir.empty()) plat_known_local_appdata(&dir);
    if (dir.empty()) {
        std::string env;
        if (plat_getenv("LOCALAPPDATA", &env) == 0 && plat_is_full_path(env.c_str())) dir = trimmed_folder(env);
    }
    if (dir.empty()) {
        if (note)
            *note = "the user's data folder comes from the registry value \"Local AppData\" of the current user, "
                    "the known folder LocalAppData or LOCALAPPDATA, and none is set";
        return -1;
    }
    return plat_copy_bounded(buf, size, dir.c_str());
}

int plat_msys_base_dir(const char* install_dir, char* buf, size_t size) {
    if (!buf || size == 0) return -1;
    int n = snprintf(buf, size, "%s/../mingw/msys/1.0", install_dir ? install_dir : "");
    if (n < 0 || (size_t)n >= size) {
        buf[0] = '\0';
        return -1;
    }
    return 0;
}

int plat_is_writable_dir(const char* path) {
    std::wstring w;
    if (!wide_path(path, &w)) return 0;
    std::wstring probe = w + L"\\.vok-write-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (h == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(h);
    return 1;
}

int plat_process_id(void) { return (int)GetCurrentProcessId(); }

int plat_parent_process(int*, std::string*) { return -1; }

int plat_process_exists(int pid) {
    if (pid <= 0) return 0;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)pid);
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;  // another user's runs
    DWORD code = 0;
    int alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE ? 1 : 0;
    CloseHandle(h);
    return alive;
}

namespace {

int fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return -2;
}

// Writes data into the new file h, named path, and closes it; flushed to
// disk first when sync is set. 0, or the Windows error code; the file is
// removed on failure.
DWORD fill_and_close(HANDLE h, const std::wstring& path, const char* data, size_t len, bool sync) {
    DWORD err = 0;
    size_t done = 0;
    while (!err && done < len) {
        DWORD chunk = len - done > 0x10000 ? 0x10000 : (DWORD)(len - done);
        DWORD n = 0;
        if (!WriteFile(h, data + done, chunk, &n, NULL))
            err = GetLastError();
        else if (n == 0)
            err = ERROR_WRITE_FAULT;
        done += n;
    }
    if (!err && sync && !FlushFileBuffers(h)) err = GetLastError();
    if (!CloseHandle(h) && !err) err = GetLastError();
    if (err) DeleteFileW(path.c_str());
    return err;
}

}  // namespace

int plat_replace_file(const char* path, const char* data, size_t len, int flags, std::string* why) {
    if (!path || !*path || (!data && len)) return fail(why, "no file name");
    std::wstring wpath;
    if (!wide_path(path, &wpath)) return fail(why, "a file name that is not UTF-8");
    std::string text;
    if (flags & PLAT_WRITE_TEXT) {
        text.reserve(len + len / 16);
        for (size_t i = 0; i < len; ++i) {
            if (data[i] == '\n') text += '\r';
            text += data[i];
        }
        data = text.data();
        len = text.size();
    }
    if (flags & PLAT_WRITE_NEW) {
        HANDLE h = CreateFileW(wpath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = GetLastError();
            if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) return -1;
            return fail(why, error_text(err));
        }
        DWORD err = fill_and_close(h, wpath, data, len, false);
        return err ? fail(why, error_text(err)) : 0;
    }
    DWORD attrs = GetFileAttributesW(wpath.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return fail(why, "not a regular file");

    static unsigned counter = 0;
    std::wstring tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = wpath + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L".tmp";
        h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return fail(why, error_text(GetLastError()));
    }
    if (h == INVALID_HANDLE_VALUE) return fail(why, "no free name for a temporary file");
    bool sync = !(flags & PLAT_WRITE_NO_SYNC);
    DWORD err = fill_and_close(h, tmp, data, len, sync);
    if (err) return fail(why, error_text(err));
    // Another process reading the file (one that did not share deletion)
    // holds the replacement back for a moment: try again for up to 2 s.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(tmp.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | (sync ? MOVEFILE_WRITE_THROUGH : 0))) {
            plat_remove_stale_replacements(path, PLAT_STALE_TEMP_AGE_S);
            return 0;
        }
        err = GetLastError();
        if ((err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) || attempt >= 200) break;
        Sleep(10);
    }
    DeleteFileW(tmp.c_str());
    return fail(why, error_text(err));
}

struct plat_lock {
    HANDLE h;
};

plat_lock* plat_lock_file(const char* path, int timeout_ms, std::string* why) {
    std::wstring wpath;
    if (!wide_path(path, &wpath)) {
        if (why) *why = "a file name that is not UTF-8";
        return nullptr;
    }
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        if (why) *why = "cannot open the lock file (" + error_text(GetLastError()) + ")";
        return nullptr;
    }
    plat_backoff backoff;
    plat_backoff_start(&backoff, timeout_ms);
    for (;;) {
        OVERLAPPED at;
        memset(&at, 0, sizeof at);
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
        DWORD err = GetLastError();
        if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING) {
            if (why) *why = "cannot lock (" + error_text(err) + ")";
            CloseHandle(h);
            return nullptr;
        }
        if (!plat_backoff_wait(&backoff)) {
            if (why) *why = "timed out after " + plat_wait_text(timeout_ms);
            CloseHandle(h);
            return nullptr;
        }
    }
    return new plat_lock{h};
}

void plat_unlock_file(plat_lock* lock) {
    if (!lock) return;
    CloseHandle(lock->h);  // closing the handle releases the lock
    delete lock;
}

namespace {

void install_exit_removal(void) {
    static bool installed = false;
    if (installed) return;
    installed = true;
    atexit(remove_registered);
    install_console_handler();
}

}  // namespace

int plat_remove_at_exit(const char* path) {
    std::wstring w;
    if (!wide_path(path, &w) || w.size() >= kExitPathMax) return -1;
    install_exit_removal();
    for (int i = 0; i < kExitSlots; ++i) {
        if (exit_used[i]) continue;
        memcpy(exit_paths[i], w.c_str(), (w.size() + 1) * sizeof(wchar_t));
        exit_used[i] = 1;
        return 0;
    }
    return -1;
}

void plat_keep_at_exit(const char* path) {
    std::wstring w;
    if (!wide_path(path, &w)) return;
    for (int i = 0; i < kExitSlots; ++i)
        if (exit_used[i] && w == exit_paths[i]) exit_used[i] = 0;
}
