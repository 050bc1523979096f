// Which texts may be target ids: a name a user may give a new target, and
// a plain file name that every supported OS accepts.
#include "catalogue/target_name.h"

#include <string.h>

// Target ids become file names in the plugin folder: only a plain name that
// every supported OS accepts may be used, so nothing lands outside the folder.
int is_plain_file_name(const char* id) {
    if (!id || !*id || strcmp(id, ".") == 0 || strcmp(id, "..") == 0) return 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(id); *c; ++c)
        if (*c < 32 || strchr("/\\:*?\"<>|", *c)) return 0;
    return 1;
}

// A letter first, then letters, digits, '.', '_' and '-': the id is also
// the descriptor's file name, so nothing else may reach the file system.
int is_valid_target_name(const char* target_id) {
    auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!target_id || !is_alpha(target_id[0])) return 0;
    for (const char* p = target_id + 1; *p; ++p) {
        if (!is_alpha(*p) && !(*p >= '0' && *p <= '9') && *p != '.' && *p != '_' && *p != '-')
            return 0;
    }
    return 1;
}
