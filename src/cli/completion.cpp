// Shell completion: each command line is read the way the command itself
// reads it, and the word being typed is offered what the catalogue holds,
// narrowed by the values already typed.
#include "cli/completion.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "cli/combinations.h"
#include "cli/inspection.h"
#include "cli/make_options.h"
#include "cli/presets.h"
#include "cli/resolution.h"
#include "common/text.h"
#include "config/layout.h"
#include "platform/platform.h"

namespace {

using Words = std::vector<std::string>;

struct candidates {
    std::string prefix;  // the word being typed
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
};

void offer(candidates* c, const std::string& text) {
    if (text.compare(0, c->prefix.size(), c->prefix) != 0) return;
    // One candidate a line: a text with a line end cannot be offered.
    if (text.find_first_of("\r\n") != std::string::npos) return;
    if (c->seen.insert(text).second) c->out.push_back(text);
}

void offer(candidates* c, const char* text) {
    if (text) offer(c, std::string(text));
}

// An empty wanted value matches anything: that option was not typed.
bool matches(const char* value, const std::string& wanted) {
    return wanted.empty() || (value && wanted == value);
}

// The records that lookups by id answer with: a later record with a
// repeated id is never reached.
template <typename Record, typename Find>
Record* reachable(Record* r, Find find) {
    return find(r->id) == r ? r : nullptr;
}

void offer_target_ids(candidates* c) {
    for (target* t = first_target(); t; t = t->next) offer(c, t->id);
}

void offer_toolchain_ids(candidates* c, const std::string& type) {
    for (toolchain* t = first_toolchain(); t; t = t->next)
        if (matches(t->toolchain_type, type)) offer(c, t->id);
}

void offer_rootstrap_ids(candidates* c, const std::string& arch, const std::string& supported) {
    for (rootstrap* r = first_rootstrap(); r; r = r->next)
        if (matches(r->architecture, arch) && matches(r->support_toolchain_type, supported)) offer(c, r->id);
}

// The value of a vok_make option, narrowed by the other values typed: the
// toolchains by architecture, name and project type, the rootstraps by
// architecture, version and name, as target resolution matches them.
void complete_make_value(candidates* c, int option, const std::string* given) {
    const std::string& arch = given[MAKE_ARCH];
    const std::string& name = given[MAKE_TOOLCHAIN];
    const std::string& type = given[MAKE_PROJECT_TYPE];
    if (option == MAKE_PRESET || option == MAKE_SAVE_PRESET) {
        // Those of the project vok_make would build from here.
        char pwd[VOK_PATH_SIZE] = {0};
        if (plat_getcwd(pwd, sizeof pwd - 1) != 0) return;
        owned_text project(get_project_path(pwd));
        preset_file file;
        std::string why;
        if (project && load_presets(presets_path(project.get()), &file, &why) == 0)
            for (const preset& p : file.presets) offer(c, p.name);
        return;
    }
    if (option == MAKE_CONFIGURATION) {
        // Those the toolchains declare; where none does, the usual two.
        owned_string_list declared(get_declared_configurations());
        for (const string_list* d = declared.get(); d; d = d->next) offer(c, d->str);
        if (!declared) {
            offer(c, "Debug");
            offer(c, "Release");
        }
        return;
    }
    if (option == MAKE_ARCH || option == MAKE_TOOLCHAIN || option == MAKE_PROJECT_TYPE) {
        for (toolchain* t = first_toolchain(); t; t = t->next) {
            if (!reachable(t, find_toolchain)) continue;
            char* word = get_toolchain_project_type(t->id);
            std::string project_type = word ? word : "";
            free(word);
            bool arch_ok = option == MAKE_ARCH || matches(t->architecture, arch);
            bool name_ok = option == MAKE_TOOLCHAIN || matches(t->name, name);
            bool type_ok = option == MAKE_PROJECT_TYPE || type.empty() || project_type == type;
            if (!arch_ok || !name_ok || !type_ok) continue;
            if (option == MAKE_ARCH) offer(c, t->architecture);
            if (option == MAKE_TOOLCHAIN) offer(c, t->name);
            if (option == MAKE_PROJECT_TYPE && !project_type.empty()) offer(c, project_type);
        }
        return;
    }
    for (rootstrap* r = first_rootstrap(); r; r = r->next) {
        if (!reachable(r, find_rootstrap) || !matches(r->architecture, arch)) continue;
        if (option == MAKE_ROOT_ID) offer(c, r->id);
        if (option == MAKE_VERSION && matches(r->name, given[MAKE_NAME])) offer(c, r->version);
        if (option == MAKE_NAME && matches(r->version, given[MAKE_VERSION])) offer(c, r->name);
    }
}

void complete_make(candidates* c, const Words& w) {
    std::string given[MAKE_VALUE_OPTION_COUNT];
    bool typed[MAKE_VALUE_OPTION_COUNT] = {};
    std::unordered_set<std::string> flags;
    // As vok_make reads them: a value option takes the next word, whatever it is.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        int option = find_make_value_option(w[i].c_str());
        if (option < 0) {
            flags.insert(w[i]);
            continue;
        }
        if (i + 2 == w.size()) {
            complete_make_value(c, option, given);
            return;
        }
        given[option] = w[++i];
        typed[option] = true;
    }
    // A make option may be anything; offer our options when one is begun.
    if (!c->prefix.empty() && c->prefix[0] != '-') return;
    for (int i = 0; i < MAKE_VALUE_OPTION_COUNT; ++i) {
        if (typed[i]) continue;
        offer(c, make_value_options[i].long_name);
        offer(c, make_value_options[i].short_name);
    }
    for (const make_flag& f : make_flag_options) {
        if (flags.count(f.long_name) || (f.short_name && flags.count(f.short_name))) continue;
        offer(c, f.long_name);
        offer(c, f.short_name);
    }
}

