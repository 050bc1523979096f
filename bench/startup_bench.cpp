// Start-up as a user meets it: `vok_make --help` (which starts up every
// catalogue and prints the lists) against a program that only lists the
// plugin folder and parses and frees every descriptor, as whole processes,
// with the sample SDK's descriptors plus N generated ones. vok_make runs with
// a cold catalogue cache (removed before each run) and a warm one; rounds
// interleave the three. Medians with quartiles, and the peak memory of each.
// Argument: rounds (default 31).
#include "proc.h"

using namespace bench;

int main(int argc, char** argv) {
    int rounds = rounds_from(argc, argv);
    std::string build = build_folder();
    std::string parse_only = build + "/bench-helpers/parse_only";
    std::printf("vok_make --help against parse-only: median (quartiles) of %d rounds, ms; peak MiB\n",
                rounds);
    std::printf("%7s %27s %27s %27s %7s %7s %8s %8s %8s\n", "N", "parse-only", "cold cache",
                "warm cache", "cold/p", "warm/p", "peak p", "peak c", "peak w");
    for (int n : {100, 1000, 10000}) {
        ScratchSdk sdk(build);
        add_descriptors(sdk.plugins, n);
        settle();
        std::string cache = sdk.inst + "/tmp/catalogue.cache";
        Contender parse{{parse_only, sdk.plugins}, sdk.inst};
        Contender cold{{sdk.inst + "/bin/vok_make", "--help"}, sdk.inst, cache};
        Contender warm{{sdk.inst + "/bin/vok_make", "--help"}, sdk.inst};
        std::vector<Series> s = interleave({parse, cold, warm}, rounds);
        double p = s[0].med();
        std::printf("%7d %27s %27s %27s %7.2f %7.2f %8.1f %8.1f %8.1f\n", n, s[0].text().c_str(),
                    s[1].text().c_str(), s[2].text().c_str(), s[1].med() / p, s[2].med() / p,
                    s[0].peak_mib, s[1].peak_mib, s[2].peak_mib);
        std::fflush(stdout);
    }
    return 0;
}
