// Small text helpers every layer shares.
#include "common/text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The one way the program stops on its own fault.
[[noreturn]] static void stop_program(const char* report) {
    fputs(report, stderr);
    fflush(stderr);
    abort();
}

void out_of_memory(void) { stop_program("out of memory\n"); }

void vok_bug(const char* file, int line, const char* function, const char* condition) {
    char report[1024];
    snprintf(report, sizeof report, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, condition);
    stop_program(report);
}

void* must_alloc(size_t size) {
    // calloc may answer a zero-size request with NULL, so one byte is asked for instead; NULL then
    // means failure alone.
    void* p = calloc(1, size ? size : 1);
    if (!p) out_of_memory();
    return p;
}

void copy_cut(char* dst, size_t size, const char* src) {
    size_t len = strlen(src);
    // A size of 0 would wrap size - 1 round to a huge number. With size 4, "abcdef" is cut to
    // "abc" and the terminator lands in dst[3].
    if (len >= size) len = size - 1;
    memcpy(dst, src, len);
    dst[len] = '\0';
}

char* copy_text(const char* s) {
    size_t len = strlen(s) + 1;
    char* c = static_cast<char*>(must_alloc(len));
    memcpy(c, s, len);
    return c;
}

char* copy_or_null(const char* s) { return s ? copy_text(s) : NULL; }

int is_bat_program(const char* program) {
    if (!program) return 0;
    const char* want = "bat";
    for (int i = 0; i < 3; ++i) {
        char c = program[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Leaving at the first difference also keeps the reads inside a short name: "ba" stops at
        // its terminator, which is not 't'.
        if (c != want[i]) return 0;
    }
    // Rejects longer names: "bath" has 'h' here.
    return program[3] == '\0';
}
