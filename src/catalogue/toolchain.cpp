// Running a toolchain's actions: availability and execution by toolchain.
#include "catalogue/toolchain.h"

#include <cstring>

#include "common/vok_error.h"

int perform_toolchain_action(toolchain* tc, const char* action_name, string_list* argument,
                             const action_context& ctx) {
    toolchain_action* act = find_toolchain_action(tc, action_name);
    if (!act) {
        vok_error(ERR_NO_ACTION, action_name ? action_name : "(null)", VOK_ERROR_RETURN);
        return -1;
    }
    return execute_action(act, argument, ctx);
}

int is_toolchain_action_available(const char* toolchain_id, const char* action_name,
                                  int predefined) {
    toolchain* tc = find_toolchain(toolchain_id);
    if (!tc) {
        vok_error(ERR_NO_TOOLCHAIN, toolchain_id ? toolchain_id : "(null)", VOK_ERROR_RETURN);
        return 0;
    }
    if (!action_name) return 0;
    for (toolchain_action* act = toolchain_actions(tc); act; act = act->next) {
        if (act->predefined == predefined && act->name && std::strcmp(act->name, action_name) == 0)
            return 1;
    }
    return 0;
}

int execute_toolchain_action(const char* toolchain_id, const char* action_name,
                             string_list* argument, const action_context& ctx) {
    toolchain* tc = find_toolchain(toolchain_id);
    if (!tc) return -1;
    return perform_toolchain_action(tc, action_name, argument, ctx);
}
