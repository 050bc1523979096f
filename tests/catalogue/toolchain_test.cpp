// The toolchain catalogue: toolchains, properties, tools, and the loading
// and listing of their actions.
#include <algorithm>

#include "catalogue_fixture.h"
#include "test_install.h"

using vt::printed;
using vt::take;
using vt::toolchain_xml;
using Strings = std::vector<std::string>;

namespace {

// Checks how toolchain descriptors turn into records, query results and printed listings.
// Catalogue tests write XML into the plugin folder with put(), then call start(), then query; a
// descriptor has to be in place before start() because that is when the folder is read. Results
// reach the expectations through take(), which turns library strings and lists into standard
// types, or through printed(), which captures standard output. The record tests skip the loading
// and link toolchains, tools, actions, steps and inputs by hand, then release them from the head
// of the list.
class Toolchains : public vt::CatalogueTest {};

TEST_F(Toolchains, DescriptionWithDefaultsExpansionAndRepeats) {
    // Each odd element has its own expected trace below: the property without a key vanishes, the
    // one without a value stays, the empty tool gets default fields, and the elements inside nest
    // are not picked up because they are not direct children of the toolchain.
    put("t.xml", toolchain_xml(
        "<toolchain id=\"gcc49\" name=\"GCC-4.9\" version=\"4.9\" architecture=\"armel\" "
        "path=\"#{VOK_HOME}/tc\" toolchainType=\"gcc\">"
        "<property key=\"PROJECT_TYPE\" value=\"app\"/>"
        "<property key=\"ROOT\" value=\"#{VOK_HOME}/r\"/>"
        "<property key=\"PROJECT_TYPE\" value=\"lib\"/>"
        "<property value=\"keyless\"/>"
        "<property key=\"NOVALUE\"/>"
        "<tool name=\"cc\" path=\"#{VOK_HOME}/bin/cc\" version=\"1\" description=\"C\"/>"
        "<tool/>"
        "<tool name=\"cc\" path=\"/other\" version=\"2\"/>"
        "<nest><property key=\"DEEP\" value=\"x\"/><tool name=\"deep\"/></nest>"
        "</toolchain>"));
    put("bare.xml", toolchain_xml("<toolchain id=\"bare\"/>"));
    start();
    // The expected text appends "/r" and "/bin/cc" to this directory, so it has to use forward
    // slashes on every platform.
    const std::string home = vt::forward_slashes(inst.dir());
    // The display walks every entry but looks each value up by key or name, so a repeat prints the
    // first match: the second PROJECT_TYPE shows app, not lib, and the second cc shows /bin/cc and
    // version 1, not /other and 2. Property values and tool paths are expanded here, while
    // TOOLCHAIN_PATH keeps its raw placeholder.
    EXPECT_EQ(printed([] { display_toolchain_info("gcc49"); }),
              "NAME=GCC-4.9\nVERSION=4.9\nARCHITECTURE=armel\nTOOLCHAIN_PATH=#{VOK_HOME}/tc\n"
              "TOOLCHAIN_TYPE=gcc\nPROJECT_TYPE=app\nROOT=" + home + "/r\nPROJECT_TYPE=app\n"
              "NOVALUE=(null)\n"
              "TOOL_cc_PATH=" + home + "/bin/cc\nTOOL_cc_VERSION=1\n"
              "TOOL_invalid_tool_PATH=(null)\nTOOL_invalid_tool_VERSION= \n"
              "TOOL_cc_PATH=" + home + "/bin/cc\nTOOL_cc_VERSION=1\n");
    // With nothing but an id, the name falls back to the id and the version to 1.0; the other
    // fields stay null and print as (null).
    EXPECT_EQ(printed([] { display_toolchain_info("bare"); }),
              "NAME=bare\nVERSION=1.0\nARCHITECTURE=(null)\nTOOLCHAIN_PATH=(null)\n"
              "TOOLCHAIN_TYPE=(null)\n");
    EXPECT_EQ(printed([] { display_toolchain_info("nope"); }), "nope is not available toolchain name\n");

    EXPECT_EQ(take(get_toolchain_property_list("gcc49")), (Strings{"PROJECT_TYPE", "ROOT", "PROJECT_TYPE", "NOVALUE"}));
    // Unlike the display, the getters return the value as written, with the placeholder
    // unexpanded.
    EXPECT_EQ(take(get_toolchain_property_value("gcc49", "ROOT")), "#{VOK_HOME}/r");
    EXPECT_EQ(take(get_toolchain_property_value("gcc49", "DEEP")), std::nullopt);
    EXPECT_EQ(take(get_toolchain_tool_list("gcc49")), (Strings{"cc", "invalid_tool", "cc"}));
    EXPECT_EQ(take(get_toolchain_tool_path("gcc49", "cc")), "#{VOK_HOME}/bin/cc");
    // A tool without attributes is found under its default name, but its fields differ: the path
    // has no default and stays null, while the version becomes a single space.
    EXPECT_EQ(take(get_toolchain_tool_path("gcc49", "invalid_tool")), std::nullopt);
    EXPECT_EQ(take(get_toolchain_tool_version("gcc49", "invalid_tool")), " ");
    EXPECT_EQ(take(get_toolchain_tool_version("gcc49", "deep")), std::nullopt);
    EXPECT_EQ(take(get_toolchain_tool_list("bare")), Strings{});
    toolchain* tc = find_toolchain("gcc49");
    ASSERT_NE(tc, nullptr);
    EXPECT_STREQ(get_tool_version(tc, "cc"), "1");
    EXPECT_STREQ(tc->tool_list->description, "C");
    EXPECT_STREQ(tc->tool_list->next->description, " ");
}

TEST_F(Toolchains, QueriesByIdAndDistinctLists) {
    // The rows cover a repeated id (a.xml and e.xml), repeated names, architectures that differ
    // only in case, a missing architecture and a missing id.
    struct Row { const char *file, *id, *name, *arch; } rows[] = {
        {"a.xml", "a", "GCC-4.9", "armel"},
        {"b.xml", "b", "GCC-4.9", "i386"},
        {"c.xml", "c", "LLVM-3.6", "I386"},
        {"d.xml", "d", "LLVM-3.6", NULL},
        {"e.xml", "a", "dup", "armel"},
        {"f.xml", NULL, "no id", "mips"},
    };
    Strings files;
    for (const Row& r : rows) {
        std::string body = "<toolchain";
        if (r.id) body += std::string(" id=\"") + r.id + "\"";
        body += std::string(" name=\"") + r.name + "\"";
        if (r.arch) body += std::string(" architecture=\"") + r.arch + "\"";
        put(r.file, toolchain_xml(body + "/>"));
        files.push_back(r.file);
    }
    // The extension point is right but the element is not a toolchain, so id g must be unknown in
    // the queries below.
    put("g.xml", toolchain_xml("<other id=\"g\"/>"));
    start();

    Strings want_ids, want_names, distinct_names, distinct_archs;
    std::string first_a;
    // Expectations are built in load order, since lists and first-match lookups depend on it. In
    // the order a to f the ids are a, b, c, d, a, the distinct names GCC-4.9, LLVM-3.6, dup, and
    // the distinct architectures armel, i386, I386.
    for (const auto& f : in_listing_order(files)) {
        const Row& r = *std::find_if(std::begin(rows), std::end(rows), [&](const Row& x) { return f == x.file; });
        // A toolchain without an id is not registered, so neither its name nor mips may appear in
        // any list.
        if (!r.id) continue;
        want_ids.push_back(r.id);
        want_names.push_back(r.name);
        // When an id repeats, lookup by id returns the toolchain loaded first.
        if (first_a.empty() && std::string(r.id) == "a") first_a = r.name;
        if (std::find(distinct_names.begin(), distinct_names.end(), r.name) == distinct_names.end())
            distinct_names.push_back(r.name);
        if (r.arch && std::find(distinct_archs.begin(), distinct_archs.end(), r.arch) == distinct_archs.end())
            distinct_archs.push_back(r.arch);
    }
    Strings ids = take(get_all_available_toolchain_ids());
    EXPECT_EQ(ids, want_ids);
    EXPECT_EQ(take(get_all_available_toolchain_names()), want_names);
    EXPECT_EQ(take(get_toolchain_names()), distinct_names);
    EXPECT_EQ(take(get_toolchain_archs()), distinct_archs);
    EXPECT_EQ(take(get_toolchain_name("a")), first_a);
    EXPECT_EQ(take(get_toolchain_version("a")), "1.0");
    EXPECT_EQ(take(get_toolchain_architecture("d")), std::nullopt);
    EXPECT_EQ(take(get_toolchain_path("a")), std::nullopt);
    EXPECT_EQ(take(get_toolchain_toolchain_type("a")), std::nullopt);
    // An unknown id, one in the wrong case, an empty one and a null one must all answer alike. The
    // cast gives the braced list a single element type; a bare NULL would break its deduction.
    for (const char* missing : {"g", "A", "", (const char*)NULL}) {
        EXPECT_EQ(is_toolchain_available(missing), 0);
        EXPECT_EQ(take(get_toolchain_name(missing)), std::nullopt);
        EXPECT_EQ(take(get_toolchain_property_list(missing)), Strings{});
        EXPECT_EQ(take(get_toolchain_tool_path(missing, "cc")), std::nullopt);
    }
    std::string listing;
    for (const auto& id : ids) listing += id + "\n";
    EXPECT_EQ(printed([] { display_toolchain_list(); }), listing);

    // The test owns this list and frees it below; membership is case-sensitive and a null list
    // contains nothing.
    string_list* l = create_string_list("armel");
    EXPECT_EQ(exists_tvalue_inlist(l, "armel"), 1);
    EXPECT_EQ(exists_tvalue_inlist(l, "ARMEL"), 0);
    EXPECT_EQ(exists_tvalue_inlist(NULL, "armel"), 0);
    remove_string_list(l);
}

TEST_F(Toolchains, EmptyCatalogue) {
    start();
    // An empty result is a null pointer, not an empty list, so these calls are compared directly
    // instead of through take().
    EXPECT_EQ(get_all_available_toolchain_ids(), nullptr);
    EXPECT_EQ(get_toolchain_names(), nullptr);
    EXPECT_EQ(get_toolchain_archs(), nullptr);
    EXPECT_EQ(printed([] { display_toolchain_list(); }), "");
}

// ---- actions ----

class Actions : public vt::CatalogueTest {
protected:
    toolchain* tc = NULL;
    // Wraps the actions in a toolchain with id t, loads the catalogue and leaves the record in tc
    // for the test to use. It returns void because a fatal gtest assertion does a plain return.
    void load(const std::string& actions) {
        put("t.xml", toolchain_xml("<toolchain id=\"t\">" + actions + "</toolchain>"));
        start();
        tc = find_toolchain("t");
        ASSERT_NE(tc, nullptr);
    }
};

TEST_F(Actions, StepsAreLoadedByTheirKind) {
    // Loading happens inside printed() because the warning about the nameless action is written
    // during start-up.
    std::string out = printed([&] {
        load("<action name=\"build\" description=\"Build it\">"
             "  <execute binaryPath=\"/bin/make\" script=\"sh\" description=\"d\">"
             "    <script>ignored</script><input type=\"variable\" value=\"options\"/>"
             "    <input type=\"string\" value=\"-k\"/><input/></execute>"
             "  <execute script=\"bat\"><input type=\"string\" value=\"lost\"/></execute>"
             "  <execute><script>no program</script></execute>"
             "  <execute script=\"/bin/sh\"><script>echo <b>one</b></script><script>two</script>"
             "    <input type=\"tag\" value=\"x:y\"/></execute>"
             "  <group><execute binaryPath=\"/nested\"/></group>"
             "</action>"
             "<action predefined=\"YES\"><execute binaryPath=\"/lost\"/></action>"
             "<action name=\"only-bat\" predefined=\"yes\"><execute script=\"BAT\"/></action>");
    });
    EXPECT_EQ(out, "WARNING : there is an action tag which does not have \"name\" attribute.\n");

    toolchain_action* build = find_toolchain_action(tc, "build");
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->predefined, 0);
    EXPECT_STREQ(build->description, "Build it");
    execute* bin = build->exec_list;
    ASSERT_NE(bin, nullptr);
    EXPECT_STREQ(bin->binary_path, "/bin/make");
    // When a step has both binaryPath and script, the binary wins: neither the script name nor the
    // script text is kept.
    EXPECT_EQ(bin->script_name, nullptr);
    EXPECT_EQ(bin->script, nullptr);
    EXPECT_STREQ(bin->description, "d");
    // Optional strings keep a missing attribute distinct from an empty one and let it be compared
    // without reading a null pointer.
    struct In { std::optional<std::string> type, value; };
    std::vector<In> ins;
    for (execute_input* i = bin->input_list; i; i = i->next)
        ins.push_back({i->type ? std::optional<std::string>(i->type) : std::nullopt,
                       i->value ? std::optional<std::string>(i->value) : std::nullopt});
    // The bare input element still counts as an entry, with null type and value. The check is
    // fatal because the indexing below relies on three entries.
    ASSERT_EQ(ins.size(), 3u);
    EXPECT_EQ(ins[0].value, "options");
    EXPECT_EQ(ins[1].type, "string");
    EXPECT_EQ(ins[2].type, std::nullopt);
    EXPECT_EQ(ins[2].value, std::nullopt);

