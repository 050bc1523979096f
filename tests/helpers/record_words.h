// Shared by the recording test helpers: appends the words a helper received
// to the file named by $ARGREC_LOG (nothing when unset or empty).
// Log format per run: "argc N\n", then per word "LEN\nWORD\n", words in UTF-8.
#ifndef VOK_TEST_RECORD_WORDS_H
#define VOK_TEST_RECORD_WORDS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32  // the words in UTF-16, as the runtime split them
#include <windows.h>
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob, int* new_mode);
#endif

// The words after the program's name, in UTF-8. On Windows the runtime's
// own argv is in the ANSI code page, which loses what it cannot hold.
inline std::vector<std::string> received_words(int argc, char** argv) {
    std::vector<std::string> words;
#ifdef _WIN32
    int wargc = 0, new_mode = 0;
    wchar_t** wargv = nullptr;
    wchar_t** wenv = nullptr;
    if (__wgetmainargs(&wargc, &wargv, &wenv, 0, &new_mode) == 0 && wargv) {
        for (int i = 1; i < wargc; ++i) {
            int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
            std::string w(n > 0 ? (size_t)n : 1, '\0');
            if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, &w[0], n, nullptr, nullptr);
            w.resize(std::strlen(w.c_str()));
            words.push_back(w);
        }
        return words;
    }
#endif
    for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    return words;
}

// False when the log cannot be opened.
inline bool record_words(int argc, char** argv) {
    const char* log = std::getenv("ARGREC_LOG");
    if (!log || !*log) return true;
    std::vector<std::string> words = received_words(argc, argv);
    FILE* f = std::fopen(log, "ab");
    if (!f) return false;
    std::fprintf(f, "argc %zu\n", words.size());
    for (const std::string& w : words) std::fprintf(f, "%zu\n%s\n", w.size(), w.c_str());
    std::fclose(f);
    return true;
}

#endif
