// The commands' start-up (initialize_catalogues): the same registry and
// catalogues as the step-by-step start-up, with a cold cache, a warm one and
// the cache turned off; when the cache is trusted, rebuilt or not written.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "catalogue/catalogue_load.h"
#include "catalogue_fixture.h"
#include "fixture.h"
#include "engine/execute.h"
#include "engine/execute_input.h"
#include "engine/toolchain_action.h"

namespace {

namespace fs = std::filesystem;
using vt::printed;

std::string shown(const char* s) { return s ? std::string("\"") + s + "\"" : "none"; }

// Every field of every record, the registry's descriptors by point, and tag
// references through documents that start-up may have released.
std::string dump() {
    std::string d;
    // First, as a build's resolution asks before anything walks a catalogue.
    for (const char* name : {"GCC-12", "Other", "", "none"}) {
        d += std::string("named ") + name + ":";
        for (toolchain* t : find_toolchains_named(name)) d += std::string(" ") + t->id + "/" + shown(t->architecture);
        d += "\n";
    }
    for (const char* version : {"2.4", "1.0", "none"}) {
        d += std::string("version ") + version + ":";
        for (rootstrap* r : find_rootstraps_of_version(version)) d += std::string(" ") + r->id + "/" + shown(r->name);
        d += "\n";
    }
    for (const char* point : {"rootstrapDefinition", "toolchainDefinition", "targetDefinition", "other"}) {
        d += std::string("point ") + point + ":";
        plugin_list* list = get_plugin_list(point);
        for (plugin_list* p = list; p; p = p->next) d += " " + fs::path(p->id).filename().string();
        remove_plugin_list(list);
        d += "\n";
    }
    for (rootstrap* r = get_rootstrap_catalogue(); r; r = r->next) {
        d += "rootstrap " + shown(r->id) + shown(r->name) + shown(r->version) + shown(r->architecture) +
             shown(r->path) + shown(r->support_toolchain_type) + "\n";
        for (rootstrap_property* p = r->property_list; p; p = p->next)
            d += "  property " + shown(p->key) + shown(p->value) + "\n";
    }
    for (toolchain* t = get_toolchain_catalogue(); t; t = t->next) {
        d += "toolchain " + shown(t->id) + shown(t->name) + shown(t->version) + shown(t->architecture) +
             shown(t->path) + shown(t->toolchain_type) + "\n";
        for (toolchain_property* p = t->property_list; p; p = p->next)
            d += "  property " + shown(p->key) + shown(p->value) + "\n";
        for (tool* e = toolchain_tools(t); e; e = e->next)
            d += "  tool " + shown(e->name) + shown(e->path) + shown(e->version) + shown(e->description) + "\n";
        for (toolchain_action* a = toolchain_actions(t); a; a = a->next) {
            d += "  action " + shown(a->name) + std::to_string(a->predefined) + shown(a->description) + "\n";
            for (execute* x = a->exec_list; x; x = x->next) {
                d += "    step " + shown(x->binary_path) + shown(x->script_name) + shown(x->script) +
                     shown(x->description) + "\n";
                for (execute_input* in = x->input_list; in; in = in->next)
                    d += "      input " + shown(in->type) + shown(in->value) + "\n";
            }
        }
    }
    for (target* t = get_target_catalogue(); t; t = t->next)
        d += "target " + shown(t->id) + shown(t->name) + shown(t->rootstrap_id) + shown(t->toolchain_id) + "\n";
    d += printed([] {
        display_rootstrap_list(1);
        display_toolchain_list();
        display_target_list();
        display_toolchain_info("t1");
        display_rootstrap_info("r1");
        print_toolchain_action_list("t1");
    });
    for (auto found : {vt::take(search_tag("t1", "tool", "name", "cc", "path")),
                       vt::take(search_tag("r1", "property", "key", "K", "value")),
                       vt::take(search_tag("x-other", "thing", NULL, NULL, "v"))})
        d += "tag " + (found ? *found : "none") + "\n";
    return d;
}

// A file's modification time moved into the past, to a whole second as a
// copy that keeps whole seconds leaves it. Start-up trusts no descriptor
// changed in the last second, and its change time still has to age
// (vt::wait_until_settled).
void age(const std::string& path, int hours = 1) {
    auto t = fs::file_time_type::clock::now() - std::chrono::hours(hours);
    fs::last_write_time(path, std::chrono::floor<std::chrono::seconds>(t));
}

class CatalogueLoad : public vt::CatalogueTest {
protected:
    std::string cache;

