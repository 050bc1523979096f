// The delegated build command.
#include "cli/command.h"

#include <string.h>

#include <string>

#include "platform/command_words.h"
#include "platform/platform.h"

namespace {

// The value vok is given so that the action's program receives exactly
// value. A value in the quoted form (first and last character a double
// quote) would be read by the action as a word of its own: it goes as the
// quoted form of itself, its words' backslashes doubled against the
// action's escape decoding. Any other value goes as it is.
std::string delegated_value(const char* value) {
    size_t n = strlen(value);
    if (n < 2 || value[0] != '"' || value[n - 1] != '"') return value;
    std::string word = "\"" + plat_escape_in_quotes(value) + "\"";
    std::string out = "\"";
    for (char c : word) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::vector<std::string> make_command_words(const char* install_dir, const char* target_id, const char* ops,
                                            const char* proj_path, const char* sdk_path, const char* app_id,
                                            const char* build_config) {
    std::vector<std::string> words = {std::string(install_dir) + "/bin/vok", "action", target_id, "--", "make"};
    const char* const keys[] = {"options", "cliprojpath", "clisdkpath", "cliappid", "clibuildconfig"};
    const char* const values[] = {ops, proj_path, sdk_path, app_id, build_config};
    for (size_t i = 0; i < 5; ++i) words.push_back(std::string("-") + keys[i] + "=" + delegated_value(values[i]));
    return words;
}

int compose_make_command(char* cmd, size_t size, const std::vector<std::string>& words) {
    cmd[0] = '\0';
    // The program word has no escape for a double quote: it cannot be passed.
    if (words[0].find('"') != std::string::npos) return -2;
    const std::string line = plat_command_line(words);
    if (line.size() > size - 1) return -1;
    memcpy(cmd, line.c_str(), line.size() + 1);
    return 0;
}

std::vector<std::string> bear_words(const char* database_path, const std::vector<std::string>& command) {
    std::vector<std::string> words = {"bear", "--output", database_path, "--"};
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

namespace {

// Reads the JSON string at text[*at] (its opening quote) into *value, escapes
// decoded (\uXXXX kept as written: folder names are compared only with
// ASCII); *at ends past the closing quote. False when it is unterminated.
bool json_string(const std::string& text, size_t* at, std::string* value) {
    value->clear();
    for (size_t i = *at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            *at = i + 1;
            return true;
        }
        if (c == '\\' && ++i < text.size()) {
            const char n = text[i];
            c = n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 'b' ? '\b' : n == 'f' ? '\f' : n;
            if (n == 'u') value->push_back('\\');
        }
        value->push_back(c);
    }
    return false;
}

// The position past the JSON value at text[at], npos when it is cut short.
// Only strings and nesting are followed: the values skipped are not checked.
size_t skip_json_value(const std::string& text, size_t at) {
    std::string ignored;
    if (at >= text.size()) return std::string::npos;
    if (text[at] == '"') return json_string(text, &at, &ignored) ? at : std::string::npos;
    if (text[at] != '{' && text[at] != '[') {
        // A number, true, false or null.
        while (at < text.size() && !strchr(",}] \n\t\r", text[at])) ++at;
        return at;
    }
    for (int depth = 0; at < text.size();) {
        const char c = text[at];
        if (c == '"') {
            if (!json_string(text, &at, &ignored)) return std::string::npos;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return at + 1;
        ++at;
    }
    return std::string::npos;
}

size_t skip_blanks(const std::string& text, size_t at) {
    while (at < text.size() && text[at] && strchr(" \n\t\r", text[at])) ++at;
    return at;
}

bool in_cmake_files(const std::string& folder) {
    const std::string name = "CMakeFiles";
    for (size_t at = folder.find(name); at != std::string::npos; at = folder.find(name, at + 1)) {
        const bool starts = at == 0 || folder[at - 1] == '/' || folder[at - 1] == '\\';
        const size_t end = at + name.size();
        if (starts && (end == folder.size() || folder[end] == '/' || folder[end] == '\\')) return true;
    }
    return false;
}

}  // namespace

int drop_configure_entries(const char* database_path, std::string* why) {
    std::string text;
    if (plat_read_regular_file(database_path, &text, nullptr) != 0) return 0;
    size_t at = skip_blanks(text, 0);
    if (at >= text.size() || text[at] != '[') {
        *why = "it is no JSON array";
        return -1;
    }
    std::string kept = "[";
    bool dropped = false;
    at = skip_blanks(text, at + 1);
    while (at < text.size() && text[at] != ']') {
        const size_t start = at;
        if (text[at] != '{') {
            *why = "an entry is no JSON object";
            return -1;
        }
        // The entry's members: only "directory" matters.
        std::string key, folder;
        at = skip_blanks(text, at + 1);
        bool whole = true;
        while (whole && at < text.size() && text[at] == '"') {
            whole = json_string(text, &at, &key) && (at = skip_blanks(text, at)) < text.size() && text[at] == ':';
            if (!whole) break;
            size_t value_at = skip_blanks(text, at + 1);
            at = skip_json_value(text, value_at);
            whole = at != std::string::npos;
            if (whole && key == "directory" && text[value_at] == '"') json_string(text, &value_at, &folder);
            if (whole) at = skip_blanks(text, at);
            if (whole && at < text.size() && text[at] == ',') at = skip_blanks(text, at + 1);
        }
        if (!whole || at >= text.size() || text[at] != '}') {
            *why = "an entry is cut short";
            return -1;
        }
        ++at;
        if (in_cmake_files(folder)) {
            dropped = true;
        } else {
            kept += std::string(kept.size() > 1 ? "," : "") + "\n  " + text.substr(start, at - start);
        }
        at = skip_blanks(text, at);
        if (at < text.size() && text[at] == ',') at = skip_blanks(text, at + 1);
    }
    if (at >= text.size()) {
        *why = "the array is cut short";
        return -1;
    }
    if (!dropped) return 0;
    kept += kept.size() > 1 ? "\n]\n" : "]\n";
    return plat_replace_file(database_path, kept.data(), kept.size(), 0, why) == 0 ? 0 : -1;
}
