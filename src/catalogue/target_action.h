// The action entry points by target: the target's toolchain runs the action
// while the target, toolchain and rootstrap ids are published for variable
// expansion. Ownership: nothing is kept or handed out.
#ifndef TARGET_ACTION_H
#define TARGET_ACTION_H

#include "common/vok_types.h"
#include "engine/execute_run.h"

int is_target_predefined_action_available(const char* target_id, const char* action_name);
int is_target_action_available(const char* target_id, const char* action_cmd);
// Runs the action with the words through the target's toolchain, in the
// context given with the target's ids added; -1 when the target, its
// toolchain or the action is missing.
int execute_target_action(const char* target_id, const char* action_cmd, string_list* arguments,
                          action_context ctx = action_context());

void print_target_action_variables(const char* target_id, const char* action_name);
void print_target_action_list(const char* target_id);

#endif
