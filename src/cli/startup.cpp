// The start-up both commands run before they look at any argument.
#include "cli/startup.h"

#include "catalogue/catalogue_load.h"
#include "config/layout.h"
#include "config/settings.h"

void start_up_commands(void) {
    initialize_vok_configuration();
    initialize_catalogues(get_plugin_base_dir(), get_user_plugin_dir());
}
