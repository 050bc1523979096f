// Test helper: runs the program and words it was given with
// VOK_CATALOGUE_TOKEN set to $TOKENRUN_VALUE, every "%p" in it replaced by
// its own process id, and ends with that program's status. Installed under a
// command's name, it stands in for the process that starts vok. POSIX only:
// on Windows it ends with 125.
#include <cstdio>
#include <cstdlib>
#include <string>
#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    return 125;
#else
    if (argc < 2) return 125;
    const char* value = std::getenv("TOKENRUN_VALUE");
    std::string token = value ? value : "";
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    for (size_t at = token.find("%p"); at != std::string::npos; at = token.find("%p", at + pid.size()))
        token.replace(at, 2, pid);
    if (setenv("VOK_CATALOGUE_TOKEN", token.c_str(), 1) != 0) return 125;
    pid_t child;
    if (posix_spawn(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) return 125;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
#endif
}
