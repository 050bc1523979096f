// Levelled output.
#include "common/output.h"

#include <stdarg.h>
#include <stdio.h>

// Constant-initialised, so a provider registered during static
// initialisation of another module is never overwritten.
static print_level_provider level_provider = nullptr;

static print_level_known_test known_test = nullptr;

void set_print_level_provider(print_level_provider provider) { level_provider = provider; }

int current_print_level(void) { return level_provider ? level_provider() : 0; }

void set_print_level_known_test(print_level_known_test test) { known_test = test; }

// The provider is called for its side effect and its result dropped; it must run before the test,
// which may depend on it. Without a registered test the answer is 0.
int print_level_known(void) {
    if (level_provider) level_provider();
    return known_test ? known_test() : 0;
}

void VOK_PRINTF(int level, const char* fmt, ...) {
    int print_level = level_provider ? level_provider() : 0;
    // With print level 2, messages of levels 1 and 2 appear and 3 is dropped.
    if (print_level < level) return;
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
}
