// The built commands answer alike with a cold catalogue cache, a warm one and
// the cache turned off: catalogue queries, the help lists and a build.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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
        debug = inst.add_project("app", vt::manifest_xml("org.example.app"));
    }

    std::string cache() const { return (fs::path(inst.install_dir()) / "tmp" / "catalogue.cache").string(); }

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

}  // namespace