    // The second kept step is the fourth written: the bat step is dropped together with its input,
    // and so is the one naming neither a binary nor a script.
    execute* sh = bin->next;
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->binary_path, nullptr);
    EXPECT_STREQ(sh->script_name, "/bin/sh");
    // Only the first script element counts, and its text includes that of nested markup: "echo "
    // plus "one".
    EXPECT_STREQ(sh->script, "echo one");
    EXPECT_EQ(sh->description, nullptr);
    ASSERT_NE(sh->input_list, nullptr);
    EXPECT_STREQ(sh->input_list->type, "tag");
    EXPECT_EQ(sh->next, nullptr);

    toolchain_action* bat = find_toolchain_action(tc, "only-bat");
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->predefined, 0);  // only "YES" marks an action predefined
    // The bat check ignores case, and an action that loses its only step is still kept, with an
    // empty step list.
    EXPECT_EQ(bat->exec_list, nullptr);
    EXPECT_STREQ(bat->description, " ");
    EXPECT_EQ(bat->next, nullptr);  // the nameless action was left out
    EXPECT_EQ(find_toolchain_action(tc, "Build"), nullptr);
    EXPECT_EQ(find_toolchain_action(NULL, "build"), nullptr);
}

TEST_F(Actions, ListingsShowVariablesAndHidePredefinedActions) {
    load("<action name=\"make\">"
         "  <execute binaryPath=\"a\"><input type=\"variable\" value=\"a\"/>"
         "    <input type=\"string\" value=\"s\"/><input type=\"variable\" value=\"b\"/>"
         "    <input type=\"variable\" value=\"a\"/><input type=\"Variable\" value=\"V\"/></execute>"
         "  <execute binaryPath=\"b\"/>"
         "  <execute binaryPath=\"c\"><input type=\"variable\" value=\"b\"/>"
         "    <input type=\"variable\"/><input type=\"variable\" value=\"c\"/></execute>"
         "</action>"
         "<action name=\"clean\" predefined=\"YES\">"
         "  <execute binaryPath=\"x\"><input type=\"variable\" value=\"hidden\"/></execute></action>"
         "<action name=\"plain\"><execute binaryPath=\"x\"/></action>"
         "<action name=\"make\"><execute binaryPath=\"z\"><input type=\"variable\" value=\"second\"/>"
         "</execute></action>");
    // The first step gives a, b, a: the string input and the capitalised Variable type do not
    // count. The third step adds only c, because b is already listed and the input without a value
    // is skipped. So a repeat inside the first step stays, while one from a later step is dropped.
    EXPECT_EQ(printed([&] { print_action_list(tc); }), "make a b a c\nplain\nmake second\n");
    EXPECT_EQ(printed([] { print_toolchain_action_list("t"); }), "make a b a c\nplain\nmake second\n");
    // Asked for by name, a predefined action does show its variables. An action without variables
    // prints just the newline, an unknown one prints nothing, and make resolves to the first of
    // its two definitions.
    struct Case { const char *action, *out; } cases[] = {
        {"make", " a b a c\n"},
        {"clean", " hidden\n"},
        {"plain", "\n"},
        {"none", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printed([&] { print_action_variable_list(tc, c.action); }), c.out) << c.action;
        EXPECT_EQ(printed([&] { print_toolchain_action_variable_list("t", c.action); }), c.out) << c.action;
    }
    EXPECT_EQ(printed([] {
                  print_toolchain_action_list("none");
                  print_toolchain_action_variable_list("none", "make");
                  print_action_list(NULL);
              }),
              "");
    // The list for a single step keeps repeats; leaving out values already listed happens only
    // when steps are combined.
    EXPECT_EQ(take(get_input_variable_list(tc->action_list->exec_list)), (Strings{"a", "b", "a"}));
    EXPECT_EQ(get_input_variable_list(tc->action_list->exec_list->next), nullptr);
    EXPECT_EQ(get_toolchain_action_variable_list(find_toolchain_action(tc, "plain")), nullptr);
}