    void SetUp() override {
        vt::CatalogueTest::SetUp();
        cache = get_catalogue_cache_path();
        put("r1.xml", vt::rootstrap_xml(
            "<rootstrap id=\"r1\" name=\"Zavri Ger\xc3\xa4t\" version=\"2.4\" architecture=\"armel\" "
            "path=\"#{VOK_HOME}/sr\" supportToolchainType=\"gnu\"><property key=\"K\" value=\"a &amp; &quot;b&quot;\"/>"
            "<property key=\"NOVALUE\"/><property value=\"no key\"/><property key=\"\" value=\"\"/></rootstrap>"));
        put("r2.xml", vt::rootstrap_xml("<rootstrap id=\"r2\"/>"));
        put("r2-again.xml", vt::rootstrap_xml("<rootstrap id=\"r2\" name=\"second\"/>"));
        put("t1.xml", vt::toolchain_xml(
            "<toolchain id=\"t1\" name=\"GCC-12\" architecture=\"armel\" toolchainType=\"gnu\">"
            "<property key=\"PROJECT_TYPE\" value=\"app\"/><tool name=\"cc\" path=\"/usr/bin/gcc\" version=\"12\"/>"
            "<tool/><action name=\"make\" description=\"build\"><execute binaryPath=\"/usr/bin/make\" "
            "description=\"run\"><input type=\"string\" value=\"all\"/><input type=\"variable\" value=\"options\"/>"
            "<input type=\"tag\" value=\"#{TOOLCHAIN}:tool:name:cc:path\"/></execute>"
            "<execute script=\"/bin/sh\"><script>echo \"one\"\necho two &lt;3</script></execute></action>"
            "<action name=\"clean\" predefined=\"YES\"/></toolchain>"));
        put("t2.xml", vt::toolchain_xml("<toolchain id=\"t2\" name=\"\" version=\"\"/>"));
        put("t1z.xml", vt::toolchain_xml("<toolchain id=\"t1\" name=\"Other\"/>"));  // not the first t1
        put("g1.xml", vt::target_xml("<target id=\"g1\" name=\"G\" rootstrapId=\"r1\" toolchainId=\"t1\"/>"));
        put("g2.xml", vt::target_xml("<target id=\"g2\" name=\"G\" rootstrapId=\"r1\" toolchainId=\"nope\"/>"));
        put("g3.xml", vt::target_xml("<target id=\"g3\" rootstrapId=\"r1\" toolchainId=\"t1\"/>"));
        put("x-other.xml", "<extension point=\"other\"><thing v=\"1\"/></extension>");
        put("x-nopoint.xml", "<extension><rootstrap id=\"hidden\"/></extension>");
        put("readme.txt", "not a descriptor");
        fs::create_directories(plugin_file("folder.xml"));
        for (const auto& e : fs::directory_iterator(plugin_dir))
            if (!e.is_directory()) age(e.path().string());  // Windows sets no folder's time
        vt::wait_until_settled(plugin_dir);
    }

