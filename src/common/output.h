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
// The print level now (0 while no provider is registered).
int current_print_level(void);

// Whether the print level is settled: the settings module registers a test
// that is false until the settings have loaded (also while they load, and
// when loading failed). print_level_known asks for the level first, which
// loads the settings when they are not loaded yet.
typedef int (*print_level_known_test)(void);
void set_print_level_known_test(print_level_known_test test);
int print_level_known(void);

#endif
