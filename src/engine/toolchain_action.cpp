// Actions: records, loading them from a `toolchain` element, the variable
// names an action takes, and running one.
#include "engine/toolchain_action.h"

#include <stdlib.h>
#include <string.h>

#include "common/output.h"
#include "common/text.h"
#include "common/vok_error.h"
#include "config/expansion.h"
#include "engine/execute_env.h"
#include "engine/execute_run.h"

// ---- actions ----

toolchain_action* create_toolchain_action(const char* name, const char* predefined,
                                          const char* description) {
    // An action cannot exist without a name, so the refusal comes before anything is allocated and
    // leaves nothing to free.
    if (!name) {
        vok_error(WARN_ACTION_NAME, NULL, VOK_ERROR_RETURN);
        return NULL;
    }
    toolchain_action* a = static_cast<toolchain_action*>(must_alloc(sizeof(toolchain_action)));
    a->name = copy_text(name);
    // The match is exact: "YES" gives 1, while "yes", an empty text or NULL give 0.
    a->predefined = predefined && strcmp(predefined, "YES") == 0;
    // The record owns its texts, so the caller may free its arguments as soon as this returns, as
    // the loader below does.
    a->description = copy_text(description ? description : " ");
    return a;
}

void set_execute(toolchain_action* dst, execute* list) {
    // With a NULL dst nothing is stored and the step list stays with the caller.
    if (dst) dst->exec_list = list;
}

toolchain_action* append_toolchain_action_list(toolchain_action* list, toolchain_action* src) {
    return list_append(list, src);
}

void remove_toolchain_action_list(toolchain_action* list) {
    while (list) {
        // The next pointer is read before the record holding it is freed.
        toolchain_action* next = list->next;
        free(list->name);
        free(list->description);
        remove_execute_list(list->exec_list);
        free(list);
        list = next;
    }
}

toolchain_action* load_toolchain_action_list_from_plugin(plugin_tag* toolchain_tag) {
    toolchain_action* head = NULL;
    toolchain_action* tail = NULL;
    for (plugin_tag* e = first_plugin_subtag(toolchain_tag, "action"); e;
         e = next_plugin_subtag(e, "action")) {
        char* name = get_plugin_tag_attribute(e, "name");
        char* predefined = get_plugin_tag_attribute(e, "predefined");
        char* desc = get_plugin_tag_attribute(e, "description");
        toolchain_action* a = create_toolchain_action(name, predefined, desc);
        // A nameless element is skipped and the load goes on with the next one. Its steps are read
        // only once a record exists to own them, so a skipped element leaves no step list behind.
        if (a) {
            set_execute(a, load_execute_list_from_plugin(e));
            list_link(head, tail, a);
        }
        // The record holds copies, so the attribute texts are released whether or not an action
        // was made.
        free(name);
        free(predefined);
        free(desc);
    }
    return head;
}

// The first step's variables, then each later step's names not seen yet.
string_list* get_toolchain_action_variable_list(toolchain_action* action) {
    if (!action) return NULL;
    string_list* result = NULL;
    for (execute* e = action->exec_list; e; e = e->next) {
        string_list* vars = get_input_variable_list(e);
        if (!vars) continue;
        // The first step that has variables gives its list to the result as it stands; later lists
        // are merged into it and then freed. Steps with A, B and then B, C give A, B, C.
        if (!result) {
            result = vars;
            continue;
        }
        append_string_list_to_list(result, vars);
        remove_string_list(vars);
    }
    return result;
}

// ---- running ----

namespace {

// The ids of a running action, published for variable expansion from its
// start to its end.
struct published_ids {
    explicit published_ids(const action_context& ctx) : context(ctx) {
        if (ctx.target_id) set_target_id(ctx.target_id);
        if (ctx.toolchain_id) set_toolchain_id(ctx.toolchain_id);
        if (ctx.rootstrap_id) set_rootstrap_id(ctx.rootstrap_id);
    }
    // Only the ids that were published are withdrawn, by the same NULL tests as in the
    // constructor. The context is held by reference, so it must outlive this object and its
    // pointers must not change meanwhile.
    ~published_ids() {
        if (context.toolchain_id) free_toolchain_id();
        if (context.rootstrap_id) free_rootstrap_id();
        if (context.target_id) free_target_id();
    }
    // A copy would withdraw the same ids a second time when it is destroyed.
    published_ids(const published_ids&) = delete;
    published_ids& operator=(const published_ids&) = delete;
    const action_context& context;
};

}  // namespace

int execute_action(toolchain_action* act, string_list* arguments, const action_context& ctx) {
    if (!act) return -1;
    // Published before the arguments are parsed and withdrawn by the destructor on return, after
    // the environment has been removed.
    published_ids ids(ctx);
    execute_env* env = parse_execute_env(arguments);
    VOK_PRINTF(2, "## Executing Action : %s\n", act->name);
    if (ctx.dry_run) {
        int steps = 0;
        // Counted only for the message; the dry run itself happens in execute_all_steps, which
        // gets the same context.
        for (execute* ex = act->exec_list; ex; ex = ex->next) ++steps;
        VOK_PRINTF(1, "Dry run of action \"%s\": %d step%s; nothing is run or written.\n", act->name, steps,
                   steps == 1 ? "" : "s");
    }
    int result = execute_all_steps(act->exec_list, env, ctx);
    remove_execute_env(env);
    return result;
}
