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
    char msg[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                             code, 0, msg, sizeof msg, NULL);
    std::string s(msg, n);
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

int plat_run_delete_command(const char* cmd) {
    std::string line = "cmd.exe /C ";
    line += cmd ? cmd : "";
    return plat_run(line.c_str());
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

int plat_create_file_exclusive(const char* path, const char* content, size_t len) {
    // Text mode: each line end is written as CR LF, as batch files want.
    int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return errno == EEXIST ? -1 : -2;
    size_t done = 0;
    while (done < len) {
        size_t chunk = len - done;
        if (chunk > 0x10000) chunk = 0x10000;
        int n = _write(fd, content + done, (unsigned)chunk);
        if (n < 0) {
            _close(fd);
            return -2;
        }
        done += (size_t)n;
    }
    return _close(fd) == 0 ? 0 : -2;
}
