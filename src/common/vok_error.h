// The numbered error catalogue.
#ifndef VOK_ERROR_H
#define VOK_ERROR_H

// Prints the message of `no` with `arg` at print level 1 (plus the id list
// for 3, 4 and 7), then ends the process with status 1 when quit is non-zero.
// Number 2 never returns: it prints the usage of the command named by arg.
void vok_error(int no, const char* arg, int quit);

#endif
