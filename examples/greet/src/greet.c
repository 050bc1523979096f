/*
 * Returns snprintf's count, so "Bob" gives 11 even when buf holds less.
 */
#include "greet.h"

#include <stdio.h>

size_t greet(const char *name, char *buf, size_t size)
{
    int n = snprintf(buf, size, "Hello, %s!", name);
    return n < 0 ? 0 : (size_t)n;
}
