#ifndef TALLY_HPP
#define TALLY_HPP

#include <map>
#include <string>

// How often each blank-separated word occurs in a text.
std::map<std::string, int> tally(const std::string& text);

// The word that occurs most often (the first in order on a tie), empty for
// an empty tally.
std::string most_frequent(const std::map<std::string, int>& counts);

#endif