    // One start-up and its dump, torn down again.
    std::string start_up() {
        initialize_catalogues(plugin_dir.data(), get_user_plugin_dir());
        std::string d = dump();
        vt::unload_catalogues();
        return d;
    }
    std::string step_by_step() {
        vt::load_catalogues(plugin_dir.data());
        std::string d = dump();
        vt::unload_catalogues();
        return d;
    }
};

TEST_F(CatalogueLoad, ColdWarmAndOffGiveWhatTheStepByStepStartUpGives) {
    const std::string want = step_by_step();
    EXPECT_NE(want.find("named GCC-12: t1/\"armel\"\nnamed Other:\nnamed :"), std::string::npos) << want;
    EXPECT_NE(want.find("version 1.0: r2/\"second\"\n"), std::string::npos) << want;
    ASSERT_NE(want.find("rootstrap \"r1\""), std::string::npos);
    ASSERT_NE(want.find("target \"g1\""), std::string::npos);
    ASSERT_EQ(want.find("\"g2\""), std::string::npos);

    ASSERT_FALSE(vt::exists(cache));
    EXPECT_EQ(start_up(), want) << "cold";
    ASSERT_TRUE(vt::exists(cache));
    EXPECT_EQ(start_up(), want) << "warm";
    {
        vt::ScopedEnv off("VOK_NO_CATALOGUE_CACHE", "1");
        fs::remove(cache);
        EXPECT_EQ(start_up(), want) << "off";
        EXPECT_FALSE(vt::exists(cache)) << "the cache turned off is not written";
    }
}

// From a warm cache a record or registry entry is made when a lookup first
// reaches it: a lookup finds the first record of its id (an entry by its
// path), and the walk that follows holds that same record in its place,
// then one added later. The dump then is the step-by-step start-up's.
TEST_F(CatalogueLoad, WarmLookupsBeforeAWalkFindTheRecordsTheWalkHolds) {
    const std::string want = step_by_step();
    start_up();  // writes the cache
    initialize_catalogues(plugin_dir.data(), get_user_plugin_dir());
    plugin* t1_entry = get_plugin(plugin_file("t1.xml").c_str());
    ASSERT_NE(t1_entry, nullptr);
    EXPECT_STREQ(t1_entry->extension_id, "toolchainDefinition");
    EXPECT_EQ(get_plugin(plugin_file("t1.xml").c_str()), t1_entry);
    for (const std::string& path :
         {plugin_file("readme.txt"), plugin_file("x-nopoint.xml"), plugin_file("folder.xml"), plugin_file("t1"),
          plugin_file("zz.xml"), plugin_file(""), plugin_dir, plugin_dir + "x" + PLAT_SEP_STR + "t1.xml",
          std::string("t1.xml")})
        EXPECT_EQ(get_plugin(path.c_str()), nullptr) << path;
    std::unique_ptr<char, decltype(&free)> cc(search_tag("g1", "target", "id", "g1", "toolchainId"), free);
    ASSERT_NE(cc, nullptr);
    EXPECT_STREQ(cc.get(), "t1");
    plugin_list* toolchain_entries = get_plugin_list("toolchainDefinition");
    std::vector<std::string> names;
    bool t1_held = false;
    for (plugin_list* p = toolchain_entries; p; p = p->next) {
        names.push_back(fs::path(p->id).filename().string());
        t1_held |= p->id == t1_entry->id;
    }
    remove_plugin_list(toolchain_entries);
    EXPECT_EQ(names, (std::vector<std::string>{"t1.xml", "t1z.xml", "t2.xml"}));
    EXPECT_TRUE(t1_held);
    rootstrap* r2 = find_rootstrap("r2");
    ASSERT_NE(r2, nullptr);
    EXPECT_STREQ(r2->name, "second") << "the first r2 in file order (r2-again.xml)";
    target* g1 = search_target_id("g1");
    toolchain* t1 = find_toolchain("t1");
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(find_rootstrap("hidden"), nullptr);
    EXPECT_EQ(search_target_id("g2"), nullptr);
    EXPECT_EQ(search_target_id("g3"), nullptr);
    EXPECT_EQ(find_toolchain(""), nullptr);
    EXPECT_STREQ(get_tool_path(t1, "cc"), "/usr/bin/gcc");

    add_target_to_catalogue(create_target("g4", "G4", "r2", "t2"));
    std::vector<std::string> ids;
    bool r2_held = false, g1_held = false;
    for (rootstrap* r = get_rootstrap_catalogue(); r; r = r->next) r2_held |= r == r2;
    for (target* t = get_target_catalogue(); t; t = t->next) {
        ids.push_back(t->id);
        g1_held |= t == g1;
    }
    EXPECT_TRUE(r2_held);
    EXPECT_TRUE(g1_held);
    EXPECT_EQ(ids, (std::vector<std::string>{"g1", "g4"}));
    EXPECT_EQ(find_toolchain("t1"), t1);
    EXPECT_EQ(search_target_id("g4")->rootstrap_id, std::string("r2"));
    vt::unload_catalogues();
    EXPECT_EQ(start_up(), want);
}

// A descriptor that needs more than the memory block of a load (a long
// script text, which grows as it is read, and thousands of inputs) loads
// as it does outside the block; so does the next one.
TEST_F(CatalogueLoad, ADescriptorBiggerThanTheParseBlockLoadsTheSame) {
    std::string inputs;
    for (int i = 0; i < 40000; ++i) inputs += "<input type=\"string\" value=\"word-" + std::to_string(i) + "\"/>";
    put("t0-big.xml", vt::toolchain_xml("<toolchain id=\"big\"><action name=\"make\"><execute script=\"/bin/sh\"><script>" +
                                         std::string(3 << 20, 'x') + "</script>" + inputs +
                                         "</execute></action></toolchain>"));
    age(plugin_file("t0-big.xml"));
    vt::wait_until_settled(plugin_dir);
    const std::string want = step_by_step();
    ASSERT_NE(want.find("word-39999"), std::string::npos);
    ASSERT_NE(want.find("rootstrap \"r1\""), std::string::npos);
    EXPECT_EQ(start_up(), want) << "cold";
    EXPECT_EQ(start_up(), want) << "warm";
}

// Each change a start-up after it must see, from a cache of the state before:
// the listing, the size, the times, the file number; a same-size edit whose
// modification time was put back shows in the change time, which no user can
// set back.
TEST_F(CatalogueLoad, TheCacheIsTrustedOnlyWhileEveryFileIsAsItWas) {
    const std::string r2 = plugin_file("r2.xml");
    const std::string old_text = vt::read_file(r2);
    std::string same_size = old_text;
    same_size.replace(same_size.find("r2\""), 3, "r9\"");
    // In place, as an editor or sync tool that keeps times (or touch -r) does.
    auto rewrite_keeping_time = [&](const std::string& text) {
        auto t = fs::last_write_time(r2);
        vt::write_file(r2, text);
        fs::last_write_time(r2, t);
    };
    struct Change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"time", [&] { rewrite_keeping_time(same_size); age(r2, 2); }},
        {"size", [&] { rewrite_keeping_time(vt::rootstrap_xml("<rootstrap id=\"r9\" name=\"longer\"/>")); }},
        {"same size, time put back", [&] { rewrite_keeping_time(same_size); }},
        {"removed and made again with the same size and time", [&] {
             auto t = fs::last_write_time(r2);
             fs::remove(r2);  // the file system may well give the new file the same number
             vt::write_file(r2, same_size);
             fs::last_write_time(r2, t);
         }},
        {"file replaced", [&] {
             const std::string other = plugin_file("elsewhere");
             vt::write_file(other, same_size);
             fs::last_write_time(other, fs::last_write_time(r2));
             fs::rename(other, r2);
         }},
#ifndef _WIN32  // tar is POSIX's
        {"an archive of an update unpacked with its times", [&] {
             vt::TempDir scratch;
             vt::write_file(scratch.sub("r2.xml"), same_size);
             fs::last_write_time(scratch.sub("r2.xml"), fs::last_write_time(r2));
             const std::string tar = scratch.sub("update.tar");
             ASSERT_EQ(vt::run_in(scratch.path(), {"tar", "-cf", tar, "r2.xml"}).status, 0);
             ASSERT_EQ(vt::run_in(plugin_dir, {"tar", "-xf", tar}).status, 0);
             ASSERT_EQ(vt::read_file(r2), same_size);
         }},
#endif
        {"file added", [&] { put("r8.xml", vt::rootstrap_xml("<rootstrap id=\"r8\"/>")); age(plugin_file("r8.xml")); }},
        {"file removed", [&] { fs::remove(plugin_file("r2-again.xml")); }},
        {"a folder in a file's place", [&] {
             fs::remove(plugin_file("x-other.xml"));
             fs::create_directories(plugin_file("x-other.xml"));
         }},
    };
    for (const Change& c : changes) {
        vt::write_file(r2, old_text);
        age(r2);
        fs::remove(plugin_file("r8.xml"));
        vt::wait_until_settled(plugin_dir);
        const std::string before = step_by_step();
        fs::remove(cache);
        EXPECT_EQ(start_up(), before) << c.what << ": cold";
        ASSERT_TRUE(vt::exists(cache)) << c.what;
        EXPECT_EQ(start_up(), before) << c.what << ": warm";
        c.make();
        const std::string now = step_by_step();
        ASSERT_NE(now, before) << c.what;
        EXPECT_EQ(start_up(), now) << c.what;
    }
}

