// Words on command lines: the runner's rules, the options value's, and
// lines for a POSIX shell or cmd.exe.
#include "platform/command_words.h"

#include <cstring>

namespace {

// Turns lists of words into command lines and back. Splitting treats the first word by the
// program-name rule and hands each later one to read_argument, which moves the shared read
// position past it. The encoders add the quotes and backslashes that this reader takes away, so a
// change to one side needs the matching change on the other. The options value reuses the same
// splitter and quoting, whereas the lines for a POSIX shell and cmd.exe are only written here.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Reads one argument word at *p by the runtime's rules and moves *p past it:
// to the blank that ends it when blanks_end is set, else to the end.
std::string read_argument(const char** at, bool blanks_end) {
    const char* p = *at;
    std::string word;
    bool in_quotes = false;
    for (;;) {
        // False only for a quote that opens or closes a group, which is dropped from the word.
        bool copy = true;
        size_t slashes = 0;
        while (*p == '\\') {
            ++p;
            ++slashes;
        }
        if (*p == '"') {
            // An even count leaves the quote to group, an odd one makes it literal. For a\\\"b the
            // three backslashes are halved to one and the quote is copied, giving a\"b.
            if (slashes % 2 == 0) {
                if (in_quotes && p[1] == '"')
                    ++p;  // "" inside quotes: one literal quote, still quoted
                else {
                    copy = false;
                    in_quotes = !in_quotes;
                }
            }
            slashes /= 2;
        }
        // Done before the end test, so that backslashes at the end of a word are kept.
        word.append(slashes, '\\');
        if (!*p || (blanks_end && !in_quotes && is_blank(*p))) break;
        if (copy) word += *p;
        ++p;
    }
    *at = p;
    return word;
}

}  // namespace

void plat_split_command_line(const char* cmdline, std::vector<std::string>* words) {
    // Cleared before the NULL test, so the caller never sees words from an earlier call.
    words->clear();
    if (!cmdline) return;
    const char* p = cmdline;
    while (is_blank(*p)) ++p;
    if (!*p) return;

    // The program name: quotes toggle grouping, backslashes stay literal.
    std::string word;
    bool in_quotes = false;
    while (*p && (in_quotes || !is_blank(*p))) {
        if (*p == '"')
            in_quotes = !in_quotes;
        else
            word += *p;
        ++p;
    }
    // Pushed even when empty: a line that starts with "" has an empty program name, and the
    // arguments keep their positions.
    words->push_back(word);

    for (;;) {
        while (is_blank(*p)) ++p;
        if (!*p) break;
        words->push_back(read_argument(&p, true));
    }
}

std::string plat_read_word(const char* text) {
    const char* p = text ? text : "";
    // Blanks outside quotes are kept too: "a b" c is read as the one word a b c.
    return read_argument(&p, false);
}

std::string plat_escape_in_quotes(const char* value) {
    std::string out;
    size_t backslashes = 0;
    for (const char* p = value; *p; ++p) {
        // Backslashes are held back until the next character shows whether they must be doubled.
        // The value a\"b becomes a\\\"b.
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more escapes it;
        // elsewhere backslashes are literal.
        out.append(*p == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += *p;
    }
    out.append(2 * backslashes, '\\');  // before the closing quote
    return out;
}

std::string plat_quote_word(const char* value) {
    // An empty value needs its quotes, or the word would vanish from the line.
    if (*value && !std::strpbrk(value, " \t\"")) return value;
    return "\"" + plat_escape_in_quotes(value) + "\"";
}

std::string plat_quote_program(const std::string& path) {
    if (path.find_first_of(" \t") == std::string::npos) return path;
    return "\"" + path + "\"";
}


namespace {

// "-key=" of an action argument (its first "=" and what comes before it),
// or 0 when the word is none.
size_t argument_key_end(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') return 0;
    const size_t eq = word.find('=');
    // A blank or quote before the "=" means there is no key; one after it belongs to the value.
    // For "-opts=a b" the "=" is at 5 and the blank at 7, so the result is 6. When none is found,
    // npos is not below eq.
    if (eq == std::string::npos || word.find_first_of(" \t\"") < eq) return 0;
    return eq + 1;
}

}  // namespace

std::string plat_command_line(const std::vector<std::string>& words) {
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (i > 0) line += ' ';
        // The first word is the program, even if it looks like "-key=value".
        const size_t key_end = i == 0 ? 0 : argument_key_end(w);
        if (i == 0)
            line += plat_quote_program(w);
        else if (key_end)
            line += w.substr(0, key_end) + "\"" + plat_escape_in_quotes(w.c_str() + key_end) + "\"";
        else
            line += plat_quote_word(w.c_str());
    }
    return line;
}

std::string plat_options_value(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        if (!text.empty()) text += ' ';
        text += plat_quote_word(word.c_str());
    }
    // The added blank does not change the words read back, since the splitter skips blanks after
    // the last word.
    if (!text.empty() && text.front() == '"' && text.back() == '"') text += ' ';
    return text;
}

std::vector<std::string> plat_options_words(const std::string& value) {
    std::vector<std::string> words;
    // The "x" takes the place of the program, so that the first option is read by the argument
    // rules and not by the program-name rule. It also ensures there is a word to erase.
    plat_split_command_line(("x " + value).c_str(), &words);
    words.erase(words.begin());
    return words;
}

namespace {

bool is_plain_posix_word(const std::string& w) {
    if (w.empty()) return false;
    // Only ASCII letters and digits count, whatever the locale, so a word with other bytes gets
    // quoted.
    for (unsigned char c : w) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string("@%+=:,./_-").find(static_cast<char>(c)) != std::string::npos;
        if (!plain) return false;
    }
    return true;
}

std::string posix_word(const std::string& w) {
    if (is_plain_posix_word(w)) return w;
    std::string out = "'";
    for (char c : w) {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting reopened: it's becomes 'it'\''s'.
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
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + posix_word(w);
    return line;
}

std::string cmd_exe_line(const std::vector<std::string>& words) {
    std::string line;
    bool inner_quote = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!line.empty()) line += ' ';
        // Looks at the words and not the line, because the quotes added around a word with blanks
        // do not need carets by themselves.
        if (w.find('"') != std::string::npos) inner_quote = true;
        line += i == 0 ? plat_quote_program(w) : plat_quote_word(w.c_str());
    }
    const std::string special = "%!^&|<>()";
    if (!inner_quote && line.find_first_of(special) == std::string::npos) return line;
    std::string escaped;
    // Once carets are needed, the enclosing quotes get them as well: a word a b&c is written ^"a
    // b^&c^", while a plain a b stays "a b".
    for (char c : line) {
        if (c == '"' || special.find(c) != std::string::npos) escaped += '^';
        escaped += c;
    }
    return escaped;
}
