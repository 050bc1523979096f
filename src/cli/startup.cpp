// The start-up both commands run before they look at any argument.
#include "cli/startup.h"

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "config/layout.h"
#include "config/settings.h"
#include "registry/plugin.h"

void start_up_commands(void) {
    initialize_vok_configuration();
    initialize_plugins(get_plugin_base_dir());
    initialize_user_plugins(get_user_plugin_dir());
    initialize_rootstrap_mgt();
    initialize_toolchain_mgt();
    initialize_target_mgt();
}
