// The built commands answer alike with a cold catalogue cache, a warm one,
// the cache turned off and vok trusting the check of the vok_make that
// started it: catalogue queries, the help lists and a build. And that trust
// is given to that vok alone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "fixture.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

class CatalogueCacheCommands : public ::testing::Test {
protected:
    vt::Installation inst;
    std::string debug;

    void SetUp() override {
        inst.install_command("vok");
        inst.install_command("vok_make");
        inst.write_settings();
        const std::string rec = vt::xml_attrs({{"binaryPath", vt::helper_path("argrec")}});
        for (int i = 1; i <= 3; ++i) {
            std::string n = std::to_string(i);
            inst.add_rootstrap({{"id", "r" + n}, {"name", "Device " + n}, {"version", "2." + n},
                                {"architecture", "x86"}, {"path", "/sr/r" + n}, {"supportToolchainType", "gcc"}});
        }
        inst.add_descriptor(
            "t1", "toolchainDefinition",
            "<toolchain id=\"t1\" name=\"GCC-9\" version=\"9\" architecture=\"x86\" toolchainType=\"gcc\">"
            "<property" + vt::xml_attrs({{"key", "PROJECT_TYPE"}, {"value", vt::artefact_type("app")}}) + "/>"
            "<tool name=\"cc\" path=\"/opt/gcc/cc\" version=\"9.2\"/>"
            "<action name=\"make\"><execute" + rec + ">"
            "<input type=\"variable\" value=\"options\"/><input type=\"variable\" value=\"cliprojpath\"/>"
            "<input type=\"variable\" value=\"clisdkpath\"/><input type=\"variable\" value=\"cliappid\"/>"
            "<input type=\"variable\" value=\"clibuildconfig\"/>"
            "<input type=\"tag\" value=\"#{TOOLCHAIN}:tool:name:cc:path\"/>"
            "<input type=\"tag\" value=\"#{ROOTSTRAP}:rootstrap:::path\"/></execute></action>"
            "</toolchain>");
        inst.add_toolchain({{"id", "t2"}, {"name", "LLVM"}, {"architecture", "arm"}, {"toolchainType", "llvm"}});
        inst.add_target("r1_t1", "r1", "t1");
        // Start-up caches no descriptor changed in the last seconds.
        for (const auto& e : fs::directory_iterator(inst.plugin_dir()))
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
        vt::wait_until_settled(inst.plugin_dir());
        debug = inst.add_project("app", vt::manifest_xml("org.example.app"));
    }

    std::string cache() const { return (fs::path(inst.install_dir()) / "tmp" / "catalogue.cache").string(); }

    // Puts at bin/<name> what stands in for vok_make: a program that starts
    // the words it is given with a token made of $TOKENRUN_VALUE and its own
    // process id. inst.install_command("vok_make") puts the real one back.
    void place_stand_in(const std::string& name) const {
        fs::remove(inst.bin(name));
        fs::copy_file(vt::helper_path("tokenrun"), inst.bin(name));
    }

#ifndef _WIN32
    // The token vok_make would give for the cache file as it is now ("%p"
    // for the process id), or "" when there is none.
    std::string token_for_cache() const {
        struct stat st;
        if (stat(cache().c_str(), &st) != 0) return "";
        long long mtime = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        long long ctime = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
        return "%p:" + std::to_string((unsigned long long)st.st_dev) + ":" +
               std::to_string((unsigned long long)st.st_ino) + ":" + std::to_string((long long)st.st_size) + ":" +
               std::to_string(mtime) + ":" + std::to_string(ctime);
    }
#endif

    // Everything the commands print for a round of queries and one build,
    // with what the build's step received.
    std::string round(bool cold) {
        const std::vector<std::pair<std::string, Words>> runs = {
            {"vok_make", {"--help"}},
            {"vok", {"list", "all"}},
            {"vok", {"show", "tool", "t1"}},
            {"vok", {"show", "root", "r2"}},
            {"vok", {"query", "r1_t1", "make"}},
            {"vok_make", {"-v", "2.1", "-a", "x86", "-t", "GCC-9", "-p", "app", "all", "-j2"}},
        };
        std::string out;
        fs::remove(inst.argrec_log());
        for (const auto& r : runs) {
            if (cold) fs::remove(cache());
            Words words{inst.bin(r.first)};
            words.insert(words.end(), r.second.begin(), r.second.end());
            vt::RunResult res = vt::run_in(r.first == "vok_make" ? debug : inst.root(), words);
            out += "$ " + r.first + " " + std::to_string(res.status) + "\n" + res.out;
        }
#ifndef _WIN32
        // The same queries from a vok that its vok_make's token lets read the
        // cache alone, once a start-up has checked the cache.
        vt::run_in(inst.root(), {inst.bin("vok"), "list", "all"});
        vt::ScopedEnv value("TOKENRUN_VALUE", token_for_cache().c_str());
        place_stand_in("vok_make");
        for (const auto& r : runs) {
            if (r.first != "vok") continue;
            Words words{inst.bin("vok_make"), inst.bin("vok")};
            words.insert(words.end(), r.second.begin(), r.second.end());
            vt::RunResult res = vt::run_in(inst.root(), words);
            out += "$ trusted vok " + std::to_string(res.status) + "\n" + res.out;
        }
        inst.install_command("vok_make");
#endif
        for (const Words& w : vt::read_argrec(inst.argrec_log())) {
            out += "step:";
            for (const std::string& word : w) out += " [" + word + "]";
            out += "\n";
        }
        return out;
    }
};

