// Shell completion of vok_make and vok command lines: the candidates for the
// word being typed, taken from the live catalogue (vok __complete).
#ifndef CLI_COMPLETION_H
#define CLI_COMPLETION_H

#include "common/vok_types.h"

// The candidates for the last of the words, which follow the command's name
// (the last word is the one being typed, possibly empty). command is
// "vok_make" or "vok", or a path ending in one. Each candidate begins with the
// last word and holds no line end; catalogue order, without repeats. The
// caller frees the list; NULL for none.
string_list* complete_command_line(const char* command, int count, char** words);

#endif