#ifndef _WIN32
// A file system that keeps whole seconds (ext2 with small inodes, loop-mounted)
// gives an edit in the same second the same times: a start-up writes no cache
// while a descriptor is that fresh, and one written later sees the edit in the
// change time.
TEST_F(CatalogueLoad, OnAFileSystemOfWholeSecondsAnEditInTheSameSecondIsSeen) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system image takes root";
    vt::TempDir scratch;
    const std::string image = scratch.sub("fs.img"), mount_point = scratch.sub("mnt");
    fs::create_directories(mount_point);
    { std::ofstream(image).close(); }
    fs::resize_file(image, 4 << 20);
    vt::RunResult made = vt::run_in(scratch.path(), {"mkfs.ext2", "-q", "-F", "-I", "128", image}, true);
    if (made.status != 0) GTEST_SKIP() << "no ext2 image could be made: " << made.out;
    vt::RunResult mounted = vt::run_in(scratch.path(), {"mount", "-o", "loop", image, mount_point}, true);
    if (mounted.status != 0) GTEST_SKIP() << "the image could not be mounted: " << mounted.out;
    struct Unmount {
        std::string at;
        ~Unmount() { vt::run_in("/", {"umount", at}, true); }
    } unmount{mount_point};

    std::string plugins = mount_point + "/plugins";
    fs::create_directories(plugins);
    const std::string file = plugins + "/r5.xml";
    auto load = [&] {
        initialize_catalogues(plugins.data(), NULL);
        rootstrap* r = get_rootstrap_catalogue();
        std::string id = r && r->id ? r->id : "none";
        vt::unload_catalogues();
        return id;
    };
    auto edit_keeping_time = [&](const char* id) {
        auto t = fs::last_write_time(file);
        vt::write_file(file, vt::rootstrap_xml(std::string("<rootstrap id=\"") + id + "\"/>"));
        fs::last_write_time(file, t);
    };
    vt::write_file(file, vt::rootstrap_xml("<rootstrap id=\"r5\"/>"));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    ASSERT_EQ(st.st_ctim.tv_nsec, 0) << "the image keeps finer times than whole seconds";
    age(file);
    EXPECT_EQ(load(), "r5");
    edit_keeping_time("r6");  // most likely within the second of its change time
    EXPECT_EQ(load(), "r6") << "a racy descriptor was cached";
    vt::wait_until_settled(plugins);
    EXPECT_EQ(load(), "r6");
    ASSERT_TRUE(vt::exists(cache));
    edit_keeping_time("r7");
    EXPECT_EQ(load(), "r7");
}
#endif

