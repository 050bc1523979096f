// Times an action of 200 binary steps running /bin/true against a bare loop
// that spawns /bin/true 200 times and waits, and a /bin/sh loop doing the
// same, in one run. Prints the median of several rounds of each (argument:
// the number of rounds, default 9).
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/target_action.h"
#include "catalogue/toolchain.h"
#include "config/layout.h"
#include "registry/plugin.h"

// Builds a throwaway installation under /tmp in which target r1_t1 pairs a rootstrap with a
// toolchain whose one action holds kSteps execute elements. The descriptors are written first,
// then the plugin, rootstrap, toolchain and target managers start in that order and are finalized
// in reverse before the folder is removed. Each timed function returns elapsed milliseconds and
// aborts when its run reports failure, so no such time reaches the medians.
extern char** environ;

namespace {

const int kSteps = 200;

// A steady clock does not jump when the system time is set; only differences between two readings
// mean anything.
double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Returns the exit status, or -1 when the program cannot start or dies from a signal. argv[0] must
// be a path, since posix_spawn does not search PATH.
int spawn_wait(char* const argv[]) {
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt waitpid, so the wait is repeated.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double bare_loop() {
    char prog[] = "/bin/true";
    char* argv[] = {prog, nullptr};
    double t0 = now_ms();
    for (int i = 0; i < kSteps; ++i)
        if (spawn_wait(argv) != 0) std::abort();
    return now_ms() - t0;
}

double shell_loop() {
    // Naming /bin/true by path keeps the shell from using a builtin true, so each turn starts a
    // process.
    std::string script =
        "i=0; while [ $i -lt " + std::to_string(kSteps) + " ]; do /bin/true; i=$((i+1)); done";
    char sh[] = "/bin/sh", c[] = "-c";
    char* argv[] = {sh, c, &script[0], nullptr};
    double t0 = now_ms();
    if (spawn_wait(argv) != 0) std::abort();
    return now_ms() - t0;
}

double action_run() {
    double t0 = now_ms();
    if (execute_target_action("r1_t1", "bench", nullptr) != 0) std::abort();
    return now_ms() - t0;
}

void write_file(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Needs a non-empty v. An even count takes the upper middle value: four samples give index 2, the
// third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, which is raised to 1 so that median has a sample.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    char tmpl[] = "/tmp/vok-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence the writable array.
    if (!mkdtemp(tmpl)) return 1;
    std::string root = tmpl;
    std::string steps;
    for (int i = 0; i < kSteps; ++i) steps += "<execute binaryPath=\"/bin/true\"/>";
    write_file(root + "/vok.cfg", "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n");
    write_file(
        root + "/plugins/r1.xml",
        "<extension point=\"rootstrapDefinition\"><rootstrap id=\"r1\" name=\"r1\"/></extension>");
    write_file(
        root + "/plugins/t1.xml",
        "<extension point=\"toolchainDefinition\"><toolchain id=\"t1\"><action name=\"bench\">" +
            steps + "</action></toolchain></extension>");
    write_file(root + "/plugins/r1_t1.xml",
               "<extension point=\"targetDefinition\"><target id=\"r1_t1\" name=\"r1_t1\" "
               "rootstrapId=\"r1\" toolchainId=\"t1\"/></extension>");
    // Set before the next line asks for the plugin folder.
    set_install_base_dir(&root[0]);
    initialize_plugins(get_plugin_base_dir());
    initialize_rootstrap_mgt();
    initialize_toolchain_mgt();
    initialize_target_mgt();

    // Warm up caches, then interleave the rounds so drift hits all alike.
    action_run();
    bare_loop();
    std::vector<double> act, bare, shell;
    for (int r = 0; r < rounds; ++r) {
        act.push_back(action_run());
        bare.push_back(bare_loop());
        shell.push_back(shell_loop());
    }
    double a = median(act), b = median(bare), s = median(shell);
    std::printf("action, %d binary steps of /bin/true: %8.1f ms (%.3f ms per step)\n", kSteps, a,
                a / kSteps);
    std::printf("bare posix_spawn loop, %d runs:       %8.1f ms (%.3f ms per run)\n", kSteps, b,
                b / kSteps);
    std::printf("/bin/sh loop, %d runs:                %8.1f ms\n", kSteps, s);
    // For example, 260 ms against 200 ms prints 1.30x.
    std::printf("action / bare loop: %.2fx (median of %d rounds; target 1.3x)\n", a / b, rounds);

    finalize_target_mgt();
    finalize_toolchain_mgt();
    finalize_rootstrap_mgt();
    finalize_plugins();
    std::filesystem::remove_all(root);
    return 0;
}
