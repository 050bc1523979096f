#ifndef GREET_H
#define GREET_H

#include <stddef.h>

/* Writes "Hello, <name>!" into buf (at most size - 1 characters, always
 * terminated) and returns the length the full greeting needs. */
size_t greet(const char *name, char *buf, size_t size);

#endif
