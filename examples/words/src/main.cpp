/*
 * Tallies a fixed sentence and prints its distinct words and the most frequent.
 */
#include <iostream>

#include "tally.hpp"

#ifndef BUILD_ARCH
#define BUILD_ARCH "host"
#endif

int main()
{
    const std::string text = "to be or not to be that is the question";
    const auto counts = tally(text);
    const std::string word = most_frequent(counts);
    // "be" and "to" both occur twice; "be" sorts first.
    std::cout << counts.size() << " distinct words on " << BUILD_ARCH << ", \"" << word
              << "\" most often (" << counts.at(word) << " times)\n";
    return 0;
}