toolchain_action* action_of(const std::string& target_id, const std::string& action_name) {
    target* t = search_target_id(target_id.c_str());
    toolchain* tc = t ? find_toolchain(t->toolchain_id) : nullptr;
    return tc ? find_toolchain_action(tc, action_name.c_str()) : nullptr;
}

// vok action [--dry-run] <target> -- <action> -<key>=<value>...
void complete_action(candidates* c, const Words& w) {
    size_t first = 1;  // the target's place
    if (w.size() > 2 && w[1] == "--dry-run") first = 2;
    size_t at = w.size() - 1;
    if (at == 1 && !c->prefix.empty() && c->prefix[0] == '-') offer(c, "--dry-run");
    if (at == first) return offer_target_ids(c);
    if (at == first + 1) return offer(c, "--");
    if (w[first + 1] != "--") return;
    if (at == first + 2) {
        target* t = search_target_id(w[first].c_str());
        toolchain* tc = t ? find_toolchain(t->toolchain_id) : nullptr;
        for (toolchain_action* a = toolchain_actions(tc); a; a = a->next) offer(c, a->name);
        return;
    }
    toolchain_action* a = action_of(w[first], w[first + 2]);
    if (!a) return;
    string_list* vars = get_toolchain_action_variable_list(a);
    for (string_list* v = vars; v; v = v->next) {
        if (!v->str) continue;
        std::string word = "-" + std::string(v->str) + "=";
        bool given = false;
        for (size_t i = first + 3; i < at && !given; ++i) given = w[i].compare(0, word.size(), word) == 0;
        if (!given) offer(c, word);
    }
    if (vars) remove_string_list(vars);
}

// vok create -root <rootstrap> -tool <toolchain> <target>: a rootstrap that
// supports the toolchain's type, a toolchain of the type the rootstrap supports.
void complete_create(candidates* c, const Words& w) {
    std::string root, tool;
    bool has_root = false, has_tool = false;
    for (size_t i = 1; i + 1 < w.size(); ++i) {
        bool is_root = w[i] == "-root";
        if (!is_root && w[i] != "-tool") continue;
        if (i + 2 == w.size()) {
            if (is_root) {
                toolchain* t = has_tool ? find_toolchain(tool.c_str()) : nullptr;
                offer_rootstrap_ids(c, "", t && t->toolchain_type ? t->toolchain_type : "");
            } else {
                rootstrap* r = has_root ? find_rootstrap(root.c_str()) : nullptr;
                offer_toolchain_ids(c, r && r->support_toolchain_type ? r->support_toolchain_type : "");
            }
            return;
        }
        (is_root ? root : tool) = w[++i];
        (is_root ? has_root : has_tool) = true;
    }
    if (!has_root) offer(c, "-root");
    if (!has_tool) offer(c, "-tool");
}

// vok list and vok show take --json anywhere; the other words keep their places.
void complete_list_or_show(candidates* c, const Words& all, bool show) {
    Words w;
    bool json = false;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i] == "--json")
            json = true;
        else
            w.push_back(all[i]);
    }
    w.push_back(all.back());
    size_t at = w.size() - 1;
    if (!json && !c->prefix.empty() && c->prefix[0] == '-') offer(c, "--json");
    if (!show) {
        if (at == 1)
            for (const char* k : {"target", "tool", "root", "all"}) offer(c, k);
        return;
    }
    if (at == 1) {
        offer_target_ids(c);
        for (const char* k : {"target", "tool", "root"}) offer(c, k);
    } else if (at == 2) {
        if (w[1] == "target") offer_target_ids(c);
        if (w[1] == "tool") offer_toolchain_ids(c, "");
        if (w[1] == "root") offer_rootstrap_ids(c, "", "");
    }
}

void complete_vok(candidates* c, const Words& w) {
    if (w.size() == 1) {
        for (const char* k : {"action", "query", "list", "show", "create", "remove", "select", "help"}) offer(c, k);
        return;
    }
    const std::string& cmd = w[0];
    size_t at = w.size() - 1;
    if (cmd == "action") {
        complete_action(c, w);
    } else if (cmd == "query") {
        if (at == 1) offer_target_ids(c);
        if (at == 2) {
            target* t = search_target_id(w[1].c_str());
            toolchain* tc = t ? find_toolchain(t->toolchain_id) : nullptr;
            for (toolchain_action* a = toolchain_actions(tc); a; a = a->next) offer(c, a->name);
        }
    } else if (cmd == "list" || cmd == "show") {
        complete_list_or_show(c, w, cmd == "show");
    } else if (cmd == "create") {
        complete_create(c, w);
    } else if (cmd == "remove" || cmd == "select") {
        if (at != 1) return;
        offer_target_ids(c);
        if (cmd == "remove") offer(c, "all");
    }
}

// The command's own name: the last part of a path, without ".exe".
std::string command_name(const char* command) {
    std::string name = command;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

}  // namespace

string_list* complete_command_line(const char* command, int count, char** words) {
    Words w;
    for (int i = 0; i < count; ++i) w.push_back(words[i] ? words[i] : "");
    if (w.empty()) w.push_back("");
    candidates c;
    c.prefix = w.back();
    std::string name = command_name(command ? command : "");
    if (name == "vok_make") complete_make(&c, w);
    if (name == "vok") complete_vok(&c, w);
    string_list* head = nullptr;
    string_list* tail = nullptr;
    for (const std::string& s : c.out) list_link(head, tail, create_string_list(s.c_str()));
    return head;
}
