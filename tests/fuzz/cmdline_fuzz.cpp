// The command-line splitter and its inverses: any line splits without fault;
// the words quoted back give a line that splits into exactly those words, and
// so do the command line and the options value made of them; any text quoted
// as a word reads back as itself.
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

    std::vector<std::string> argv{"prog"};
    if (!words.empty()) argv.insert(argv.end(), words.begin() + 1, words.end());
    plat_split_command_line(plat_command_line(argv).c_str(), &again);
    FUZZ_CHECK(again == argv);
    std::vector<std::string> options;
    for (size_t i = 1; i < argv.size(); ++i)
        if (!argv[i].empty()) options.push_back(argv[i]);
    FUZZ_CHECK(plat_options_words(plat_options_value(options)) == options);

    FUZZ_CHECK(plat_read_word(("\"" + plat_escape_in_quotes(text.c_str()) + "\"").c_str()) == text);
    std::vector<std::string> one;
    plat_split_command_line(("prog \"" + plat_escape_in_quotes(text.c_str()) + "\"").c_str(), &one);
    FUZZ_CHECK(one.size() == 2 && one[1] == text);
    return 0;
}
