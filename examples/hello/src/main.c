/*
 * Prints the build's values and assertion state, then a sample line with its count from
 * count_words.
 */
#include <stdio.h>

#include "count.h"

/* The build passes these in; plain compiles get placeholders. */
#ifndef APP_ID
#define APP_ID "unknown"
#endif
#ifndef BUILD_ARCH
#define BUILD_ARCH "host"
#endif
#ifndef BUILD_CONFIG
#define BUILD_CONFIG "Debug"
#endif

int main(void)
{
#ifdef NDEBUG
    /* NDEBUG is the standard macro that disables assert. */
    const char *checks = "assertions off";
#else
    const char *checks = "assertions on";
#endif
    const char *line = "native code runs here";
    printf("Hello from %s (%s, %s build, %s)\n", APP_ID, BUILD_ARCH, BUILD_CONFIG, checks);
    /* Prints 4 for this line. */
    printf("\"%s\" has %d words\n", line, count_words(line));
    return 0;
}
