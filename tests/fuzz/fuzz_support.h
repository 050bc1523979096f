// Shared pieces of the fuzz harnesses: a scratch installation, words from
// the fuzzer's bytes, and a check that stops the run with a message.
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/layout.h"
#include "config/settings.h"

namespace fuzz {

// Stops the run when a property does not hold: libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                        \
    do {                                                                        \
        if (!(cond)) {                                                          \
            fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
            abort();                                                            \
        }                                                                       \
    } while (0)

// A scratch installation folder (bin/, plugins/, tmp/) in memory-backed
// storage where there is some, removed at exit; the library points at it.
inline const std::string& installation() {
    static std::string dir = [] {
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/vok-fuzz-XXXXXX";
        if (!mkdtemp(&tmpl[0])) abort();
        std::filesystem::create_directories(tmpl + "/sdk/tools/vok/bin");
        std::filesystem::create_directories(tmpl + "/sdk/tools/vok/plugins");
        static std::string root = tmpl;
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
        return tmpl + "/sdk/tools/vok";
    }();
    return dir;
}

// Points the library at the scratch installation, with the settings file
// given (print level 0 unless the text says otherwise), and loads it.
inline void use_installation(const std::string& settings = "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=0\n") {
    std::string dir = installation();
    set_install_base_dir(&dir[0]);
    FILE* f = fopen((dir + "/vok.cfg").c_str(), "wb");
    if (!f) abort();
    fwrite(settings.data(), 1, settings.size(), f);
    fclose(f);
    unload_vok_config();
    get_print_level();
}

// The bytes as words, split at each zero byte.
inline std::vector<std::string> words_of(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    return words;
}

}  // namespace fuzz

#endif
