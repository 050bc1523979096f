// The part of the platform layer that is the same on every OS.
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// Holds helpers built on the standard library and on the lower-level folder, file and process
// calls of the platform layer. They cover name checks, clock and text formatting, clearing of
// leftover temporary files, retry pauses and bulk status queries. Most stand alone; the cleanup of
// replacement files only works out a folder and a name pattern for the general cleanup, and a
// retry loop must start its backoff before waiting on it.
int plat_is_device_name(const char* name) {
    if (!name) return 0;
    std::string base(name, strcspn(name, "."));
    // Windows drops blanks at the end of the name before its extension.
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == device) return 1;
    // Exactly one digit from 1 to 9 may follow: "com1.txt" matches, "COM0" and "COM10" do not.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

int plat_copy_bounded(char* buf, size_t size, const char* src) {
    if (!buf || size == 0) return -1;
    size_t len = strlen(src);
    // The terminator needs room too: a size of 4 takes "abc" but refuses "abcd". A text too long
    // is not cut, and buf stays as it was.
    if (len >= size) return -1;
    memcpy(buf, src, len + 1);
    return 0;
}

void plat_time_of_day(long* sec, long* usec) {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    if (sec) *sec = (long)(us / 1000000);
    if (usec) *usec = (long)(us % 1000000);
}

std::string plat_wait_text(int ms) {
    // Only whole seconds are shortened: 2000 gives "2 s", 1500 gives "1500 ms".
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

int plat_remove_stale_temp_files(const char* dir, const std::string& prefix, const std::string& suffix,
                                 int min_age_s) {
    plat_dir* d = NULL;
    if (!dir || plat_dir_open(dir, &d) != 0) return 0;
    std::vector<plat_dir_entry> entries;
    plat_dir_entries(d, &entries);
    long sec = 0, usec = 0;
    plat_time_of_day(&sec, &usec);
    // Files changed after this moment are kept. The product is formed in long long, as nanoseconds
    // since the epoch do not fit in 32 bits.
    const long long oldest_ns = ((long long)sec - min_age_s) * 1000000000LL;
    int removed = 0;
    for (const plat_dir_entry& e : entries) {
        const std::string& name = e.name;
        // Between prefix and suffix there must be at least a digit and a dash, hence the 2. This
        // also keeps the two from overlapping in a short name.
        if (name.size() < prefix.size() + suffix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        size_t at = prefix.size(), digits = 0;
        long long pid = 0;
        // Stopping at ten digits keeps pid from overflowing; an eleventh digit then fails the test
        // for the dash, and a value above 0x7fffffff is refused before the cast to int.
        while (at + digits < name.size() && name[at + digits] >= '0' && name[at + digits] <= '9' && digits < 10)
            pid = pid * 10 + (name[at + digits++] - '0');
        if (digits == 0 || at + digits >= name.size() || name[at + digits] != '-' || pid <= 0 || pid > 0x7fffffff)
            continue;
        // Our own files are in use: no question to the OS for those (on
        // Windows a status with the file's id opens the file).
        if (pid == plat_process_id()) continue;
        int kind = 0;
        plat_file_id id;
        // A file goes only if it is a regular file, old enough and its process is gone. A process
        // number taken up again by another program merely keeps the file for a later call.
        if (plat_dir_file_status(d, name.c_str(), &kind, &id) != 0 || kind != PLAT_KIND_FILE ||
            id.mtime_ns > oldest_ns || plat_process_exists((int)pid))
            continue;
        removed += plat_remove_file((std::string(dir) + PLAT_SEP_STR + name).c_str(), NULL) == 0;
    }
    plat_dir_close(d);
    return removed;
}

int plat_remove_stale_replacements(const char* path, int min_age_s) {
    if (!path) return 0;
    std::string p = path;
    size_t cut = p.find_last_of(PLAT_SEP == '\\' ? "\\/" : "/");
    // A bare name means the current folder, and a separator at the start is kept so that the root
    // does not become an empty path. For "/a/f.txt" the folder is "/a" and the names sought look
    // like "f.txt.123-x.tmp".
    std::string dir = cut == std::string::npos ? "." : cut == 0 ? p.substr(0, 1) : p.substr(0, cut);
    std::string base = cut == std::string::npos ? p : p.substr(cut + 1);
    return plat_remove_stale_temp_files(dir.c_str(), base + ".", ".tmp", min_age_s);
}

std::string plat_size_text(unsigned long long bytes) {
    const unsigned long long mib = 1024ULL * 1024;
    // Only exact multiples are shortened, so no size is rounded: 3145728 gives "3 MiB", 1048577
    // stays in bytes, and 0 gives "0 bytes".
    if (bytes != 0 && bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
    return std::to_string(bytes) + " bytes";
}

static long long steady_us() {
    using namespace std::chrono;
    // The steady clock is used because setting the system time must not stretch or cut a timeout.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void plat_backoff_start(plat_backoff* b, int timeout_ms) {
    b->deadline_us = steady_us() + (long long)timeout_ms * 1000;
    b->pause_ms = 1;
}

int plat_backoff_wait(plat_backoff* b) {
    // The deadline is tested before the sleep, so the last pause may run past it. With a timeout
    // of 10 ms the pauses are about 1, 2, 4 and 8 ms, and the next call returns 0.
    if (steady_us() >= b->deadline_us) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(b->pause_ms));
    // Doubling stops at 32 ms, which limits how late a waiter notices a change.
    if (b->pause_ms < 32) b->pause_ms *= 2;
    return 1;
}

void plat_dir_files_status(plat_dir* dir, const std::vector<std::string>& names,
                           std::vector<plat_file_status>* out) {
    // Sized before any thread starts: each thread writes only its own range of elements, so the
    // vector must not grow and no lock is needed.
    out->assign(names.size(), plat_file_status{-1, PLAT_KIND_OTHER, {}});
    auto ask = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            plat_file_status& s = (*out)[i];
            s.result = plat_dir_file_status(dir, names[i].c_str(), &s.kind, &s.id);
        }
    };
    // Below a few hundred names a thread's start costs more than it saves;
    // at 10,000 names eight threads answered sooner than four.
    const size_t per_thread = 256;
    unsigned cores = std::thread::hardware_concurrency();
    // An unknown core count (0) is taken as one. At least 512 names are needed for two threads.
    size_t threads = std::min<size_t>({names.size() / per_thread, cores ? cores : 1, 8});
    if (threads < 2) {
        ask(0, names.size());
        return;
    }
    std::vector<std::thread> helpers;
    // Rounded up so that the shares cover all names: 1000 names on three threads give shares of
    // 334, 334 and 332.
    const size_t share = (names.size() + threads - 1) / threads;
    try {
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back(ask, t * share, std::min(names.size(), (t + 1) * share));
    } catch (const std::system_error&) {
        // Fewer threads than asked for: this one takes what no helper took.
    }
    ask(0, std::min(names.size(), share));
    // Empty when every helper started. If only the first of two did, with 1000 names, this takes
    // 668 to 999.
    ask(std::min(names.size(), (helpers.size() + 1) * share), names.size());
    // The helpers use dir, names and out by reference, so they must end before this returns.
    for (std::thread& h : helpers) h.join();
}
