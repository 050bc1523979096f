// Closest offered value by edit distance.
#include "cli/suggestion.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace {

const int MAX_EDITS = 2;

int lower(char c) { return tolower(static_cast<unsigned char>(c)); }

int edit_distance(const char* a, const char* b) {
    const size_t n = strlen(a);
    const size_t m = strlen(b);
    // d[i][j]: edits between the first i characters of a and the first j of b.
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            int cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

}  // namespace

const char* closest_value(const char* value, const string_list* offered) {
    const char* best = NULL;
    int best_edits = 0;
    const int length = static_cast<int>(strlen(value));
    for (const string_list* it = offered; it; it = it->next) {
        if (!it->str) continue;
        // Texts whose lengths differ by more than the limit are never close.
        const int diff = static_cast<int>(strlen(it->str)) - length;
        if (diff > MAX_EDITS || diff < -MAX_EDITS) continue;
        int edits = edit_distance(value, it->str);
        if (edits > MAX_EDITS || edits >= length) continue;
        // Byte order breaks ties, so the list's own order does not matter.
        if (!best || edits < best_edits || (edits == best_edits && strcmp(it->str, best) < 0)) {
            best = it->str;
            best_edits = edits;
        }
    }
    return best;
}

char* suggestion_text(char* buf, size_t size, const char* value, const string_list* offered) {
    const char* close = closest_value(value, offered);
    if (close)
        snprintf(buf, size, "did you mean \"%s\"?", close);
    else
        buf[0] = '\0';
    return buf;
}