TEST_F(CatalogueCacheCommands, ColdWarmAndOffPrintAndBuildTheSame) {
    const std::string cold = round(true);
    ASSERT_NE(cold.find("GCC-9"), std::string::npos) << cold;
    ASSERT_NE(cold.find("step: [all -j2]"), std::string::npos) << cold;
    ASSERT_TRUE(vt::exists(cache()));
    // A start-up that found the cache stale would write it anew.
    const auto written = fs::last_write_time(cache());
    EXPECT_EQ(round(false), cold) << "warm";
    EXPECT_EQ(fs::last_write_time(cache()), written) << "the warm round did not use the cache";
    vt::ScopedEnv off("VOK_NO_CATALOGUE_CACHE", "1");
    fs::remove(cache());
    EXPECT_EQ(round(false), cold) << "off";
    EXPECT_FALSE(vt::exists(cache()));
}

#ifndef _WIN32
// The cache is made stale in a way only the full check sees (one more
// rootstrap, r9, in a file old enough to be cached): a vok that takes the
// token answers from the cache alone, without r9; one that refuses it
// checks the folder and lists r9.
TEST_F(CatalogueCacheCommands, TokenIsTakenOnlyFromItsVokMakeForItsCacheFile) {
    struct Case {
        const char* what;
        const char* parent;  // bin/<parent> stands in for vok_make; "" for none (the test itself)
        std::string (*token)(const std::string& right);
        bool replace_cache;
        bool cache_off;
        bool taken;
    };
    const Case cases[] = {
        {"its vok_make and its cache file", "vok_make", [](const std::string& t) { return t; }, false, false, true},
        {"another program as the parent", "other", [](const std::string& t) { return t; }, false, false, false},
        {"another process id", "vok_make", [](const std::string& t) { return "1" + t.substr(2); }, false, false,
         false},
        {"set by hand in the parent", "", [](const std::string& t) { return std::to_string(getpid()) + t.substr(2); },
         false, false, false},
        {"the cache file replaced", "vok_make", [](const std::string& t) { return t; }, true, false, false},
        {"the cache turned off", "vok_make", [](const std::string& t) { return t; }, false, true, false},
        {"a field more", "vok_make", [](const std::string& t) { return t + ":0"; }, false, false, false},
        {"a sign before the id", "vok_make", [](const std::string& t) { return "+" + t; }, false, false, false},
        {"not a token", "vok_make", [](const std::string&) { return std::string("%p:yes"); }, false, false, false},
        {"empty", "vok_make", [](const std::string&) { return std::string(); }, false, false, false},
    };
    place_stand_in("vok_make");
    place_stand_in("other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(inst.plugin_file("r9"));
        fs::remove(cache());
        ASSERT_EQ(vt::run_in(inst.root(), {inst.bin("vok"), "list", "all"}).status, 0);
        std::string right = token_for_cache();
        ASSERT_FALSE(right.empty());
        if (c.replace_cache) {
            fs::copy_file(cache(), cache() + ".new");
            fs::rename(cache() + ".new", cache());
        }
        inst.add_rootstrap({{"id", "r9"}, {"name", "Device 9"}, {"version", "2.9"}, {"architecture", "x86"},
                            {"path", "/sr/r9"}, {"supportToolchainType", "gcc"}});
        fs::last_write_time(inst.plugin_file("r9"), fs::file_time_type::clock::now() - std::chrono::hours(1));
        std::string token = c.token(right);
        vt::ScopedEnv off("VOK_NO_CATALOGUE_CACHE", c.cache_off ? "1" : nullptr);
        vt::RunResult res;
        if (*c.parent) {
            vt::ScopedEnv value("TOKENRUN_VALUE", token.c_str());
            res = vt::run_in(inst.root(), {inst.bin(c.parent), inst.bin("vok"), "list", "all"});
        } else {
            vt::ScopedEnv hand("VOK_CATALOGUE_TOKEN", token.c_str());
            res = vt::run_in(inst.root(), {inst.bin("vok"), "list", "all"});
        }
        ASSERT_EQ(res.status, 0) << res.out;
        ASSERT_NE(res.out.find("r1"), std::string::npos) << res.out;
        EXPECT_EQ(res.out.find("r9") == std::string::npos, c.taken) << res.out;
    }
}

