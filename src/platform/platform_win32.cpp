// Windows half of the platform layer.
#include "platform/platform.h"

#include <direct.h>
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

const char PLAT_SEP = '\\';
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

int plat_executable_path(char* buf, size_t size) {
    if (!buf || size == 0 || size > 0x7fffffff) return -1;
    DWORD n = GetModuleFileNameA(NULL, buf, (DWORD)size);
    // A full buffer means the path was cut.
    if (n == 0 || n >= size) return -1;
    return 0;
}

int plat_stat(const char* path, int* is_dir) {
    struct _stat st;
    if (!path || _stat(path, &st) != 0) return -1;
    if (is_dir) *is_dir = (st.st_mode & _S_IFMT) == _S_IFDIR ? 1 : 0;
    return 0;
}

int plat_mkdir(const char* path) { return _mkdir(path) == 0 ? 0 : -1; }

int plat_getcwd(char* buf, size_t size) {
    if (!buf || size == 0 || size > INT_MAX) return -1;
    return _getcwd(buf, (int)size) ? 0 : -1;
}

int plat_chdir(const char* path) { return _chdir(path) == 0 ? 0 : -1; }

int plat_list_dir(const char* path, std::vector<std::string>* names) {
    std::string pattern = path ? path : "";
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    names->clear();
    if (h == INVALID_HANDLE_VALUE) {
        // An empty drive root has no entries at all; a missing folder fails.
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    }
    do {
        if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0) continue;
        names->push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return 0;
}

int plat_is_full_path(const char* path) { return path && path[0] && path[1] == ':'; }

int plat_is_bare_drive(const char* path) { return path && path[0] && path[1] == ':' && !path[2]; }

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

int plat_run(const char* cmdline) {
    fflush(stdout);
    fflush(stderr);
    // CreateProcess may write into the line it is given.
    if (!cmdline) cmdline = "";
    std::vector<char> line(cmdline, cmdline + strlen(cmdline) + 1);
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        DWORD err = GetLastError();
        std::vector<std::string> words;
        plat_split_command_line(cmdline, &words);
        const char* program = words.empty() ? "" : words[0].c_str();
        fprintf(stderr, "%s: %s\n", program,
                err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? "command not found"
                                                                            : error_text(err).c_str());
        return -1;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    int status = GetExitCodeProcess(pi.hProcess, &code) ? (int)code : -1;
    CloseHandle(pi.hProcess);
    return status;
}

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

int plat_remove_file(const char* path, std::string* why) {
    std::wstring w;
    if (!path || !*path || !to_wide(path, &w)) return remove_failed(ERROR_INVALID_NAME, L"", L"", why);
    DWORD code = delete_clearing_read_only(w, DeleteFileW);
    return code == 0 || is_gone(code) ? 0 : remove_failed(code, w, w, why);
}

int plat_remove_tree(const char* path, std::string* why) {
    std::wstring w;
    if (!path || !*path || !to_wide(path, &w)) return remove_failed(ERROR_INVALID_NAME, L"", L"", why);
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

// The command processor's streams: plain _popen, as the registry query wants.
struct plat_pipe {
    FILE* f;
};

plat_pipe* plat_pipe_open(const char* cmd) {
    fflush(stdout);
    fflush(stderr);
    // The command processor drops the first and the last double quote of a
    // line that starts with one; a pair around the whole line keeps it intact.
    std::string line = "\"";
    line += cmd ? cmd : "";
    line += "\"";
    FILE* f = _popen(line.c_str(), "r");
    if (!f) return nullptr;
    plat_pipe* p = static_cast<plat_pipe*>(malloc(sizeof(plat_pipe)));
    if (!p) {
        _pclose(f);
        return nullptr;
    }
    p->f = f;
    return p;
}

int plat_pipe_read_line(plat_pipe* p, char* buf, size_t size) {
    if (!p || size < 2 || size > INT_MAX) return -1;
    return fgets(buf, (int)size, p->f) ? 0 : -1;
}

int plat_pipe_close(plat_pipe* p) {
    if (!p) return -1;
    int status = _pclose(p->f);
    free(p);
    return status;
}

int plat_local_appdata_dir(char* buf, size_t size) {
    plat_pipe* p = plat_pipe_open(
        "reg query \"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
        "Folders\" /v \"Local AppData\"");
    if (!p) {
        printf("Error: Failed to run command!\n");
        return -1;
    }
    char line[1025];
    bool found = false;
    while (plat_pipe_read_line(p, line, 1024) == 0) {
        if (strstr(line, "Local AppData")) {
            found = true;
            break;
        }
    }
    plat_pipe_close(p);
    if (!found) return -1;
    const char* v = strstr(line, "REG_SZ");
    if (!v) return -1;
    v += strlen("REG_SZ");
    while (*v == ' ' || *v == '\t') ++v;
    std::string value = v;
    while (!value.empty() && strchr(" \t\r\n", value.back())) value.pop_back();
    if (value.empty()) return -1;
    return plat_copy_bounded(buf, size, value.c_str());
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
    if (!path || !*path || !to_wide(path, &w)) return 0;
    std::wstring probe = w + L"\\.vok-write-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (h == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(h);
    return 1;
}

int plat_process_id(void) { return (int)GetCurrentProcessId(); }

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
    if (!to_wide(path, &wpath)) return fail(why, "a file name that is not UTF-8");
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
    DWORD err = fill_and_close(h, tmp, data, len, true);
    if (err) return fail(why, error_text(err));
    if (!MoveFileExW(tmp.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        err = GetLastError();
        DeleteFileW(tmp.c_str());
        return fail(why, error_text(err));
    }
    return 0;
}
