// Suggestions for values that match nothing, and the combinations table
// against what target resolution actually accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/toolchain.h"
#include "cli/combinations.h"
#include "cli/resolution.h"
#include "cli/suggestion.h"
#include "config/layout.h"
#include "fixture.h"

namespace {

using Words = std::vector<std::string>;

// Casts away const for C functions that take char*. The pointer still belongs to s, so it is valid
// only while s lives; a temporary made in an argument list lasts until the full call expression
// ends.
char* w(const std::string& s) { return const_cast<char*>(s.c_str()); }

// Builds the C list in the order of words. No words gives nullptr, not an empty list, and the
// caller frees any other result with remove_string_list().
string_list* list_of(const Words& words) {
    string_list* list = nullptr;
    for (const std::string& s : words)
        list = list ? append_string_to_list(list, s.c_str()) : create_string_list(s.c_str());
    return list;
}

// Each case asks closest_value() for the bare value and suggestion_text() for the sentence built
// on it, so the two must agree on the same list.
TEST(Suggestion, NamesTheOfferedValueWithinTwoEdits) {
    struct Case {
        const char* what;
        std::string value;
        Words offered;
        const char* meant;  // nullptr: no suggestion
    };
    // For example, "arm64" becomes "armel" by replacing 6 and 4, which is two edits and still
    // accepted. "ab" to "r1" is also two edits, but that replaces the whole value, so nothing is
    // suggested. "t3" is one edit from both "t2" and "t1", and the lower in byte order wins.
    const Case cases[] = {
        {"one edit", "GCC-13", {"LLVM-14", "GCC-12"}, "GCC-12"},
        {"case only", "gcc-12", {"LLVM-14", "GCC-12"}, "GCC-12"},
        {"two edits", "arm64", {"x86_64", "armel"}, "armel"},
        {"neighbours swapped count once", "GCC-21", {"GCC-12"}, "GCC-12"},
        {"an edit within the case-insensitive match", "I368", {"i386"}, "i386"},
        {"three edits are too many", "armv7hf", {"armel"}, nullptr},
        {"as many edits as the value has characters", "ab", {"r1"}, nullptr},
        {"equal ignoring case beats an earlier one-edit value", "Gcc-12", {"GCC-11", "gcc-12"}, "gcc-12"},
        {"ties go to byte order, not list order", "t3", {"t2", "t1"}, "t1"},
        {"nothing offered", "x86", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        string_list* offered = list_of(c.offered);
        const char* got = closest_value(c.value.c_str(), offered);
        // A std::string cannot be built from a null pointer, so both sides map "no suggestion" to
        // the same marker.
        EXPECT_EQ(got ? std::string(got) : "<none>", c.meant ? c.meant : "<none>");
        char text[64];
        EXPECT_EQ(std::string(suggestion_text(text, sizeof text, c.value.c_str(), offered)),
                  c.meant ? "did you mean \"" + std::string(c.meant) + "\"?" : "");
        // The case with nothing offered has a null list, which is not passed on for removal.
        if (offered) remove_string_list(offered);
    }
}

using Row = std::tuple<std::string, std::string, std::string, std::string, std::string, Words>;

// Copies the table into rows that compare by value, keeping its order, and then frees the list.
// The caller must not use the list afterwards.
std::vector<Row> take_rows(combination* list) {
    std::vector<Row> rows;
    for (combination* c = list; c; c = c->next) {
        Words types;
        for (string_list* t = c->project_types; t; t = t->next) types.push_back(t->str);
        rows.emplace_back(c->platform_version, c->platform_name, c->rootstrap_id, c->architecture, c->toolchain, types);
    }
    if (list) remove_combination_list(list);
    return rows;
}

class Combinations : public ::testing::Test {
protected:
    // Runs before inst is destroyed, so the loaded catalogues are dropped while the installation
    // still exists, and the next test starts without them.
    void TearDown() override { vt::unload_catalogues(); }
    void rootstrap(const vt::Attrs& a, const std::string& file) const {
        inst.add_descriptor(file, "rootstrapDefinition", "<rootstrap" + vt::xml_attrs(a) + "/>");
    }
    void toolchain(const std::string& id, const std::string& name, const std::string& arch, const std::string& type,
                   const std::string& project_type) const {
        vt::Attrs a{{"id", id}, {"name", name}, {"architecture", arch}};
        // An empty type leaves the attribute out altogether instead of writing it with an empty
        // value.
        if (!type.empty()) a.push_back({"toolchainType", type});
        inst.add_toolchain(a, {{"PROJECT_TYPE", project_type}});
    }
    vt::Installation inst;
};

TEST_F(Combinations, ListWhatResolutionAcceptsInByteOrder) {
    // File names that sort against the ids, and a repeated rootstrap id.
    rootstrap({{"id", "r_new"}, {"name", "New"}, {"version", "3.0"}, {"architecture", "i386"},
               {"supportToolchainType", "llvm"}}, "a1");
    rootstrap({{"id", "r_emu"}, {"name", "Emu"}, {"version", "2.4"}, {"architecture", "i386"},
               {"supportToolchainType", "gcc"}}, "z1");
    // Has the same attributes as the descriptor above under another file name; the table must
    // still show one r_emu row.
    rootstrap({{"id", "r_emu"}, {"name", "Emu"}, {"version", "2.4"}, {"architecture", "i386"},
               {"supportToolchainType", "gcc"}}, "m1");
    rootstrap({{"id", "r_dev"}, {"name", "Dev"}, {"version", "2.4"}, {"architecture", "armel"},
               {"supportToolchainType", "gcc"}}, "b1");
    // Has no architecture, so the expected table holds no row for it.
    rootstrap({{"id", "r_noarch"}, {"name", "NoArch"}, {"version", "2.4"}, {"supportToolchainType", "gcc"}}, "c1");
    toolchain("t_gcc_app", "GCC", "i386", "gcc", vt::artefact_type("app"));
    toolchain("t_gcc_lib", "GCC", "i386", "gcc", vt::artefact_type("sharedLib"));
    toolchain("t_gcc_armel", "GCC", "armel", "gcc", vt::artefact_type("app"));
    // Shares name and architecture with t_gcc_armel, so its project type joins that row instead of
    // starting a new one.
    toolchain("t_custom", "GCC", "armel", "gcc", vt::artefact_type("sharedLibX"));
    toolchain("t_llvm", "LLVM", "i386", "llvm", vt::artefact_type("app"));
    toolchain("t_notype", "NT", "i386", "", vt::artefact_type("app"));
    toolchain("t_bare", "BARE", "i386", "gcc", "app");  // not an artefact-type key: -p cannot name it
    // Same name, architecture and type: whichever loads first is the one taken.
    toolchain("t_dup_gcc", "D", "i386", "gcc", vt::artefact_type("app"));
    toolchain("t_dup_llvm", "D", "i386", "llvm", vt::artefact_type("app"));
    inst.write_settings();
    // The base directory has to be set before get_plugin_base_dir() is asked for the path to load,
    // and the descriptors and settings are written by then.
    set_install_base_dir(w(inst.install_dir()));
    vt::load_catalogues(get_plugin_base_dir());

    std::vector<Row> rows = take_rows(get_combinations());
    std::vector<Row> fixed;
    std::vector<Row> dup;
    // The "D" rows depend on which duplicate loads first, so they are checked apart from the rows
    // with a fixed result.
    for (const Row& r : rows) (std::get<4>(r) == "D" ? dup : fixed).push_back(r);
    // File name order would put r_new first, since its file is "a1"; the expected order starts
    // with version 2.4 and puts Dev before Emu.
    EXPECT_EQ(fixed, (std::vector<Row>{
                         {"2.4", "Dev", "r_dev", "armel", "GCC", {"app", "sharedLibX"}},
                         {"2.4", "Emu", "r_emu", "i386", "GCC", {"app", "sharedLib"}},
                         {"3.0", "New", "r_new", "i386", "LLVM", {"app"}},
                     }));
    std::string first_dup;
    string_list* ids = get_all_available_toolchain_ids();
    for (string_list* it = ids; it; it = it->next)
        if (first_dup.empty() && std::string(it->str).rfind("t_dup_", 0) == 0) first_dup = it->str;
    remove_string_list(ids);
    // The toolchain type of the first duplicate decides the rootstrap: gcc pairs with r_emu and
    // llvm with r_new, never both.
    EXPECT_EQ(dup, (std::vector<Row>{first_dup == "t_dup_gcc" ? Row{"2.4", "Emu", "r_emu", "i386", "D", {"app"}}
                                                             : Row{"3.0", "New", "r_new", "i386", "D", {"app"}}}));

    // Every request built from the catalogue's values resolves exactly when
    // the table has its row, with or without the platform name.
    std::set<std::tuple<std::string, std::string, std::string, std::string, std::string>> offered;
    // Each project type of a row yields two requests, one with the platform name and one with it
    // empty. The rows expected above hold six types, which makes twelve requests.
    for (const Row& r : rows)
        for (const std::string& t : std::get<5>(r)) {
            offered.insert({std::get<0>(r), std::get<1>(r), std::get<3>(r), std::get<4>(r), t});
            offered.insert({std::get<0>(r), "", std::get<3>(r), std::get<4>(r), t});
        }
    // Keeps whatever the 300 lookups print out of the test output; the capture must be ended after
    // the loops.
    testing::internal::CaptureStdout();
    size_t resolved = 0;
    for (const char* ver : {"2.4", "3.0"})
        for (const char* name : {"", "Emu", "Dev", "New", "NoArch"})
            for (const char* arch : {"i386", "armel"})
                for (const char* tool : {"GCC", "LLVM", "NT", "BARE", "D"})
                    for (const char* type : {"app", "sharedLib", "sharedLibX"}) {
                        std::string key = vt::artefact_type(type);
                        char* id = get_target(w(name), w(ver), w(arch), w(tool), w(key));
                        // The key follows the field order of offered, version before name, while
                        // get_target() takes the name first.
                        bool in_table = offered.count({ver, name, arch, tool, type}) > 0;
                        EXPECT_EQ(id != nullptr, in_table) << ver << "/" << name << "/" << arch << "/" << tool << "/"
                                                           << type;
                        resolved += id != nullptr;
                        // The returned id is owned here. Most requests give null, which free()
                        // ignores.
                        free(id);
                    }
    testing::internal::GetCapturedStdout();
    // Guards the loops themselves: a table row with a value missing from the lists above would
    // never be requested, and the counts would then differ.
    EXPECT_EQ(resolved, offered.size());
}

}  // namespace