TEST_F(CatalogueLoad, ACorruptCutOrForeignCacheIsIgnoredAndReplaced) {
    const std::string want = step_by_step();
    start_up();
    const std::string good = vt::read_file(cache);
    ASSERT_GT(good.size(), 64u);
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x20;
    std::string other_magic = good;
    other_magic[0] = 'X';
    const std::string cases[] = {"", good.substr(0, 20), good.substr(0, good.size() - 1), flipped,
                                 other_magic, good + "x", std::string(good.size(), '\0')};
    for (const std::string& bad : cases) {
        vt::write_file(cache, bad);
        EXPECT_EQ(start_up(), want) << bad.size();
        EXPECT_EQ(vt::read_file(cache), good) << "rewritten";
    }
}

TEST_F(CatalogueLoad, AnotherInstallationsCacheIsForeign) {
    start_up();
    const std::string theirs = vt::read_file(cache);
    vt::Installation other(1);
    for (const auto& e : fs::directory_iterator(plugin_dir))
        fs::copy(e.path(), fs::path(other.plugin_dir()) / e.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::string other_plugins = get_plugin_base_dir();
    ASSERT_NE(other_plugins, plugin_dir);
    for (const auto& e : fs::directory_iterator(other_plugins))
        if (!e.is_directory()) age(e.path().string());
    fs::create_directories(fs::path(get_catalogue_cache_path()).parent_path());
    vt::write_file(get_catalogue_cache_path(), theirs);
    initialize_catalogues(other_plugins.data(), get_user_plugin_dir());
    plugin_list* list = get_plugin_list("rootstrapDefinition");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(fs::path(list->id).parent_path(), fs::path(other_plugins));
    remove_plugin_list(list);
    vt::unload_catalogues();
}

TEST_F(CatalogueLoad, NoCacheIsWrittenForAStartUpThatPrintedOrSawFreshFiles) {
    struct Case {
        const char* what;
        std::function<void()> make;
        bool fresh = false;
    } cases[] = {
        {"a descriptor that does not parse", [&] {
             put("bad.xml", "<extension point=\"p\">");
             age(plugin_file("bad.xml"));
             vt::wait_until_settled(plugin_dir);
         }},
        {"a loader's warning", [&] {
             put("t3.xml", vt::toolchain_xml("<toolchain id=\"t3\"><action/></toolchain>"));
             age(plugin_file("t3.xml"));
             vt::wait_until_settled(plugin_dir);
         }},
        {"a descriptor changed a moment ago", [&] { put("r3.xml", vt::rootstrap_xml("<rootstrap id=\"r3\"/>")); },
         true},
#ifndef _WIN32  // the change time is POSIX's
        {"a descriptor changed a moment ago, its time put back", [&] {
             put("r3.xml", vt::rootstrap_xml("<rootstrap id=\"r3\"/>"));
             age(plugin_file("r3.xml"));
         }, true},
#endif
    };
    for (const Case& c : cases) {
        fs::remove(cache);
        auto made = std::chrono::steady_clock::now();
        c.make();
        testing::internal::CaptureStderr();
        std::string first = printed([&] { initialize_catalogues(plugin_dir.data(), get_user_plugin_dir()); });
        std::string first_err = testing::internal::GetCapturedStderr();
        vt::unload_catalogues();
        // A fresh descriptor is a second old at most once a start-up took that long to begin.
        if (!c.fresh || std::chrono::steady_clock::now() - made < std::chrono::milliseconds(900))
            EXPECT_FALSE(vt::exists(cache)) << c.what;
        else
            std::printf("%s: the start-up came too late to tell\n", c.what);
        testing::internal::CaptureStderr();
        std::string again = printed([&] { initialize_catalogues(plugin_dir.data(), get_user_plugin_dir()); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), first_err) << c.what;
        EXPECT_EQ(again, first) << c.what;
        vt::unload_catalogues();
        for (const char* f : {"bad.xml", "t3.xml", "r3.xml"}) fs::remove(plugin_file(f));
    }
}

#ifndef _WIN32
// A cache that another user could have written or changed (the file, or the
// folder it is in) is neither read nor replaced: one trace line at print
// level 2 says so, and the descriptors answer. A sticky folder that anyone
// may write to is safe for a file of one's own.
TEST_F(CatalogueLoad, ACacheAnotherUserCouldHaveWrittenIsNeitherReadNorReplaced) {
    const std::string tmp = fs::path(cache).parent_path().string();
    const uid_t other = 65534;
    struct Case {
        const char* what;
        std::function<void()> make;
        bool trusted;
    } cases[] = {
        {"the file writable by the group", [&] { chmod(cache.c_str(), 0664); }, false},
        {"the file writable by others", [&] { chmod(cache.c_str(), 0646); }, false},
        {"the folder writable by others", [&] { chmod(tmp.c_str(), 0777); }, false},
        {"the folder writable by the group", [&] { chmod(tmp.c_str(), 0775); }, false},
        {"our file in a sticky folder anyone may write", [&] { chmod(tmp.c_str(), 01777); }, true},
        {"another user's file", [&] { ASSERT_EQ(chown(cache.c_str(), other, other), 0); }, false},
        {"another user's sticky folder", [&] {
             chmod(tmp.c_str(), 01777);
             ASSERT_EQ(chown(tmp.c_str(), other, other), 0);
         }, false},
    };
    const std::string gone = plugin_file("r2-again.xml");
    const std::string gone_text = vt::read_file(gone);
    inst.set_print_level(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.trusted && std::string(c.what).find("another user") != std::string::npos && geteuid() != 0) continue;
        chmod(tmp.c_str(), 0755);
        chown(tmp.c_str(), geteuid(), getegid());
        fs::remove(cache);
        if (!vt::exists(gone)) {
            vt::write_file(gone, gone_text);
            age(gone);
            vt::wait_until_settled(plugin_dir);
        }
        start_up();
        ASSERT_TRUE(vt::exists(cache));
        const std::string written = vt::read_file(cache);
        c.make();
        // A change the cache does not know, which leaves no racy file: a
        // trusted cache is found stale and replaced.
        fs::remove(gone);
        const std::string want = step_by_step();
        const std::string out = printed([&] { initialize_catalogues(plugin_dir.data(), get_user_plugin_dir()); });
        EXPECT_EQ(dump(), want);
        vt::unload_catalogues();
        const size_t said = out.find("catalogue cache not trusted: " + cache + " (");
        EXPECT_EQ(said == std::string::npos, c.trusted) << out;
        EXPECT_EQ(out.find("catalogue cache not trusted", said + 1), std::string::npos) << "one line";
        EXPECT_EQ(vt::read_file(cache) == written, !c.trusted) << "replaced";
    }
    chmod(tmp.c_str(), 0755);
    chown(tmp.c_str(), geteuid(), getegid());
}

