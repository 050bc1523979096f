// Script files of script steps: what one holds, and writing a new one.
#include "engine/execute_script.h"

#include <string>

#include "common/text.h"
#include "common/vok_error.h"
#include "common/vok_util.h"
#include "config/layout.h"
#include "platform/platform.h"

// What a script file holds: for a shell, "#!" and the program; then an
// empty line, the script and a line end.
std::string script_file_content(const char* program, const char* script) {
    std::string content;
    if (!is_bat_program(program)) {
        content += "#!";
        content += program;
        content += "\n";
    }
    content += "\n";
    content += script;
    content += "\n";
    return content;
}

char* write_script(const char* program, const char* script) {
    std::string content = script_file_content(program, script);
    // Another build may have drawn the same name: take a fresh one rather
    // than run or delete its script.
    char* path = NULL;
    std::string why = "no free name";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path = get_script_file(program);
        // Another user who may write to the folder could put their own script
        // in its place between its writing and its running.
        if (attempt == 0 && !plat_is_private_dir(get_tmp_dir_name(), &why)) break;
        int made = plat_replace_file(path, content.data(), content.size(), PLAT_WRITE_NEW | PLAT_WRITE_TEXT,
                                     &why);
        if (made == 0) {
            // Removed at the end of the step, or however the process ends first
            // (but SIGKILL: the next script written takes those along).
            plat_remove_at_exit(path);
            plat_remove_stale_temp_files(get_tmp_dir(), "", "", PLAT_STALE_TEMP_AGE_S);
            return path;
        }
        if (made != -1) break;
    }
    std::string msg = std::string("can't open script file path : ") + shown_path(path) + " (" + why + ")";
    vok_error(ERR_INTERNAL, msg.c_str(), VOK_ERROR_QUIT);
    return NULL;
}
