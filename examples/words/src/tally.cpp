/*
 * Counts words in an ordered map, then scans it for the highest count.
 */
#include "tally.hpp"

#include <sstream>

std::map<std::string, int> tally(const std::string& text)
{
    std::map<std::string, int> counts;
    std::istringstream in(text);
    // A new word starts at 0 before the increment.
    for (std::string word; in >> word;) ++counts[word];
    return counts;
}

std::string most_frequent(const std::map<std::string, int>& counts)
{
    std::string best;
    int most = 0;
    for (const auto& [word, n] : counts) {
        // Strictly greater, so a tie keeps the earlier word.
        if (n > most) {
            best = word;
            most = n;
        }
    }
    return best;
}
