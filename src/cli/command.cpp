// The delegated build command.
#include "cli/command.h"

#include <string.h>

#include <string>

#include "platform/platform.h"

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
    line += " -options=\"" + plat_escape_in_quotes(ops) + "\"";
    line += " -cliprojpath=\"" + plat_escape_in_quotes(proj_path) + "\"";
    line += " -clisdkpath=\"" + plat_escape_in_quotes(sdk_path) + "\"";
    line += " -cliappid=\"" + plat_escape_in_quotes(app_id) + "\"";
    line += " -clibuildconfig=\"" + plat_escape_in_quotes(build_config) + "\"";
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
