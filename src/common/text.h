// Small text helpers every layer shares: bounded copies, heap copies, the
// one reaction to running out of memory and the one to a programming error.
#ifndef COMMON_TEXT_H
#define COMMON_TEXT_H

#include <stddef.h>
#include <stdlib.h>

#include <memory>

// Prints "out of memory" on standard error and aborts: no caller can go on
// without the memory it asked for.
[[noreturn]] void out_of_memory(void);

// A programming error (a broken precondition, a case no input can reach):
// prints "<file>:<line>: <function>: Assertion `<condition>' failed." on
// standard error and aborts, in every build type (the standard assert
// vanishes under NDEBUG). Callers never rely on it to handle input.
#define VOK_BUG(condition) vok_bug(__FILE__, __LINE__, __func__, condition)
[[noreturn]] void vok_bug(const char* file, int line, const char* function, const char* condition);

// Zeroed memory that the caller frees; never NULL (out_of_memory instead).
void* must_alloc(size_t size);

// Copies at most size-1 characters of src into dst (size > 0), always
// terminated; the rest of a longer src is cut off.
void copy_cut(char* dst, size_t size, const char* src);

// Heap copy of s that the caller frees; s must not be NULL.
char* copy_text(const char* s);
// Heap copy of s that the caller frees, or NULL for NULL.
char* copy_or_null(const char* s);

// True for the script program "bat" in any case: the one case-insensitive
// comparison of the system. 0 for NULL.
int is_bat_program(const char* program);

// Owner of a fresh copy inside an implementation: frees it on every way out
// of the scope.
struct free_deleter {
    void operator()(void* p) const { free(p); }
};
typedef std::unique_ptr<char, free_deleter> owned_text;

#endif
