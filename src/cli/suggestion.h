// "Did you mean" for a value that matched nothing: the offered value it is
// most likely a slip of.
#ifndef CLI_SUGGESTION_H
#define CLI_SUGGESTION_H

#include <stddef.h>

#include "common/vok_types.h"

// The offered value close to value: one equal to it ignoring case, else the
// one fewest edits away (insertions, deletions, substitutions and swaps of
// two neighbours, letters compared ignoring case), at most two edits and
// fewer than value has characters, so that a short value is not "close" to
// everything. Of equally close values the first in byte order wins. Points
// into offered; NULL when none is close.
const char* closest_value(const char* value, const string_list* offered);

// The suggestion text for value, "did you mean \"X\"?", into buf (size > 0);
// empty when closest_value finds none. Returns buf.
char* suggestion_text(char* buf, size_t size, const char* value, const string_list* offered);

#endif
