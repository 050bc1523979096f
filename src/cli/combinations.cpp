// The combinations table: rootstraps paired with toolchain names as
// resolution by platform pairs them.
#include "cli/combinations.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/toolchain.h"
#include "cli/resolution.h"
#include "common/text.h"

namespace {

// A fetched copy as a string, the copy released; present tells NULL apart.
std::string take(char* s, bool* present) {
    *present = s != NULL;
    std::string out = s ? s : "";
    free(s);
    return out;
}

using row_key = std::tuple<std::string, std::string, std::string, std::string, std::string>;

struct toolchain_offer {
    std::string name, arch, type, project_type;
};

// The toolchain resolution takes for each name, architecture and project
// type: the first of the catalogue; later ones with the same three never count.
std::vector<toolchain_offer> first_toolchains(void) {
    std::vector<toolchain_offer> out;
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    string_list* ids = get_all_available_toolchain_ids();
    for (string_list* it = ids; it; it = it->next) {
        if (!it->str) continue;
        bool has_name, has_arch, has_type, has_ptype;
        toolchain_offer o;
        o.name = take(get_toolchain_name(it->str), &has_name);
        o.arch = take(get_toolchain_architecture(it->str), &has_arch);
        o.type = take(get_toolchain_toolchain_type(it->str), &has_type);
        o.project_type = take(get_toolchain_project_type(it->str), &has_ptype);
        if (!has_name || !has_arch || !has_ptype) continue;
        if (!seen.insert({o.name, o.arch, o.project_type}).second) continue;
        // A toolchain without a type still wins its triple but fits no rootstrap.
        if (has_type) out.push_back(o);
    }
    remove_string_list(ids);
    return out;
}

string_list* add_to_list(string_list* list, const char* s) {
    return list ? append_string_to_list(list, s) : create_string_list(s);
}

}  // namespace

char* get_toolchain_project_type(const char* toolchain_id) {
    char* value = get_toolchain_property_value(toolchain_id, "PROJECT_TYPE");
    if (!value) return NULL;
    const size_t prefix = strlen(CLI_ARTEFACT_TYPE_PREFIX);
    char* result = NULL;
    if (strncmp(value, CLI_ARTEFACT_TYPE_PREFIX, prefix) == 0 && value[prefix] == '.' && value[prefix + 1])
        result = copy_text(value + prefix + 1);
    free(value);
    return result;
}

combination* get_combinations(void) {
    // By architecture and type, so that each rootstrap meets only the
    // toolchains that fit it: the table costs what the catalogues hold, not
    // their product.
    std::map<std::pair<std::string, std::string>, std::vector<toolchain_offer>> toolchains;
    for (toolchain_offer& t : first_toolchains()) toolchains[{t.arch, t.type}].push_back(std::move(t));
    std::map<row_key, std::set<std::string>> rows;
    std::set<std::string> seen_ids;
    string_list* ids = get_all_available_rootstrap_ids(0);
    for (string_list* it = ids; it; it = it->next) {
        // A repeated id answers from its first record: the same row again.
        if (!it->str || !seen_ids.insert(it->str).second) continue;
        bool has_name, has_ver, has_arch, has_type;
        std::string name = take(get_rootstrap_name(it->str), &has_name);
        std::string ver = take(get_rootstrap_version(it->str), &has_ver);
        std::string arch = take(get_rootstrap_architecture(it->str), &has_arch);
        std::string type = take(get_rootstrap_support_toolchain_type(it->str), &has_type);
        if (!has_name || !has_ver || !has_arch || !has_type) continue;
        auto fitting = toolchains.find({arch, type});
        if (fitting == toolchains.end()) continue;
        for (const toolchain_offer& t : fitting->second)
            rows[row_key(ver, name, it->str, arch, t.name)].insert(t.project_type);
    }
    remove_string_list(ids);

    combination* head = NULL;
    combination* tail = NULL;
    for (const auto& r : rows) {
        combination* c = static_cast<combination*>(must_alloc(sizeof(combination)));
        c->platform_version = copy_text(std::get<0>(r.first).c_str());
        c->platform_name = copy_text(std::get<1>(r.first).c_str());
        c->rootstrap_id = copy_text(std::get<2>(r.first).c_str());
        c->architecture = copy_text(std::get<3>(r.first).c_str());
        c->toolchain = copy_text(std::get<4>(r.first).c_str());
        for (const std::string& p : r.second) c->project_types = add_to_list(c->project_types, p.c_str());
        list_link(head, tail, c);
    }
    return head;
}

void remove_combination_list(combination* list) {
    while (list) {
        combination* next = list->next;
        free(list->platform_version);
        free(list->platform_name);
        free(list->rootstrap_id);
        free(list->architecture);
        free(list->toolchain);
        remove_string_list(list->project_types);
        free(list);
        list = next;
    }
}

void print_combination_table(const combination* list) {
    std::vector<std::vector<std::string>> lines{
        {"PLATFORM_VER", "PLATFORM_NAME", "ROOTSTRAP_ID", "ARCHITECTURE", "TOOLCHAIN", "PROJECT_TYPES"}};
    for (const combination* c = list; c; c = c->next) {
        std::string types;
        for (const string_list* p = c->project_types; p; p = p->next) types += (types.empty() ? "" : ", ") + std::string(p->str);
        lines.push_back({c->platform_version, c->platform_name, c->rootstrap_id, c->architecture, c->toolchain, types});
    }
    std::vector<size_t> width(lines[0].size(), 0);
    for (const auto& l : lines)
        for (size_t i = 0; i < l.size(); ++i) width[i] = std::max(width[i], l[i].size());
    for (const auto& l : lines) {
        std::string text = " ";
        for (size_t i = 0; i < l.size(); ++i) {
            text += " " + l[i];
            // Columns line up; the last one has no blanks after it.
            if (i + 1 < l.size()) text.append(width[i] - l[i].size() + 1, ' ');
        }
        printf("%s\n", text.c_str());
    }
}
