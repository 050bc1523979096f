// Small text helpers every layer shares.
#include "common/text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void out_of_memory(void) {
    fputs("out of memory\n", stderr);
    abort();
}

void* must_alloc(size_t size) {
    void* p = malloc(size ? size : 1);
    if (!p) out_of_memory();
    return p;
}

void copy_cut(char* dst, size_t size, const char* src) {
    size_t len = strlen(src);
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
