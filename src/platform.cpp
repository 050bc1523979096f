// The part of the platform layer that is the same on every OS.
#include "platform.h"

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

void plat_split_command_line(const char* cmdline, std::vector<std::string>* words) {
    words->clear();
    if (!cmdline) return;
    const char* p = cmdline;
    while (is_blank(*p)) ++p;
    if (!*p) return;

    // The program name: quotes toggle grouping, backslashes stay literal.
    std::string word;
    bool in_quotes = false;
    while (*p && (in_quotes || !is_blank(*p))) {
        if (*p == '"')
            in_quotes = !in_quotes;
        else
            word += *p;
        ++p;
    }
    words->push_back(word);

    for (;;) {
        while (is_blank(*p)) ++p;
        if (!*p) break;
        word.clear();
        in_quotes = false;
        for (;;) {
            bool copy = true;
            size_t slashes = 0;
            while (*p == '\\') {
                ++p;
                ++slashes;
            }
            if (*p == '"') {
                if (slashes % 2 == 0) {
                    if (in_quotes && p[1] == '"')
                        ++p;  // "" inside quotes: one literal quote, still quoted
                    else {
                        copy = false;
                        in_quotes = !in_quotes;
                    }
                }
                slashes /= 2;
            }
            word.append(slashes, '\\');
            if (!*p || (!in_quotes && is_blank(*p))) break;
            if (copy) word += *p;
            ++p;
        }
        words->push_back(word);
    }
}
