// Running the steps of an action, for real or as a dry run.
// Ownership: the caller keeps the steps, the environment and the context.
#ifndef EXECUTE_RUN_H
#define EXECUTE_RUN_H

#include <string>
#include <vector>

#include "engine/execute.h"
#include "engine/execute_env.h"

// The variable in which vok_make hands the vok it starts its check of the
// catalogue cache; meant for that vok alone.
extern const char VOK_CATALOGUE_TOKEN[];
// One step as a dry run plans it: the program (a binary step's, or the
// interpreter of a script step), the script text (script steps only) and the
// words the program would receive, its own name first.
struct planned_step {
    std::string program;
    std::string script;
    std::vector<std::string> words;
};
// What a running action needs besides its steps and words; the caller keeps
// what it points to.
struct action_context {
    // Published for variable expansion (TARGET, TOOLCHAIN, ROOTSTRAP) while
    // the action runs, withdrawn after it; NULL ones are not published.
    const char* target_id = NULL;
    const char* toolchain_id = NULL;
    const char* rootstrap_id = NULL;
    // Dry run: each step prints what it would write and run, quoted for a
    // POSIX shell and for cmd.exe, and writes and runs nothing; it counts as
    // having returned 0 (-1 for a batch step that would not run).
    bool dry_run = false;
    // In a dry run, each step planned is also appended here (NULL: only printed).
    std::vector<planned_step>* plan = NULL;
    // For a caller that ends as soon as the action has run (vok action): the
    // last step may hand the process over to its program (see plat_run_last)
    // when it is a binary step and nothing of ours would follow it, no trace
    // of its result and no file to remove.
    bool last_step_hand_over = false;
};
// Runs the steps in order; 0, or the first non-zero step result. No step
// inherits VOK_CATALOGUE_TOKEN: it is removed from the environment first.
int execute_all_steps(execute* ex_list, execute_env* env, const action_context& ctx);

#endif
