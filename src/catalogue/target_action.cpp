// The action entry points by target: find the target's toolchain and run its
// action with the target's ids in the action's context.
#include "catalogue/target_action.h"

#include <cstdlib>

#include "catalogue/target.h"
#include "catalogue/toolchain.h"

// Answers and runs actions for a target by turning its id into a toolchain id and passing the
// request to the toolchain functions. The ids are fresh copies, freed before each function
// returns. An unknown target counts as having no action, prints nothing, and makes execution give
// -1.
int is_target_predefined_action_available(const char* target_id, const char* action_name) {
    char* toolchain_id = get_toolchain_id(target_id);
    if (!toolchain_id) return 0;
    int available = is_toolchain_action_available(toolchain_id, action_name, 1) ? 1 : 0;
    std::free(toolchain_id);
    return available;
}

int is_target_action_available(const char* target_id, const char* action_cmd) {
    char* toolchain_id = get_toolchain_id(target_id);
    if (!toolchain_id) return 0;
    // Asks with 1 first and with 0 only if that fails; either is enough, whereas the predefined
    // check stops at 1.
    int available = (is_toolchain_action_available(toolchain_id, action_cmd, 1) ||
                     is_toolchain_action_available(toolchain_id, action_cmd, 0))
                        ? 1
                        : 0;
    std::free(toolchain_id);
    return available;
}

int execute_target_action(const char* target_id, const char* action_cmd, string_list* arguments,
                          action_context ctx) {
    char* toolchain_id = get_toolchain_id(target_id);
    char* rootstrap_id = get_rootstrap_id(target_id);
    int result = -1;
    if (toolchain_id && rootstrap_id && is_target_action_available(target_id, action_cmd)) {
        // ctx is this function's own copy, so the caller's context keeps its ids. The fields
        // borrow these texts, which is why they are freed only after the action returns.
        ctx.target_id = target_id;
        ctx.toolchain_id = toolchain_id;
        ctx.rootstrap_id = rootstrap_id;
        result = execute_toolchain_action(toolchain_id, action_cmd, arguments, ctx);
    }
    // Either may be NULL when the lookup failed, which free accepts.
    std::free(toolchain_id);
    std::free(rootstrap_id);
    return result;
}

void print_target_action_variables(const char* target_id, const char* action_name) {
    char* toolchain_id = get_toolchain_id(target_id);
    if (!toolchain_id) return;
    print_toolchain_action_variable_list(toolchain_id, action_name);
    std::free(toolchain_id);
}

void print_target_action_list(const char* target_id) {
    char* toolchain_id = get_toolchain_id(target_id);
    if (!toolchain_id) return;
    print_toolchain_action_list(toolchain_id);
    std::free(toolchain_id);
}
