// Words on command lines, every way they are written down and read back: the
// runner's command line (the Windows C runtime's argument rules, by which the
// POSIX runner reads a line too), the value of an action argument that holds
// a list of words (the make options), and lines for people to paste into a
// POSIX shell or cmd.exe. Every encoder here has its decoder beside it.
#ifndef PLATFORM_COMMAND_WORDS_H
#define PLATFORM_COMMAND_WORDS_H

#include <string>
#include <vector>

// ---- The runner's command line ----

// Splits a command line into words by the Windows C runtime's rules: blanks
// (space, tab) separate words; double quotes group and are removed; inside a
// quoted part two double quotes give one literal quote and the part stays
// quoted; 2n backslashes before a quote give n backslashes and a grouping
// quote, 2n+1 give n backslashes and a literal quote; other backslashes are
// literal. The first word (the program) follows the runtime's program-name
// rule instead: quotes toggle grouping and backslashes are always literal.
// Words are appended to *words, which is cleared first.
void plat_split_command_line(const char* cmdline, std::vector<std::string>* words);
// Reads the whole text as one argument word by the rules above, except that
// blanks never end it: quotes group and go, "" inside quotes and backslashes
// before a quote as above. One word, whatever the text holds.
std::string plat_read_word(const char* text);

// The inverse for one word: the text to put between double quotes so that
// the rules above give value back unchanged. Backslashes before a quote, and
// before the closing quote, are doubled and each quote is escaped.
std::string plat_escape_in_quotes(const char* value);
// value as one argument word: bare when it is not empty and holds no blank,
// tab or double quote, else in double quotes, escaped as above.
std::string plat_quote_word(const char* value);
// A program path as the first word: in double quotes when a blank or a tab
// would split it (the program-name rule has no escapes, so a path holding a
// double quote cannot be passed at all).
std::string plat_quote_program(const std::string& path);
// The command line that plat_split_command_line splits into exactly words:
// the program by the program-name rule, every other word by
// plat_quote_word, except that an action argument (a dash, a key without
// blanks or quotes, "=" and a value) is written "-key=" and the value in
// double quotes, as action arguments are written. Blanks between the words.
std::string plat_command_line(const std::vector<std::string>& words);

// ---- A list of words as the value of one argument ----

// The make options as the one text of the action's options value: each word
// by plat_quote_word, joined by single blanks; an empty word adds nothing,
// as an empty make option adds nothing to vok_make's options. A text
// that would begin and end with a double quote gets one blank more at its
// end, so that the action never takes it for the quoted form of an argument
// value, which has a meaning of its own.
std::string plat_options_value(const std::vector<std::string>& words);
// The words of such a value: read as the arguments after a program word.
std::vector<std::string> plat_options_words(const std::string& value);

// ---- Lines for people ----

// Words joined by blanks; a word that holds anything but letters, digits and
// "@%+=:,./_-" is put in single quotes (a quote inside as '\'').
std::string posix_shell_line(const std::vector<std::string>& words);
// Words quoted by the Windows argument rules (the first, the program, by the
// program-name rule) and joined by blanks. When the line would hold a double
// quote inside a word or a character the command processor acts on
// ("%!^&|<>()"), every such character and every double quote gets a caret,
// so that the command processor passes the line on as it stands.
std::string cmd_exe_line(const std::vector<std::string>& words);

#endif
