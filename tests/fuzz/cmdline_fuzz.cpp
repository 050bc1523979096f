// The command-line splitter and its inverse: any line splits without fault;
// the words quoted back give a line that splits into exactly those words; any
// text quoted as a word reads back as itself.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/command_words.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> words;
    plat_split_command_line(text.c_str(), &words);

    std::string line = "prog";
    for (size_t i = 1; i < words.size(); ++i) line += " " + plat_quote_word(words[i].c_str());
    std::vector<std::string> again;
    plat_split_command_line(line.c_str(), &again);
    FUZZ_CHECK(again.size() == (words.empty() ? 1 : words.size()));
    for (size_t i = 1; i < words.size(); ++i) FUZZ_CHECK(again[i] == words[i]);

    FUZZ_CHECK(plat_read_word(("\"" + plat_escape_in_quotes(text.c_str()) + "\"").c_str()) == text);
    std::vector<std::string> one;
    plat_split_command_line(("prog \"" + plat_escape_in_quotes(text.c_str()) + "\"").c_str(), &one);
    FUZZ_CHECK(one.size() == 2 && one[1] == text);
    return 0;
}
