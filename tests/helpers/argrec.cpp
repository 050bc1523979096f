// Test helper: appends the words it received to the file named by
// $ARGREC_LOG, then exits with the status in $ARGREC_STATUS (default 0), or
// raises the signal numbered by $ARGREC_SIGNAL when that is set.
// Log format per run: "argc N\n", then per word "LEN\nWORD\n".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* log = std::getenv("ARGREC_LOG");
    if (log && *log) {
        FILE* f = std::fopen(log, "ab");
        if (!f) return 125;
        std::fprintf(f, "argc %d\n", argc - 1);
        for (int i = 1; i < argc; ++i) std::fprintf(f, "%zu\n%s\n", std::strlen(argv[i]), argv[i]);
        std::fclose(f);
    }
    const char* sig = std::getenv("ARGREC_SIGNAL");
    if (sig && *sig) std::raise(std::atoi(sig));
    const char* status = std::getenv("ARGREC_STATUS");
    return status ? std::atoi(status) : 0;
}
