// Linked into every test program of the Windows build: a crash ends the
// process at once with a non-zero status, so it can never count as a pass
// (under wine a crash handed to a debugger may end with status 0).
#include <stdio.h>
#include <windows.h>

static LONG WINAPI exit_on_crash(EXCEPTION_POINTERS* info) {
    fprintf(stderr, "\nunhandled exception 0x%08lx: the test program crashed\n",
            info && info->ExceptionRecord ? (unsigned long)info->ExceptionRecord->ExceptionCode : 0ul);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

static const LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = SetUnhandledExceptionFilter(exit_on_crash);