// A link at the cache's name is replaced by the new cache, never written
// through: the file it names stays as it was.
TEST_F(CatalogueLoad, ALinkAtTheCacheIsReplacedNotWrittenThrough) {
    const std::string victim = get_install_dir() + std::string("/victim.txt");
    vt::write_file(victim, "the victim's own text\n");
    fs::create_directories(fs::path(cache).parent_path());
    fs::create_symlink(victim, cache);
    const std::string want = step_by_step();
    EXPECT_EQ(start_up(), want);
    EXPECT_EQ(vt::read_file(victim), "the victim's own text\n");
    EXPECT_FALSE(fs::is_symlink(cache));
    const auto written = fs::last_write_time(cache);
    EXPECT_EQ(start_up(), want) << "warm";
    EXPECT_EQ(fs::last_write_time(cache), written) << "the new cache was not used";
}

// A cache far larger than the descriptors could need is refused from its
// status, unread (no memory taken for it), and replaced.
TEST_F(CatalogueLoad, AHugeCacheIsRefusedBeforeItIsRead) {
    const std::string want = step_by_step();
    start_up();
    ASSERT_TRUE(vt::exists(cache));
    ASSERT_EQ(truncate(cache.c_str(), 1LL << 30), 0);  // sparse: no disk taken
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(start_up(), want);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "KiB taken";
    EXPECT_LT(fs::file_size(cache), 1u << 20) << "replaced";
}
#endif

TEST_F(CatalogueLoad, AFolderThatCannotBeWrittenMeansNoCacheNotAnError) {
    const std::string want = step_by_step();
    vt::write_file(get_install_dir() + std::string(PLAT_SEP_STR) + "tmp", "a file where the folder goes");
    EXPECT_EQ(start_up(), want);
    EXPECT_EQ(start_up(), want);
}

}  // namespace
