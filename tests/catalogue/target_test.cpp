// The target catalogue: loading, queries, listings, and writing new targets.
#include <algorithm>

#include "catalogue/target_file.h"
#include "catalogue/target_name.h"
#include "catalogue_fixture.h"

using vt::printed;
using vt::rootstrap_xml;
using vt::take;
using vt::target_xml;
using vt::toolchain_xml;
using Strings = std::vector<std::string>;

namespace fs = std::filesystem;

namespace {

// Every test begins with the rootstrap r1 and the toolchain t1 in the folder, so r1 with t1 is the
// valid pair. Nothing is loaded until the test calls start(), which leaves room to put more files
// first.
class Targets : public vt::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        put("r1.xml", rootstrap_xml("<rootstrap id=\"r1\"/>"));
        put("t1.xml", toolchain_xml("<toolchain id=\"t1\"/>"));
    }
    // Counts the registry's plugins for targets, which is not the number of targets in the
    // catalogue: a descriptor whose rootstrap is unknown is still registered, though its target is
    // not available. The list belongs to the caller and is removed here.
    int target_plugins() {
        int n = 0;
        plugin_list* list = get_plugin_list("targetDefinition");
        for (plugin_list* p = list; p; p = p->next) ++n;
        remove_plugin_list(list);
        return n;
    }
    // The names are sorted so that two snapshots of the folder compare equal whatever order the
    // system lists them in.
    Strings folder() {
        std::vector<std::string> names;
        plat_list_dir(plugin_dir.c_str(), &names);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A target is loaded only if it has an id, a name, a rootstrap id and a toolchain id, and both ids
// are in the catalogue.
TEST_F(Targets, LoadsOnlyCompleteTargetsOfKnownPairs) {
    // Each failing row breaks one condition only. The noname row shows that a missing name is not
    // filled in from the id, as it is for a rootstrap.
    struct Row { const char *file, *body; bool loaded; } rows[] = {
        {"ok.xml", "<target id=\"ok\" name=\"Ok\" rootstrapId=\"r1\" toolchainId=\"t1\"/>", true},
        {"notc.xml", "<target id=\"notc\" name=\"n\" rootstrapId=\"r1\" toolchainId=\"t2\"/>", false},
        {"nors.xml", "<target id=\"nors\" name=\"n\" rootstrapId=\"r2\" toolchainId=\"t1\"/>", false},
        {"noname.xml", "<target id=\"noname\" rootstrapId=\"r1\" toolchainId=\"t1\"/>", false},
        {"norsid.xml", "<target id=\"norsid\" name=\"n\" toolchainId=\"t1\"/>", false},
        {"notcid.xml", "<target id=\"notcid\" name=\"n\" rootstrapId=\"r1\"/>", false},
        {"noid.xml", "<target name=\"noid\" rootstrapId=\"r1\" toolchainId=\"t1\"/>", false},
        {"none.xml", "<tgt id=\"none\" name=\"n\" rootstrapId=\"r1\" toolchainId=\"t1\"/>", false},
    };
    for (const Row& r : rows) put(r.file, target_xml(r.body));
    // Skipping a descriptor is silent: loading must print nothing even with seven unusable files.
    std::string out = printed([&] { start(); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(take(get_all_available_target_ids()), Strings{"ok"});
    EXPECT_EQ(take(get_all_available_target_names()), Strings{"Ok"});
    EXPECT_EQ(take(get_target_name("ok")), "Ok");
    EXPECT_EQ(take(get_rootstrap_id("ok")), "r1");
    EXPECT_EQ(take(get_toolchain_id("ok")), "t1");
    for (const Row& r : rows) {
        // Cuts off the four characters of ".xml", so "notc.xml" gives "notc". For noid.xml the
        // result equals the target's name, which shows that a name does not stand in for a missing
        // id.
        std::string id(r.file, strlen(r.file) - 4);
        EXPECT_EQ(is_target_available(id.c_str()), r.loaded) << id;
        EXPECT_TRUE(vt::exists(plugin_file(r.file)));  // skipped files stay where they are
    }
    EXPECT_EQ(printed([] { display_target_list(); }), "ok\n");
    EXPECT_EQ(printed([] { display_target_info("ok"); }), "NAME=Ok\nROOTSTRAP_ID=r1\nTOOLCHAIN_ID=t1\n");
    // An unknown id prints the same three fields with (null), where the rootstrap display prints a
    // message instead.
    EXPECT_EQ(printed([] { display_target_info("nope"); }),
              "NAME=(null)\nROOTSTRAP_ID=(null)\nTOOLCHAIN_ID=(null)\n");
    EXPECT_EQ(take(get_rootstrap_id(NULL)), std::nullopt);
    EXPECT_EQ(is_target_available(NULL), 0);
}

TEST_F(Targets, EmptyCatalogue) {
    start();
    EXPECT_EQ(get_all_available_target_ids(), nullptr);
    EXPECT_EQ(get_all_available_target_names(), nullptr);
    EXPECT_EQ(printed([] { display_target_list(); }), "");
}

TEST_F(Targets, NewTargetIsWrittenRegisteredAndAppended) {
    put("old.xml", target_xml("<target id=\"old\" name=\"old\" rootstrapId=\"r1\" toolchainId=\"t1\"/>"));
    start();
    ASSERT_EQ(create_new_target("r1_t1", "r1", "t1"), 0);
    // The whole file is compared, so a change in the written layout shows up here. The name is the
    // same as the id, because creation takes no separate name.
    EXPECT_EQ(vt::read_file(plugin_file("r1_t1.xml")),
              "<?xml version=\"1.0\"?>\n<extension point=\"targetDefinition\">"
              "<target id=\"r1_t1\" name=\"r1_t1\" rootstrapId=\"r1\" toolchainId=\"t1\"/>"
              "</extension>\n");
    EXPECT_EQ(is_target_available("r1_t1"), 1);
    EXPECT_EQ(take(get_target_name("r1_t1")), "r1_t1");
    // The new target goes to the end of the list, after those already loaded.
    EXPECT_EQ(take(get_all_available_target_ids()), (Strings{"old", "r1_t1"}));
    EXPECT_EQ(target_plugins(), 2);
    // The registry has to know the new file by its path at once, without loading the folder again.
    plugin* p = get_plugin((plugin_dir + "/r1_t1.xml").c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->extension_id, "targetDefinition");

    // A later run loads it from its file.
    TearDown();
    start();
    EXPECT_EQ(take(get_toolchain_id("r1_t1")), "t1");

    EXPECT_EQ(remove_target_xml("r1_t1"), 0);
    EXPECT_FALSE(vt::exists(plugin_file("r1_t1.xml")));
    EXPECT_EQ(is_target_available("r1_t1"), 1);  // the catalogue is left as it is
}

// A dry run's target: in the catalogue and the registry as a created one is,
// found by tag references through its id, and no file is written.
TEST_F(Targets, StagedTargetIsRegisteredButNotWritten) {
    start();
    const Strings before = folder();
    ASSERT_EQ(stage_new_target("r1_t1", "r1", "t1"), 0);
    EXPECT_EQ(folder(), before);
    EXPECT_EQ(is_target_available("r1_t1"), 1);
    EXPECT_EQ(take(get_rootstrap_id("r1_t1")), "r1");
    // The registry counts the staged target although no file backs it.
    EXPECT_EQ(target_plugins(), 1);
    EXPECT_EQ(take(search_tag("r1_t1", "target", NULL, NULL, "toolchainId")), "t1");
    std::string why;
    // Staging an id that is already in the catalogue returns -1 with a reason; create_new_target
    // stops the process in that case.
    EXPECT_EQ(stage_new_target("r1_t1", "r1", "t1", &why), -1);
    EXPECT_EQ(why, "Target \"r1_t1\" is not created: it exists.");
    // The file name rule holds for staging too, even though nothing would be written, so a dry run
    // refuses what a real run would.
    EXPECT_EQ(stage_new_target("a/b", "r1", "t1"), -1);
    EXPECT_EQ(folder(), before);
}

// Ids become file names: anything that is not a plain file name is refused
// before a byte is written, so nothing can land outside the plugin folder.
TEST_F(Targets, IdsThatAreNoPlainFileNameAreRefused) {
    start();
    Strings before = folder();
    // The ids cover path separators, the two dot names, the empty name, characters Windows does
    // not allow in file names, and a control character.
    const char* ids[] = {"../escape", "a/b", "a\\b", ".", "..", "", "c:d", "a*b", "a?b",
                         "a\"b", "a<b", "a>b", "a|b", "tab\there"};
    for (const char* id : ids) {
        EXPECT_EQ(create_new_target(id, "r1", "t1"), -1) << id;
        EXPECT_EQ(is_target_available(id), 0) << id;
        // Removal applies the same rule, so an id such as "../escape" cannot delete a file outside
        // the folder either.
        EXPECT_EQ(remove_target_xml(id), -1) << id;
    }
    EXPECT_EQ(folder(), before);
    // The folder snapshot only sees the plugin folder, so the place where "../escape" would have
    // landed is checked separately.
    EXPECT_FALSE(vt::exists((vt::fs::path(inst.dir()) / "escape.xml").make_preferred().string()));
    EXPECT_EQ(target_plugins(), 0);
    EXPECT_EQ(get_all_available_target_ids(), nullptr);
    // Inner dots, dashes, underscores and spaces are fine. This is wider than
    // is_valid_target_name, which refuses a space.
    EXPECT_EQ(create_new_target("a.b-c_d e", "r1", "t1"), 0);
}

// A device name would open the device on Windows: refused everywhere, and
// the message says why rather than what the "file" holds.
TEST_F(Targets, DeviceNamesAreRefusedByName) {
    start();
    const Strings before = folder();
    // Case does not matter, and neither does an extension: "aux.x" is refused because of the part
    // before the dot.
    for (const char* id : {"con", "NUL", "com1", "Lpt9", "aux.x"}) {
        const std::string want = std::string("Target \"") + id +
                                 "\" is not created: the id is a device name on Windows, which no file may be named.";
        std::string why;
        EXPECT_EQ(create_new_target(id, "r1", "t1", &why), -1) << id;
        EXPECT_EQ(why, want);
        // Cleared so that the text checked next must come from staging and cannot be left over
        // from the creation above.
        why.clear();
        EXPECT_EQ(stage_new_target(id, "r1", "t1", &why), -1) << id;
        EXPECT_EQ(why, want);
        EXPECT_EQ(is_target_available(id), 0) << id;
    }
    EXPECT_EQ(folder(), before);
    // Only a whole device name counts: "console" merely begins with con, and "com10" has one digit
    // more than com1.
    for (const char* id : {"console", "com10", "nul_x"}) EXPECT_EQ(create_new_target(id, "r1", "t1"), 0) << id;
}

TEST_F(Targets, UnwritableDescriptorLeavesEverythingUnchanged) {
    start();
    // The folder goes only after loading, so r1 and t1 are still in the catalogue and the write is
    // the only step that can fail.
    fs::remove_all(plugin_dir);  // nowhere to write
    std::string why;
    EXPECT_EQ(create_new_target("r1_t1", "r1", "t1", &why), -1);
    EXPECT_EQ(is_target_available("r1_t1"), 0);
    EXPECT_EQ(target_plugins(), 0);
    // Finding the text at position 0 makes this a prefix check; what follows the last colon is the
    // system's own wording and differs between platforms.
    EXPECT_EQ(why.rfind("Target \"r1_t1\" is not created: cannot write " + plugin_dir + "/r1_t1.xml: ", 0), 0u)
        << why;
}

// A file of the new target's name is never written over unless it already
// is that target: a rootstrap's, a toolchain's, another pairing's, or junk.
TEST_F(Targets, ExistingFileOfAnotherKindIsNeverWrittenOver) {
    // Makes r2 a known rootstrap, so that misnamed.xml holds a usable pair and only its id
    // disagrees with its file name.
    put("r2.xml", rootstrap_xml("<rootstrap id=\"r2\"/>"));
    put("other.xml", target_xml("<target id=\"other\" name=\"o\" rootstrapId=\"gone\" toolchainId=\"t1\"/>"));
    put("misnamed.xml", target_xml("<target id=\"elsewhere\" name=\"e\" rootstrapId=\"r2\" toolchainId=\"t1\"/>"));
    put("junk.xml", "not xml");
    put("cfg.xml", "<?xml version=\"1.0\"?><extension point=\"configDefinition\"/>");
    start();
    // A target's file or junk says why it cannot be used and what to do.
    const std::string mend = "\nRemove that file or mend it, then build again (it is no target of the catalogue, so "
                             "vok remove does not take it).";
    // The id is also the file's base name. The first two rows use the files from SetUp. The advice
    // to remove or mend follows only where the file holds a target or cannot be read; a rootstrap,
    // a toolchain or another descriptor is just named.
    struct Case { std::string id, holds; } cases[] = {
        {"r1", "the rootstrap \"r1\"."},
        {"t1", "the toolchain \"t1\"."},
        {"other", "the target \"other\" of rootstrap \"gone\" and toolchain \"t1\", which cannot be used: its "
                  "rootstrap \"gone\" (rootstrapId) is not in this SDK." + mend},
        {"misnamed", "the target \"elsewhere\" of rootstrap \"r2\" and toolchain \"t1\", whose id is \"elsewhere\", "
                     "not \"misnamed\"." + mend},
        {"junk", "no descriptor that can be read." + mend},
        {"cfg", "a descriptor of extension point \"configDefinition\"."},
    };
    for (const Case& c : cases) {
        std::string file = plugin_file(c.id + ".xml");
        std::string before = vt::read_file(file);
        std::string why;
        EXPECT_EQ(create_new_target(c.id.c_str(), "r1", "t1", &why), -1) << c.id;
        EXPECT_EQ(why,
                  "Target \"" + c.id + "\" is not created: " + plugin_dir + PLAT_SEP_STR + c.id + ".xml holds " +
                      c.holds);
        // The refusal must leave the file's content exactly as it was.
        EXPECT_EQ(vt::read_file(file), before) << c.id;
        EXPECT_EQ(is_target_available(c.id.c_str()), 0) << c.id;
    }
    EXPECT_EQ(target_plugins(), 2);  // other and misnamed, as loaded
}

// Another process created the same target after this one loaded its
// catalogue: that is success, and the target is registered.
TEST_F(Targets, SameTargetMadeMeanwhileIsTakenAsCreated) {
    // Needed for the last case, where x pairs r2 with t1 and so differs from the requested r1 with
    // t1 only in its rootstrap.
    put("r2.xml", rootstrap_xml("<rootstrap id=\"r2\"/>"));
    start();
    const std::string same = target_xml("<target id=\"r1_t1\" name=\"r1_t1\" rootstrapId=\"r1\" toolchainId=\"t1\"/>");
    // Put after start(), so the catalogue does not know the target yet and the precondition that
    // it is not available holds.
    put("r1_t1.xml", same);
    ASSERT_EQ(create_new_target("r1_t1", "r1", "t1"), 0);
    // The file stays as the other process wrote it, and the target is still registered once.
    EXPECT_EQ(vt::read_file(plugin_file("r1_t1.xml")), same);
    EXPECT_EQ(is_target_available("r1_t1"), 1);
    EXPECT_EQ(target_plugins(), 1);
    // Another pairing under that name is not.
    put("x.xml", target_xml("<target id=\"x\" name=\"x\" rootstrapId=\"r2\" toolchainId=\"t1\"/>"));
    EXPECT_EQ(create_new_target("x", "r1", "t1"), -1);
    EXPECT_EQ(is_target_available("x"), 0);
}

// Creation waits for the installation's lock, and gives up naming it.
TEST_F(Targets, CreationWaitsForTheInstallationLock) {
    start();
    // The lock lies beside the plugin folder, not in it, so it never shows up among the
    // descriptors.
    const std::string lock_path = plugin_dir + ".lock";
    std::string why;
    // The test itself holds the lock, and creation must wait for it even within the same process.
    plat_lock* held = plat_lock_file(lock_path.c_str(), 1000, &why);
    ASSERT_NE(held, nullptr) << why;
    set_lock_wait_ms(100);
    why.clear();
    EXPECT_EQ(create_new_target("r1_t1", "r1", "t1", &why), -1);
    // The wait outlives this call, so the default is put back before anything else creates a
    // target.
    set_lock_wait_ms(VOK_LOCK_WAIT_MS);
    EXPECT_EQ(why,
              "Target \"r1_t1\" is not created: cannot take the lock " + lock_path + ": timed out after 100 ms.");
    EXPECT_FALSE(vt::exists(plugin_file("r1_t1.xml")));
    plat_unlock_file(held);
    // With the lock released the same call succeeds, so the attempt that timed out left nothing
    // behind that blocks a later one.
    EXPECT_EQ(create_new_target("r1_t1", "r1", "t1"), 0);
}

// Wrong arguments end the process instead of returning -1, and the text printed has to contain the
// failed condition. The conditions are matched as regular expressions, hence the escaped
// parentheses.
TEST_F(Targets, BrokenPreconditionsStopWithTheirCondition) {
    put("ok.xml", target_xml("<target id=\"ok\" name=\"Ok\" rootstrapId=\"r1\" toolchainId=\"t1\"/>"));
    start();
    // Each condition is tried with NULL and with an id in the wrong state: "ok" exists already, r9
    // and t9 are unknown. The other two arguments are valid, so no other condition can fail first.
    struct Case { const char *target, *rs, *tc, *condition; } cases[] = {
        {NULL, "r1", "t1", "target_id != NULL && !is_target_available\\( target_id \\)"},
        {"ok", "r1", "t1", "target_id != NULL && !is_target_available\\( target_id \\)"},
        {"n", NULL, "t1", "rootstrap_id != NULL && is_rootstrap_available\\( rootstrap_id \\)"},
        {"n", "r9", "t1", "rootstrap_id != NULL && is_rootstrap_available\\( rootstrap_id \\)"},
        {"n", "r1", NULL, "toolchain_id != NULL && is_toolchain_available\\( toolchain_id \\)"},
        {"n", "r1", "t9", "toolchain_id != NULL && is_toolchain_available\\( toolchain_id \\)"},
    };
    // Every death test runs its call in a child process, so the rows do not affect each other or
    // the catalogue of this test.
    for (const Case& c : cases)
        EXPECT_DEATH(create_new_target(c.target, c.rs, c.tc), c.condition);
}

TEST(TargetNames, LetterFirstThenLettersDigitsDotUnderscoreDash) {
    for (const char* ok : {"a", "Z9", "a.b-c_d", "x..y"})
        EXPECT_EQ(is_valid_target_name(ok), 1) << ok;
    // A digit, an underscore or a dot may follow a letter but not come first, and letters outside
    // ASCII are refused anywhere.
    for (const char* bad : {"", "1st", "_x", ".a", "a b", "a/b", "x$y", "\xc3\xa9t\xc3\xa9"})
        EXPECT_EQ(is_valid_target_name(bad), 0) << bad;
    EXPECT_EQ(is_valid_target_name(NULL), 0);
}

TEST(TargetRecords, CreateAppendRemove) {
    // A record made by hand takes its id as name when none is given, whereas loading skips a
    // descriptor without a name.
    target* a = create_target("a", NULL, "r", "t");
    EXPECT_STREQ(a->name, "a");
    target* b = create_target("b", "B", "r", "t");
    EXPECT_EQ(append_target(a, b), a);
    EXPECT_EQ(a->next, b);
    // Appending to an empty list makes the element itself the head, so a caller can start from
    // NULL and keep assigning the result.
    EXPECT_EQ(append_target(NULL, b), b);
    // Only a is passed, since b is linked from it and is not removed separately.
    remove_target(a);
    EXPECT_EQ(load_target_from_plugin(NULL), nullptr);
}

}  // namespace
