// Test helper: a step that outlives Ctrl+C, as make finishing its clean-up
// does. Usage: ctrlwait <folder>. It makes <folder>\ready, waits for Ctrl+C
// or Ctrl+Break, writes how many it got to <folder>\got, then waits for
// <folder>\release and exits with status 0 (each wait at most 120 s; 124
// when one runs out). Windows only: elsewhere it exits with 125 at once.
#include <cstdio>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32
namespace {

volatile LONG events = 0;
HANDLE first_event = NULL;

BOOL WINAPI count_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    InterlockedIncrement(&events);
    SetEvent(first_event);
    return TRUE;
}

bool put(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    first_event = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (argc != 2 || !first_event || !SetConsoleCtrlHandler(count_event, TRUE)) return 125;
    const std::string dir = argv[1];
    if (!put(dir + "\\ready", "ready\n")) return 125;
    if (WaitForSingleObject(first_event, 120000) != WAIT_OBJECT_0) return 124;
    // A second event may come while this one is told.
    if (!put(dir + "\\got", std::to_string(events) + "\n")) return 125;
    // The test makes the file; polled, for two minutes at most.
    const std::string release = dir + "\\release";
    for (int i = 0; GetFileAttributesA(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        if (i == 12000) return 124;
        Sleep(10);
    }
    return 0;
}
#else
int main() { return 125; }
#endif