// In an installation: the warning for a nameless action loads the settings.
class ActionRecords : public vt::CatalogueTest {};

TEST_F(ActionRecords, CreateAppendAndDefaults) {
    EXPECT_EQ(printed([] { EXPECT_EQ(create_toolchain_action(NULL, "YES", "d"), nullptr); }),
              "WARNING : there is an action tag which does not have \"name\" attribute.\n");
    toolchain_action* a = create_toolchain_action("a", "YES", NULL);
    toolchain_action* b = create_toolchain_action("b", NULL, "desc");
    EXPECT_EQ(a->predefined, 1);
    EXPECT_STREQ(a->description, " ");
    EXPECT_EQ(b->predefined, 0);
    // Appending to a null list makes the new record the head; otherwise the existing head is
    // returned.
    EXPECT_EQ(append_toolchain_action_list(NULL, a), a);
    EXPECT_EQ(append_toolchain_action_list(a, b), a);
    execute* s1 = create_execute_binary_path("/bin/x", NULL);
    // The bat filter belongs to loading: a step created directly with that script name is a normal
    // record.
    execute* s2 = create_execute_script("bat", "d", "echo");
    EXPECT_EQ(append_execute_list(s1, s2), s1);
    EXPECT_EQ(s1->description, nullptr);
    EXPECT_STREQ(s2->script, "echo");
    execute_input* i1 = create_execute_input("variable", "v");
    append_execute_input_list(i1, create_execute_input("string", "s"));
    set_execute_input(s2, i1);
    set_execute(b, s1);
    // The variable sits on the second step, so the result shows that the whole step chain is
    // walked and the string input left out.
    EXPECT_EQ(take(get_toolchain_action_variable_list(b)), Strings{"v"});
    // Only the head is released here; b, its steps and their inputs hang off it.
    remove_toolchain_action_list(a);
}

