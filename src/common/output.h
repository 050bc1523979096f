// Levelled output: every message of the library goes through VOK_PRINTF.
// The lowest module of the folder; it includes nothing of ours.
#ifndef COMMON_OUTPUT_H
#define COMMON_OUTPUT_H

// Prints when level <= the print level; no line end added.
void VOK_PRINTF(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Where the print level comes from. The settings module registers its
// get_print_level when it is part of the program; until a provider is
// registered the level is 0 and nothing is printed.
typedef int (*print_level_provider)(void);
void set_print_level_provider(print_level_provider provider);

#endif
