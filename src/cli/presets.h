// Project presets: named sets of vok_make's options kept in vok-presets.json
// in the project folder, so that a build need not repeat them.
#ifndef CLI_PRESETS_H
#define CLI_PRESETS_H

#include <string>
#include <vector>

#include "cli/make_options.h"

#define PRESETS_FILE_NAME "vok-presets.json"

struct preset {
    std::string name;
    // By the option table; only the platform, architecture, toolchain,
    // project type and configuration options are used.
    std::string values[MAKE_VALUE_OPTION_COUNT];
    bool has_make_options = false;
    std::vector<std::string> make_options;
};

struct preset_file {
    std::string path;
    std::string default_name;  // "" when the file names none
    std::vector<preset> presets;  // in the file's order
};

// The presets file of the project folder.
std::string presets_path(const char* proj_path);

// Reads and checks the presets file at path. 0; 1 when there is none; -1
// with *why naming the field and what is wrong with it (or the JSON error).
int load_presets(const std::string& path, preset_file* out, std::string* why);

// The preset of that name, or NULL.
const preset* find_preset(const preset_file& file, const std::string& name);

// The JSON member name of a value option in a preset, or NULL for options
// a preset does not hold.
const char* preset_field_name(int option);

// Writes the preset into the file at path, replacing one of the same name
// and keeping everything else the file holds; the file is replaced whole,
// never left half written. 0; -1 with *why.
int save_preset(const std::string& path, const preset& p, std::string* why);

// The options of a preset as a command line would give them ("-v 2.4 -a x86 ...").
std::string preset_words(const preset& p);

#endif
