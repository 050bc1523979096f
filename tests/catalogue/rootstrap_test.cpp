// The rootstrap catalogue: loading, queries and listings.
#include <algorithm>

#include "catalogue_fixture.h"
#include "test_install.h"

using vt::printed;
using vt::rootstrap_xml;
using vt::take;
using Strings = std::vector<std::string>;

namespace {

// Each test puts its descriptor files first and then calls start(), which loads them; a file put
// after that would not be in the catalogue the queries read.
class Rootstraps : public vt::CatalogueTest {};

TEST_F(Rootstraps, AttributesAndDefaults) {
    // File names fix the folder order only loosely, so every descriptor's
    // record is checked by id and the order-sensitive cases use one id each.
    put("r1.xml", rootstrap_xml("<rootstrap id=\"r1\" name=\"N\" version=\"2.4\" architecture=\"x86\"/>"));
    // No name and no version here: the name falls back to the id and the version to 1.0, as the r2
    // row below expects.
    put("r2.xml", rootstrap_xml("<rootstrap id=\"r2\" architecture=\"armel\" path=\"/sys\" "
                                "supportToolchainType=\"gcc\"/>"));
    // Empty attributes count as given, so the defaults must not replace them; only an absent
    // attribute gets one.
    put("r3.xml", rootstrap_xml("<rootstrap id=\"r3\" name=\"\" version=\"\"/>"));
    // Without an id there is nothing to query, so only the list sizes checked further down show
    // that this one was skipped.
    put("noid.xml", rootstrap_xml("<rootstrap name=\"x\" version=\"9\"/>"));
    put("none.xml", rootstrap_xml("<other id=\"r4\"/>"));
    // The element is right but stands under another extension point, so r5 must stay unknown.
    put("wrongpoint.xml", "<extension point=\"toolchainDefinition\"><rootstrap id=\"r5\"/></extension>");
    start();

    // An empty optional means the query has no answer. The name also decides the expected
    // availability, since a loaded rootstrap has at least its id as name. The R1 row shows that
    // ids are case-sensitive, and the last row that a NULL id is answered like an unknown one.
    struct Case {
        const char* id;
        std::optional<std::string> name, version, arch, path, type;
    } cases[] = {
        {"r1", "N", "2.4", "x86", std::nullopt, std::nullopt},
        {"r2", "r2", "1.0", "armel", "/sys", "gcc"},
        {"r3", "", "", std::nullopt, std::nullopt, std::nullopt},
        {"r4", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"r5", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"R1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {NULL, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id ? c.id : "NULL");
        EXPECT_EQ(is_rootstrap_available(c.id), c.name.has_value());
        EXPECT_EQ(take(get_rootstrap_name(c.id)), c.name);
        EXPECT_EQ(take(get_rootstrap_version(c.id)), c.version);
        EXPECT_EQ(take(get_rootstrap_architecture(c.id)), c.arch);
        EXPECT_EQ(take(get_rootstrap_path(c.id)), c.path);
        EXPECT_EQ(take(get_rootstrap_support_toolchain_type(c.id)), c.type);
    }
    // The argument is a flag: 0 asks for bare ids, anything else for verbose entries. The 7 makes
    // sure that not only 1 is taken as true.
    Strings plain = take(get_all_available_rootstrap_ids(0));
    Strings verbose = take(get_all_available_rootstrap_ids(7));
    // These have to stop the test on failure, because the loop uses one index for both lists.
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(verbose.size(), 3u);
    for (size_t i = 0; i < plain.size(); ++i) {
        // A verbose entry is id, name, version, architecture and supported toolchain type; the
        // path is left out, so the /sys of r2 does not appear. Absent values print as (null) and
        // empty ones as nothing, which gives r3 its three commas in a row.
        const std::string want = plain[i] == "r1"   ? "r1,N,2.4,x86,(null)"
                                 : plain[i] == "r2" ? "r2,r2,1.0,armel,gcc"
                                                    : "r3,,,(null),(null)";
        EXPECT_EQ(verbose[i], want);
    }
    std::string out;
    for (const auto& v : verbose) out += v + "\n";
    EXPECT_EQ(printed([] { display_rootstrap_list(1); }), out);
}

// Ids are listed once per descriptor, duplicates included, while versions are listed once each.
// Queries by id answer from whichever duplicate was loaded first.
TEST_F(Rootstraps, DuplicatesAreKeptAndLookupsAnswerFromTheFirst) {
    struct Row { const char *file, *id, *version, *name; } rows[] = {
        {"a.xml", "dup", "2.4", "first"},
        {"b.xml", "dup", "3.0", "second"},
        {"c.xml", "c", "2.4", "third"},
    };
    Strings files;
    for (const Row& r : rows) {
        // Only the first rootstrap element of a file is read, so the second one must never become
        // available.
        put(r.file, rootstrap_xml(std::string("<rootstrap id=\"") + r.id + "\" version=\"" +
                                  r.version + "\" name=\"" + r.name + "\"/><rootstrap id=\"ignored\"/>"));
        files.push_back(r.file);
    }
    start();
    Strings want_ids, want_versions;
    const Row* first_dup = NULL;
    // The expected lists follow the folder's listing order instead of a fixed one. If b.xml is
    // listed before a.xml, the name of dup has to be "second" and its version "3.0".
    for (const auto& f : in_listing_order(files)) {
        const Row& r = *std::find_if(std::begin(rows), std::end(rows), [&](const Row& x) { return f == x.file; });
        want_ids.push_back(r.id);
        // Versions keep the order of their first appearance: read as a, b, c the list is 2.4, 3.0,
        // and the 2.4 of c.xml adds nothing.
        if (std::find(want_versions.begin(), want_versions.end(), r.version) == want_versions.end())
            want_versions.push_back(r.version);
        if (!first_dup && std::string(r.id) == "dup") first_dup = &r;
    }
    EXPECT_EQ(take(get_all_available_rootstrap_ids(0)), want_ids);
    EXPECT_EQ(take(get_rootstrap_versions()), want_versions);
    EXPECT_EQ(take(get_rootstrap_name("dup")), first_dup->name);
    EXPECT_EQ(take(get_rootstrap_version("dup")), first_dup->version);
    EXPECT_EQ(is_rootstrap_available("ignored"), 0);
}

TEST_F(Rootstraps, PropertiesAndDescription) {
    // The properties cover a repeated key, a missing key, a missing value, an empty value and one
    // nested a level too deep.
    put("r.xml", rootstrap_xml(
        "<rootstrap id=\"r\" name=\"N\" version=\"2\" path=\"#{VOK_HOME}/sysroot\">"
        "<property key=\"A\" value=\"one\"/>"
        "<property key=\"B\" value=\"#{VOK_HOME}/b #{NOPE}\"/>"
        "<property key=\"A\" value=\"two\"/>"
        "<property value=\"no key\"/>"
        "<property key=\"C\"/>"
        "<property key=\"E\" value=\"\"/>"
        "<group><property key=\"D\" value=\"nested\"/></group>"
        "</rootstrap>"));
    put("bare.xml", rootstrap_xml("<rootstrap id=\"bare\"/>"));
    start();
    // The list has one entry per direct child with a key, in document order: A appears twice and C
    // is listed without a value, while the keyless property and the nested D are left out.
    EXPECT_EQ(take(get_rootstrap_property_list("r")), (Strings{"A", "B", "A", "C", "E"}));
    EXPECT_EQ(take(get_rootstrap_property_value("r", "A")), "one");
    // A missing value and an empty one stay distinct: C gives no answer, E gives an empty string.
    EXPECT_EQ(take(get_rootstrap_property_value("r", "C")), std::nullopt);
    EXPECT_EQ(take(get_rootstrap_property_value("r", "E")), "");
    EXPECT_EQ(take(get_rootstrap_property_value("r", "D")), std::nullopt);
    EXPECT_EQ(take(get_rootstrap_property_value("r", NULL)), std::nullopt);
    EXPECT_EQ(take(get_rootstrap_property_value("zz", "A")), std::nullopt);
    EXPECT_EQ(take(get_rootstrap_property_list("bare")), Strings{});
    EXPECT_EQ(take(get_rootstrap_property_list("zz")), Strings{});
    // The query returns the path as written; the placeholder is replaced only in the printed info
    // below.
    EXPECT_EQ(take(get_rootstrap_path("r")), "#{VOK_HOME}/sysroot");

    const std::string home = vt::forward_slashes(inst.dir());
    // Five fixed fields come first, then one line per listed key. The value is the one a lookup by
    // key gives, so the second A line repeats "one" and "two" is never shown. A placeholder with
    // an unknown name, such as #{NOPE}, is printed unchanged.
    EXPECT_EQ(printed([] { display_rootstrap_info("r"); }),
              "NAME=N\nVERSION=2\nARCHITECTURE=(null)\nSYSROOT_PATH=" + home +
                  "/sysroot\nSUPPORT_TOOLCHAIN_TYPE=(null)\nA=one\nB=" + home +
                  "/b #{NOPE}\nA=one\nC=(null)\nE=\n");
    EXPECT_EQ(printed([] { display_rootstrap_info("bare"); }),
              "NAME=bare\nVERSION=1.0\nARCHITECTURE=(null)\nSYSROOT_PATH=(null)\n"
              "SUPPORT_TOOLCHAIN_TYPE=(null)\n");
    // This message ends without a newline, unlike the field lines above.
    EXPECT_EQ(printed([] { display_rootstrap_info("zz"); }), "zz rootstrap name is not available");
}

TEST_F(Rootstraps, EmptyCatalogue) {
    start();
    // The raw pointers are compared, so the queries must return no list at all.
    EXPECT_EQ(get_all_available_rootstrap_ids(0), nullptr);
    EXPECT_EQ(get_all_available_rootstrap_ids(1), nullptr);
    EXPECT_EQ(get_all_available_rootstrap_names(), nullptr);
    EXPECT_EQ(get_rootstrap_versions(), nullptr);
    EXPECT_EQ(printed([] { display_rootstrap_list(0); }), "");
}

// A verbose entry is not cut at the width of the original fixed buffer.
TEST_F(Rootstraps, LongVerboseEntryIsWhole) {
    std::string name(1500, 'n');
    put("r.xml", rootstrap_xml("<rootstrap id=\"r\" name=\"" + name + "\"/>"));
    start();
    // The entry is 1520 characters long: 2 for the id and comma, 1500 for the name and 18 for the
    // rest.
    EXPECT_EQ(take(get_all_available_rootstrap_ids(1)),
              Strings{"r," + name + ",1.0,(null),(null)"});
}

TEST(RootstrapRecords, CreateAppendAndProperties) {
    // Records made by hand get the same defaults as loaded ones: NULL as name gives the id, NULL
    // as version gives 1.0.
    rootstrap* a = create_rootstrap("a", NULL, NULL, NULL, NULL, NULL);
    EXPECT_STREQ(a->name, "a");
    EXPECT_STREQ(a->version, "1.0");
    rootstrap* b = create_rootstrap("b", "B", "3", "x", "/p", "t");
    // Appending returns the head of the list, so callers can assign the result back.
    EXPECT_EQ(append_rootstrap_list(a, b), a);
    EXPECT_EQ(a->next, b);
    // A NULL value is stored as NULL and the property is still added.
    add_rootstrap_property(a, "k1", NULL);
    add_rootstrap_property(a, "k2", "v2");
    ASSERT_NE(a->property_list, nullptr);
    EXPECT_STREQ(a->property_list->key, "k1");
    EXPECT_EQ(a->property_list->value, nullptr);
    ASSERT_NE(a->property_list->next, nullptr);
    EXPECT_STREQ(a->property_list->next->value, "v2");
    EXPECT_EQ(exists_rversion_inlist(NULL, "1"), 0);
    string_list* l = create_string_list("2.4");
    append_string_to_list(l, "3.0");
    EXPECT_EQ(exists_rversion_inlist(l, "3.0"), 1);
    // Versions are compared as whole strings, so "3" does not match "3.0".
    EXPECT_EQ(exists_rversion_inlist(l, "3"), 0);
    remove_string_list(l);
    // Only the head is passed: b hangs off a since the append and must not be removed separately.
    remove_rootstrap_list(a);
}

}  // namespace
