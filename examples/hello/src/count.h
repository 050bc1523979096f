#ifndef COUNT_H
#define COUNT_H

/* Number of words in text, separated by blanks. */
int count_words(const char *text);

#endif
