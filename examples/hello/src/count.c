/*
 * Counts a word at its first character, so repeated spaces or tabs add nothing.
 */
#include "count.h"

int count_words(const char *text)
{
    int words = 0;
    int in_word = 0;
    for (; *text; ++text) {
        if (*text == ' ' || *text == '\t') {
            in_word = 0;
        } else if (!in_word) {
            in_word = 1;
            ++words;
        }
    }
    return words;
}
