// Command lines for people to paste: the words come back out of them.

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