// Needs no installation: the records are built directly and no catalogue is loaded.
TEST(ToolchainRecords, CreateAppendAndTools) {
    toolchain* a = create_toolchain("a", NULL, NULL, NULL, NULL, NULL);
    EXPECT_STREQ(a->name, "a");
    EXPECT_STREQ(a->version, "1.0");
    toolchain* b = create_toolchain("b", "B", "2", "x", "/p", "gcc");
    EXPECT_EQ(append_toolchain_list(a, b), a);
    // A null value still creates an entry, which is why k2 is expected at next.
    add_toolchain_property(a, "k", NULL);
    add_toolchain_property(a, "k2", "v");
    EXPECT_STREQ(a->property_list->next->value, "v");
    tool* t = create_tool(NULL, NULL, NULL, NULL);
    EXPECT_STREQ(t->name, "invalid_tool");
    EXPECT_EQ(t->path, nullptr);
    EXPECT_STREQ(t->version, " ");
    EXPECT_STREQ(t->description, " ");
    EXPECT_EQ(append_tool_list(t, create_tool("cc", "/cc", "1", "C")), t);
    // The toolchain gets the whole chain through its head, so cc is reachable as well.
    set_tool_list(b, t);
    EXPECT_EQ(take(get_tool_list(b)), (Strings{"invalid_tool", "cc"}));
    EXPECT_STREQ(get_tool_path(b, "cc"), "/cc");
    EXPECT_EQ(get_tool_path(b, "ld"), nullptr);
    EXPECT_EQ(get_tool_list(a), nullptr);
    set_toolchain_action_list(b, create_toolchain_action("make", NULL, NULL));
    EXPECT_NE(find_toolchain_action(b, "make"), nullptr);
    remove_toolchain_list(a);
}

}  // namespace
