// Shared by the recording test helpers: appends the words a helper received
// to the file named by $ARGREC_LOG (nothing when unset or empty).
// Log format per run: "argc N\n", then per word "LEN\nWORD\n".
#ifndef VOK_TEST_RECORD_WORDS_H
#define VOK_TEST_RECORD_WORDS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

// False when the log cannot be opened.
inline bool record_words(int argc, char** argv) {
    const char* log = std::getenv("ARGREC_LOG");
    if (!log || !*log) return true;
    FILE* f = std::fopen(log, "ab");
    if (!f) return false;
    std::fprintf(f, "argc %d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%zu\n%s\n", std::strlen(argv[i]), argv[i]);
    std::fclose(f);
    return true;
}

#endif
