// Tricky command lines and the words the Windows C runtime gives for them.
// One table for every OS: the POSIX splitter is checked against it, and the
// same lines are run through the real runner on each OS with argrec.
#ifndef VOK_CMDLINE_CASES_H
#define VOK_CMDLINE_CASES_H

#include <string>
#include <vector>

namespace vt {

struct CmdlineCase {
    const char* args;                // the line after the program's name
    std::vector<std::string> words;  // argv[1..] it gives
};

inline const std::vector<CmdlineCase>& cmdline_cases() {
    static const std::vector<CmdlineCase> cases = {
        {"a b c", {"a", "b", "c"}},
        {"  a   b  ", {"a", "b"}},
        {"a\tb", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"a b\"c", {"a bc"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"\"\" \"\"", {"", ""}},
        {"x \"\" y", {"x", "", "y"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\"\"\"", {"\""}},
        {"\"\"\"\" x", {"\"", "x"}},
        {"\"\"\"", {"\""}},
        {"a\"\"b", {"ab"}},
        {"a\"\"\"b", {"a\"b"}},
        {"\"a b\"\"c d\"", {"a b\"c d"}},
        {"\"a\"\" b\"", {"a\" b"}},
        {"\\\"a", {"\"a"}},
        {"\\\\\"a b\"", {"\\a b"}},
        {"\\\\\\\"a", {"\\\"a"}},
        {"\\\\\\\\\"a b\"", {"\\\\a b"}},
        {"\\\\\\\\\\\"", {"\\\\\""}},
        {"a\\b", {"a\\b"}},
        {"a\\\\b", {"a\\\\b"}},
        {"a\\\\\\b c", {"a\\\\\\b", "c"}},
        {"a\\", {"a\\"}},
        {"\\\\", {"\\\\"}},
        {"\"a\\\"b\"", {"a\"b"}},
        {"\"a\\\\\"b", {"a\\b"}},
        {"\"\\\\\\\\\"", {"\\\\"}},
        {"\"a\\\\\\\\\\\"b\"", {"a\\\\\"b"}},
        {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
        {"\"C:\\dir\\\" x", {"C:\\dir\" x"}},
        {"\"unterminated", {"unterminated"}},
        {"\"open  spaces ", {"open  spaces "}},
        {"a\"", {"a"}},
        {"a\"b\"c\"d\"e", {"abcde"}},
        {"$HOME ; & | > < `x`", {"$HOME", ";", "&", "|", ">", "<", "`x`"}},
        {"'a b'", {"'a", "b'"}},
        {"*.txt ? %PATH% !x!", {"*.txt", "?", "%PATH%", "!x!"}},
        {"-options=\"-j 4\" -cliappid=\"a b\"", {"-options=-j 4", "-cliappid=a b"}},
    };
    return cases;
}

// Whole lines whose first word is the program: quotes group it, but a
// backslash never escapes a quote there.
inline const std::vector<std::pair<const char*, std::vector<std::string>>>& program_name_cases() {
    static const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"prog", {"prog"}},
        {"  prog  a", {"prog", "a"}},
        {"\"my prog\" a", {"my prog", "a"}},
        {"pro\"g x\"y z", {"prog xy", "z"}},
        {"\"C:\\a\\\" b", {"C:\\a\\", "b"}},
        {"C:\\a\\ \\\"b", {"C:\\a\\", "\"b"}},
        {"\"\" a", {"", "a"}},
        {"", {}},
        {" \t ", {}},
    };
    return cases;
}

}  // namespace vt

#endif
