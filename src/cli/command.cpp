// The delegated build command.
#include "cli/command.h"

#include <string.h>

#include <string>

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

// " -<key>=" and the value, quoted for the command line.
std::string argument(const char* key, const char* value) {
    return std::string(" -") + key + "=\"" + plat_escape_in_quotes(delegated_value(value).c_str()) + "\"";
}

}  // namespace

std::string join_make_options(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        if (!text.empty()) text += ' ';
        text += plat_quote_word(word.c_str());
    }
    if (!text.empty() && text.front() == '"' && text.back() == '"') text += ' ';
    return text;
}

int compose_make_command(char* cmd, size_t size, const char* install_dir, const char* target_id,
                         const char* ops, const char* proj_path, const char* sdk_path,
                         const char* app_id, const char* build_config) {
    cmd[0] = '\0';
    std::string program = std::string(install_dir) + "/bin/vok";
    // The program word has no escape for a double quote: it cannot be passed.
    if (program.find('"') != std::string::npos) return -2;
    std::string line = plat_quote_program(program);
    line += " action " + plat_quote_word(target_id) + " -- make";
    line += argument("options", ops);
    line += argument("cliprojpath", proj_path);
    line += argument("clisdkpath", sdk_path);
    line += argument("cliappid", app_id);
    line += argument("clibuildconfig", build_config);
    if (line.size() > size - 1) return -1;
    memcpy(cmd, line.c_str(), line.size() + 1);
    return 0;
}

int wrap_in_bear(char* cmd, size_t size, const char* database_path) {
    std::string line = "bear --output " + plat_quote_word(database_path) + " -- " + cmd;
    if (line.size() > size - 1) return -1;
    memcpy(cmd, line.c_str(), line.size() + 1);
    return 0;
}
