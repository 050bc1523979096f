// Words written down and read back: the runner's command line, the options
// value, and the lines for people to paste.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/command_words.h"
#include "platform/platform.h"

namespace {

using Words = std::vector<std::string>;

Words split(const std::string& line) {
    Words w;
    plat_split_command_line(line.c_str(), &w);
    return w;
}

// Every word comes back out of the runner's command line and out of the
// options value, written as plainly as the rules allow.
TEST(CommandWords, EncodeAndDecodeRoundTrip) {
    struct Case {
        std::string word, in_line, in_value;  // the word as a command line and an options value write it
    } cases[] = {
        {"all", "all", "all"},
        {"two words", "\"two words\"", "\"two words\" "},
        {"say \"hi\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\" "},
        {"\"", "\"\\\"\"", "\"\\\"\" "},
        {"$HOME;a&b|c", "$HOME;a&b|c", "$HOME;a&b|c"},
        {"%PATH%!x!", "%PATH%!x!", "%PATH%!x!"},
        {"end\\", "end\\", "end\\"},
        {"end dir\\", "\"end dir\\\\\"", "\"end dir\\\\\" "},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\"", "\"a\\\\\\\\\\\"b\" "},
        {"-key=a b", "-key=\"a b\"", "\"-key=a b\" "},
        {"-k=", "-k=\"\"", "-k="},
        {"na\xc3\xafve \xe6\x97\xa5", "\"na\xc3\xafve \xe6\x97\xa5\"", "\"na\xc3\xafve \xe6\x97\xa5\" "},
        {"", "\"\"", ""},
    };
    Words all{"prog"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ("prog " + c.in_line, plat_command_line({"prog", c.word}));
        EXPECT_EQ((Words{"prog", c.word}), split(plat_command_line({"prog", c.word})));
        EXPECT_EQ(c.in_value, plat_options_value({c.word}));
        EXPECT_EQ(c.word.empty() ? Words{} : Words{c.word}, plat_options_words(plat_options_value({c.word})));
        all.push_back(c.word);
    }
    EXPECT_EQ(all, split(plat_command_line(all)));
    Words options(all.begin() + 1, all.end() - 1);  // all but the empty word, which an options value drops
    EXPECT_EQ(options, plat_options_words(plat_options_value(options)));
    // The program goes by its own rule: quoted for a blank, its backslashes as they are.
    EXPECT_EQ("\"C:\\My SDK\\vok.exe\" -x=\"1\"", plat_command_line({"C:\\My SDK\\vok.exe", "-x=1"}));
    EXPECT_EQ((Words{"C:\\My SDK\\", "a"}), split(plat_command_line({"C:\\My SDK\\", "a"})));
}

TEST(ShellWords, QuoteOnlyWhatNeedsIt) {
    struct Case {
        Words words;
        std::string posix, cmd;
    } cases[] = {
        {{"/usr/bin/make", "-j4", "CC=/usr/bin/gcc", "a@b%c+d,e:f"},
         "/usr/bin/make -j4 CC=/usr/bin/gcc a@b%c+d,e:f", "/usr/bin/make -j4 CC=/usr/bin/gcc a@b^%c+d,e:f"},
        {{"prog", "", "two words", "it's"}, "prog '' 'two words' 'it'\\''s'", "prog \"\" \"two words\" it's"},
        {{"C:\\Program Files\\x.exe", "a\\b", "end\\"},
         "'C:\\Program Files\\x.exe' 'a\\b' 'end\\'", "\"C:\\Program Files\\x.exe\" a\\b end\\"},
        {{"p", "say \"hi\""}, "p 'say \"hi\"'", "p ^\"say \\^\"hi\\^\"^\""},
        {{"p", "a&b", "(x)", "<in>"}, "p 'a&b' '(x)' '<in>'", "p a^&b ^(x^) ^<in^>"},
        {{"p", "$HOME", "*", "~", "a;b"}, "p '$HOME' '*' '~' 'a;b'", "p $HOME * ~ a;b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posix);
        EXPECT_EQ(c.posix, posix_shell_line(c.words));
        EXPECT_EQ(c.cmd, cmd_exe_line(c.words));
    }
}

// Random words of the awkward characters come back out of the cmd.exe line
// (through the command processor's carets and the argument rules) and, on
// POSIX, out of the shell line through /bin/sh itself.
TEST(ShellWords, AnyWordsComeBack) {
    const std::string alphabet = "ab \t\"'\\%!^&|<>()$*;~=\n";
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Words words{"prog"};
        for (int n = rng() % 4; n >= 0; --n) {
            std::string w;
            for (int k = rng() % 6; k > 0; --k) w += alphabet[rng() % alphabet.size()];
            words.push_back(w);
        }
        // No command line can hold a line end.
        bool has_line_end = false;
        for (const auto& w : words) has_line_end |= w.find('\n') != std::string::npos;
        if (!has_line_end) {
            EXPECT_EQ(words, split(vt::after_command_processor(cmd_exe_line(words))));
        }
        if (::testing::Test::HasFailure()) break;
    }
#ifndef _WIN32  // /bin/sh
    vt::TempDir tmp;
    std::string script;
    std::vector<Words> all;
    for (int round = 0; round < 50; ++round) {
        Words words{"printf", "[%s]\\n"};
        for (int n = rng() % 4; n >= 0; --n) {
            std::string w;
            for (int k = rng() % 6; k > 0; --k) w += alphabet[rng() % alphabet.size()];
            words.push_back(w);
        }
        all.push_back(words);
        script += posix_shell_line(words) + "\necho '--'\n";
    }
    vt::write_file(tmp.sub("s.sh"), script);
    vt::RunResult r = vt::run_in(tmp.path(), {"/bin/sh", tmp.sub("s.sh")});
    ASSERT_EQ(0, r.status);
    std::string expected;
    for (const Words& words : all) {
        for (size_t i = 2; i < words.size(); ++i) expected += "[" + words[i] + "]\n";
        expected += "--\n";
    }
    EXPECT_EQ(expected, r.out);
#endif
}

}  // namespace
