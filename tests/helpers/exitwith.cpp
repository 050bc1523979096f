// Test helper: records its words like argrec (to $ARGREC_LOG, same format),
// then exits with the status given as its first word (0 without one).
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
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
