// One block for the XML library's allocations during a catalogue load,
// handed back whole after each document.
#include "registry/parse_memory.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(__SANITIZE_ADDRESS__)
#define VOK_PARSE_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOK_PARSE_MEMORY_ASAN 1
#endif
#endif

#ifdef VOK_PARSE_MEMORY_ASAN
// Memory of the block that is not handed out is poisoned, so that a use of a
// released document's memory is caught as a use after free would be.
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Far more than the largest descriptor needs; malloc maps it, so only the
// pages a document touches are ever used.
const size_t kBlockSize = 4u << 20;
// Each piece: a header holding its size, then the memory, aligned as malloc's.
const size_t kAlign = 16;
const size_t kNone = SIZE_MAX;

char* base = NULL;
size_t used = 0;
size_t high = 0;     // the most used since the last reset
size_t last = kNone;  // where the newest piece starts, which can grow in place
bool on = false;

bool in_block(const void* p) {
    const char* c = static_cast<const char*>(p);
    return base && c >= base && c < base + kBlockSize;
}

size_t piece_size(size_t n) { return ((n + kAlign - 1) & ~(kAlign - 1)) + kAlign; }

void* piece_at(size_t at, size_t n) {
    char* h = base + at;
    UNPOISON(h, piece_size(n));
    memcpy(h, &n, sizeof n);
    last = at;
    used = at + piece_size(n);
    if (used > high) high = used;
    return h + kAlign;
}

// NULL when the block is not in use or has no room.
void* take(size_t n) {
    if (!on || n > kBlockSize / 2 || piece_size(n) > kBlockSize - used) return NULL;
    return piece_at(used, n);
}

void* parse_malloc(size_t n) {
    void* p = take(n);
    return p ? p : malloc(n);
}

void parse_free(void* p) {
    if (!in_block(p)) free(p);
}

void* parse_realloc(void* p, size_t n) {
    if (!p) return parse_malloc(n);
    if (!in_block(p)) return realloc(p, n);
    char* h = static_cast<char*>(p) - kAlign;
    size_t old;
    memcpy(&old, h, sizeof old);
    const size_t at = static_cast<size_t>(h - base);
    if (at == last && n <= kBlockSize / 2 && piece_size(n) <= kBlockSize - at) return piece_at(at, n);
    if (n <= old) {
        memcpy(h, &n, sizeof n);
        return p;
    }
    void* q = parse_malloc(n);
    if (q) memcpy(q, p, old);
    return q;
}

char* parse_strdup(const char* s) {
    size_t n = strlen(s) + 1;
    char* p = static_cast<char*>(parse_malloc(n));
    if (p) memcpy(p, s, n);
    return p;
}

}  // namespace

void parse_memory_open(void) {
    static bool installed = false;
    if (!installed) {
        // The library's own state is made first, from malloc: it lives on.
        xmlInitParser();
        if (xmlMemSetup(parse_free, parse_malloc, parse_realloc, parse_strdup) != 0) return;
        installed = true;
    }
    if (!base) base = static_cast<char*>(malloc(kBlockSize));
    if (!base) return;
    POISON(base, kBlockSize);
    used = high = 0;
    last = kNone;
    on = true;
}

void parse_memory_reset(void) {
    if (!on) return;
    // The last error's texts are copies in the block.
    xmlResetLastError();
    POISON(base, high);
    used = high = 0;
    last = kNone;
}

void parse_memory_close(void) {
    if (!on) return;
    parse_memory_reset();
    on = false;
    UNPOISON(base, kBlockSize);
    free(base);
    base = NULL;
}

int parse_memory_pause(void) {
    int was = on ? 1 : 0;
    on = false;
    return was;
}

void parse_memory_resume(int was_on) {
    if (was_on && base) on = true;
}
