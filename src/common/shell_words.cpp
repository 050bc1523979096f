// Command lines for people to paste into a POSIX shell or cmd.exe.
#include "common/shell_words.h"

#include "platform/platform.h"

namespace {

bool is_plain_posix_word(const std::string& w) {
    // An empty word has to become '' or the shell would drop it.
    if (w.empty()) return false;
    for (unsigned char c : w) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string("@%+=:,./_-").find(static_cast<char>(c)) != std::string::npos;
        if (!plain) return false;
    }
    return true;
}

// Nothing is special inside single quotes except the quote itself, which closes the string, adds
// an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string posix_word(const std::string& w) {
    if (is_plain_posix_word(w)) return w;
    std::string out = "'";
    for (char c : w) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

std::string posix_shell_line(const std::vector<std::string>& words) {
    std::string line;
    // Even an empty word yields text, so line is empty only before the first word.
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + posix_word(w);
    return line;
}

std::string cmd_exe_line(const std::vector<std::string>& words) {
    std::string line;
    bool inner_quote = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!line.empty()) line += ' ';
        // Tested on the raw word, because quoting may add double quotes of its own, and those
        // alone need no carets.
        if (w.find('"') != std::string::npos) inner_quote = true;
        line += i == 0 ? plat_quote_program(w) : plat_quote_word(w.c_str());
    }
    const std::string special = "%!^&|<>()";
    if (!inner_quote && line.find_first_of(special) == std::string::npos) return line;
    std::string escaped;
    for (char c : line) {
        // The caret is in the set too, so a literal one is doubled, and & becomes ^&.
        if (c == '"' || special.find(c) != std::string::npos) escaped += '^';
        escaped += c;
    }
    return escaped;
}
