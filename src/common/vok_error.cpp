// The numbered error catalogue.
#include "common/vok_error.h"

#include <stdlib.h>
#include <string.h>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "common/vok_util.h"

static const char* const messages[] = {
    NULL,
    "ERR001: Target already exists\n",
    "ERR002: Invalid command options. See next usage.\n",
    "ERR003: The target rootstrap \"%s\" does not exist. See following avaiable target rootstraps.\n",
    "ERR004: The toolchain \"%s\" does not exist. See next avaiable toolchain names.\n",
    "ERR005: Invalid target rootstrap configuration. Upgrade is needed.\n",
    "ERR006: Invalid toolchain configuration. Upgrade is needed.\n",
    "ERR007: The target \"%s\" does not exist. See next avaiable target names.\n",
    "ERR008: No default target is selected.\n",
    "ERR009: Invalid execution path used.\n",
    "ERR010: Invalild project path.\n",
    "ERR011: Project must be configured first.\n",
    "ERR012: Package does not exist in the target.\n",
    "ERR013: Excutable files does not exist.\n",
    "ERR014: Invalid mode is used. Use \"emulate\" or \"build\"\n",
    "ERR015: Tool plugin type can't support Rootstrap plugin type\n",
    "ERR016: Target name must start with alphabet and name only include (alphabet, number, ., _, - )\n",
    "ERR017: Target \"%s\" generate is failed\n",
    "ERR018: Project name does not exist in .project file\n",
    "ERR019: %s file does not exist in parent director\n",
    "ERR020: %s file can not open\n",
    "ERR021: Plugin execution failed\n",
    "ERR022: %s Directory does not exist\n",
    "ERR023: %s file does not exist\n",
    "ERR024 : plugin \"%s\" is not exist\n",
    "WARNING : arguments start with '-' character. (%s)\n",
    "WARNING : \"%s\" option does not have value.\n",
    "WARNING : this action needs \"%s\" argument.\n",
    "WARNING : \"%s\" input type is not supported.\n",
    "ERR029 : \"%s\" action is not defined.\n",
    "WARNING : there is an action tag which does not have \"name\" attribute.\n",
};
static const int message_count = (int)(sizeof messages / sizeof messages[0]);

static const struct {
    const char* name;
    USAGE_TYPE type;
} usage_names[] = {
    {"all", USAGE_ALL},   {"create", USAGE_CREATE}, {"remove", USAGE_REMOVE},
    {"list", USAGE_LIST}, {"select", USAGE_SELECT}, {"show", USAGE_SHOW},
    {"action", USAGE_ACTION}, {"query", USAGE_QUERY},
};

void vok_error(int no, const char* arg, int quit) {
    // printf of a null "%s" is undefined; show it as listings do.
    const char* text = arg ? arg : "(null)";
    if (no == 2) {
        for (const auto& u : usage_names) {
            if (arg && strcmp(arg, u.name) == 0) {
                VOK_PRINTF(1, "%s", messages[2]);
                print_usage(u.type);
            }
        }
        VOK_PRINTF(1, "INTERNAL ERROR.\n");
        exit(1);
    }
    if (no >= 1 && no < message_count)
        VOK_PRINTF(1, messages[no], text);
    else
        VOK_PRINTF(1, "INTERNAL ERROR %s\n", text);
    if (no == 3) display_rootstrap_list(0);
    if (no == 4) display_toolchain_list();
    if (no == 7) display_target_list();
    if (quit) exit(1);
}