// The real vok_make hands its vok a token naming itself and the cache file
// it checked, none when it created the target, and no step of the build
// inherits it.
TEST_F(CatalogueCacheCommands, VokMakeHandsItsVokATokenThatNoStepInherits) {
    vt::TempDir logs;
    vt::ScopedEnv env_log("ARGREC_ENV_LOG", logs.sub("env").c_str());
    vt::ScopedEnv parent_log("ARGREC_PARENT_LOG", logs.sub("parent").c_str());
    auto token_seen = [&] {
        std::string env = "\n" + vt::read_file(logs.sub("env"));
        size_t at = env.find("\nVOK_CATALOGUE_TOKEN=");
        if (at == std::string::npos) return std::string("none");
        at += 21;
        return env.substr(at, env.find('\n', at) - at);
    };
    auto parent = [&] {
        std::string p = vt::read_file(logs.sub("parent"));
        return p.substr(0, p.find('\n'));
    };
    const Words build = {"-a", "x86", "-t", "GCC-9", "-p", "app", "all"};
    auto make = [&](const char* version) {
        Words words{inst.bin("vok_make"), "-v", version};
        words.insert(words.end(), build.begin(), build.end());
        return vt::run_in(debug, words);
    };
    ASSERT_EQ(vt::run_in(inst.root(), {inst.bin("vok"), "list", "all"}).status, 0);
    inst.install_recorder("vok");
    ASSERT_EQ(make("2.1").status, 0);
    std::string want = token_for_cache();
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(token_seen(), parent() + want.substr(2));
    ASSERT_EQ(make("2.2").status, 0);  // creates r2_t1
    EXPECT_EQ(token_seen(), "none");
    {
        vt::ScopedEnv off("VOK_NO_CATALOGUE_CACHE", "1");
        ASSERT_EQ(make("2.1").status, 0);
        EXPECT_EQ(token_seen(), "none");
    }

    // The build's step (the recorder, which vok becomes) sees none, whether
    // vok took the token or found it set by hand.
    inst.install_command("vok");
    ASSERT_EQ(make("2.1").status, 0);
    EXPECT_EQ(token_seen(), "none");
    vt::ScopedEnv hand("VOK_CATALOGUE_TOKEN", ("1" + token_for_cache().substr(2)).c_str());
    ASSERT_EQ(vt::run_in(debug, {inst.bin("vok"), "action", "r1_t1", "--", "make", "-options=all"}).status, 0);
    EXPECT_EQ(token_seen(), "none");
}
#endif

// A same-size edit in place whose time is put back (touch -r, a sync tool)
// leaves size, time and file number as they were: the warm cache must not
// answer with the old tool path.
TEST_F(CatalogueCacheCommands, AnEditWhoseTimeWasPutBackIsSeen) {
    const std::string file = inst.plugin_dir() + "/t1.xml";
    round(true);
    ASSERT_TRUE(vt::exists(cache()));
    std::string text = vt::read_file(file);
    text.replace(text.find("/opt/gcc/cc"), 11, "/opt/gnu/cc");
    const auto t = fs::last_write_time(file);
    vt::write_file(file, text);
    fs::last_write_time(file, t);
    vt::RunResult r = vt::run_in(inst.root(), {inst.bin("vok"), "show", "tool", "t1", "--json"});
    EXPECT_NE(r.out.find("/opt/gnu/cc"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("/opt/gcc/cc"), std::string::npos) << r.out;
}

// At print level 2 a start-up that reads the descriptors names each one it
// skips and why: with the cache off, or while a file that does not parse
// keeps the cache from being written; the XML library's own lines for such a
// file stay as they are.
TEST_F(CatalogueCacheCommands, PrintLevelTwoNamesEachSkippedDescriptor) {
    const std::string no_point = inst.plugin_file("no-point"), broken = inst.plugin_file("broken");
    vt::write_file(no_point, "<plugin><extension/><extension point=\"rootstrapDefinition\"/></plugin>");
    fs::last_write_time(no_point, fs::file_time_type::clock::now() - std::chrono::hours(1));
    vt::wait_until_settled(inst.plugin_dir());
    auto list = [&] { return vt::run_in(inst.root(), {inst.bin("vok"), "list", "target"}, true); };
    vt::RunResult r = list();
    EXPECT_EQ(r.out, "r1_t1\n");
    ASSERT_TRUE(vt::exists(cache()));

    inst.write_settings(2);
    r = list();
    EXPECT_EQ(r.out.find("Skipped"), std::string::npos) << "the cache knows only what it registered: " << r.out;
    {
        vt::ScopedEnv off("VOK_NO_CATALOGUE_CACHE", "1");
        r = list();
    }
    EXPECT_NE(r.out.find("Skipped descriptor : " + no_point + " (no extension point)\n"), std::string::npos)
        << r.out;
    vt::write_file(broken, "<plugin><extension point=\"rootstrapDefinition\">");
    r = list();
    EXPECT_NE(r.out.find("Skipped descriptor : " + broken + " (not parsed)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("parser error"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Skipped descriptor : " + no_point + " (no extension point)\n"), std::string::npos);

    inst.write_settings(1);
    r = list();
    EXPECT_EQ(r.out.find("Skipped"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("parser error"), std::string::npos) << r.out;
}

}  // namespace
