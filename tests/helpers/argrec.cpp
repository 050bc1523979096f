// Test helper: appends the words it received to the file named by
// $ARGREC_LOG, then exits with the status in $ARGREC_STATUS (default 0), or
// raises the signal numbered by $ARGREC_SIGNAL when that is set. On POSIX it
// writes its parent's process id to the file named by $ARGREC_PARENT_LOG,
// and its environment, a variable a line, to the one named by $ARGREC_ENV_LOG.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>

extern char** environ;
#endif

#include "record_words.h"

int main(int argc, char** argv) {
    if (!record_words(argc, argv)) return 125;
#ifndef _WIN32
    if (const char* log = std::getenv("ARGREC_PARENT_LOG")) {
        FILE* f = std::fopen(log, "w");
        if (!f) return 125;
        std::fprintf(f, "%ld\n", static_cast<long>(getppid()));
        std::fclose(f);
    }
    if (const char* log = std::getenv("ARGREC_ENV_LOG")) {
        FILE* f = std::fopen(log, "w");
        if (!f) return 125;
        for (char** e = environ; *e; ++e) std::fprintf(f, "%s\n", *e);
        std::fclose(f);
    }
#endif
    const char* sig = std::getenv("ARGREC_SIGNAL");
    if (sig && *sig) std::raise(std::atoi(sig));
    const char* status = std::getenv("ARGREC_STATUS");
    return status ? std::atoi(status) : 0;
}
