// The options of vok_make.
#include "cli/make_options.h"

#include <string.h>

const make_option make_value_options[MAKE_VALUE_OPTION_COUNT] = {
    {"--arch", "-a", "architecture", MAKE_OPTION_REQUIRED},
    {"--toolchain", "-t", "toolchain", MAKE_OPTION_REQUIRED},
    {"--version", "-v", "platform version", MAKE_OPTION_PLATFORM},
    {"--name", "-n", "platform name", MAKE_OPTION_OPTIONAL},
    {"--configuration", "-c", "build configuration (Debug/Release)", MAKE_OPTION_OPTIONAL},
    {"--project_type", "-p", "project type (app/sharedLib/staticLib)", MAKE_OPTION_REQUIRED},
    {"--root_id", "-r", "rootstrap id", MAKE_OPTION_PLATFORM},
};

const char* const make_flag_options[] = {"--help", "-h", NULL};

int find_make_value_option(const char* arg) {
    for (int i = 0; i < MAKE_VALUE_OPTION_COUNT; ++i)
        if (strcmp(arg, make_value_options[i].long_name) == 0 || strcmp(arg, make_value_options[i].short_name) == 0)
            return i;
    return -1;
}
