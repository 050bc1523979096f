// Test helper: records its words like argrec (to $ARGREC_LOG, same format),
// then exits with the status given as its first word (0 without one).
#include <cstdlib>

#include "record_words.h"

int main(int argc, char** argv) {
    if (!record_words(argc, argv)) return 125;
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
