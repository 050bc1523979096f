// Stands in for make in a toolchain descriptor for one build: writes where
// it runs, its words and its environment to the file named by
// $VOK_BENCH_MAKE_LOG (each item ended by a NUL; sections by an empty item),
// then becomes /usr/bin/make with the same words, so the build goes on as it
// would. The benchmark then times exactly that make.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
    (void)argc;
    const char* log = std::getenv("VOK_BENCH_MAKE_LOG");
    if (!log) return 125;
    std::string out;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 125;
    out.append(cwd).append(1, '\0').append(1, '\0');
    for (char** a = argv + 1; *a; ++a) out.append(*a).append(1, '\0');
    out.append(1, '\0');
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VOK_BENCH_MAKE_LOG=", 19) != 0) out.append(*e).append(1, '\0');
    FILE* f = std::fopen(log, "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) return 125;
    argv[0] = const_cast<char*>("/usr/bin/make");
    execv(argv[0], argv);
    return 127;
}
