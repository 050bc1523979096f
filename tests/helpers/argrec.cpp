// Test helper: appends the words it received to the file named by
// $ARGREC_LOG, then exits with the status in $ARGREC_STATUS (default 0), or
// raises the signal numbered by $ARGREC_SIGNAL when that is set.
#include <csignal>
#include <cstdlib>

#include "record_words.h"

int main(int argc, char** argv) {
    if (!record_words(argc, argv)) return 125;
    const char* sig = std::getenv("ARGREC_SIGNAL");
    if (sig && *sig) std::raise(std::atoi(sig));
    const char* status = std::getenv("ARGREC_STATUS");
    return status ? std::atoi(status) : 0;
}
