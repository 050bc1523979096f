// The installed manual pages: their footers name the version and the date,
// vok(1) names the variables that vok action reads, both point at the guides
// and the schema installed beside them, and groff finds nothing
// to warn about.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "fixture.h"
#include "test_util.h"

#ifndef _WIN32  // man and groff are the Debian host's
namespace {

// The version of project() in the top CMakeLists.txt.
std::string project_version() {
    std::smatch m;
    std::string cmake = vt::read_file(std::string(VOK_SOURCE_DIR) + "/CMakeLists.txt");
    return std::regex_search(cmake, m, std::regex(R"(project\(vok VERSION ([0-9.]+))")) ? m[1].str() : "";
}

TEST(ManPages, InstalledWithVersionDateAndTheVariablesOfAction) {
    vt::TempDir tmp;
    const std::string prefix = tmp.sub("inst");
    vt::RunResult r = vt::install_sample_sdk(tmp.path(), prefix);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string version = project_version();
    ASSERT_FALSE(version.empty());
    const bool groff = vt::run_in(tmp.path(), {"groff", "--version"}).status == 0;
    for (const std::string page : {"vok_make", "vok"}) {
        const std::string file = prefix + "/share/man/man1/" + page + ".1";
        const std::string text = vt::read_file(file);
        const std::string th = text.substr(0, text.find('\n'));
        std::string upper;
        for (char c : page) upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(std::regex_match(th, std::regex(".TH " + upper + " 1 \"20[0-9]{2}-[01][0-9]-[0-3][0-9]\" \"vok " +
                                                        std::regex_replace(version, std::regex("\\."), "\\.") +
                                                        "\" \"Zavri SDK\"")))
            << th;
        EXPECT_EQ(text.find('@'), std::string::npos) << page << ": a placeholder is left";
        if (groff) {
            r = vt::run_in(tmp.path(), {"groff", "-man", "-ww", "-z", "-Tutf8", file}, true);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "") << page;
        }
    }
    // The pages point at the guides and the schema, which are installed beside them.
    for (const std::string page : {"vok_make", "vok"}) {
        const std::string text = vt::read_file(prefix + "/share/man/man1/" + page + ".1");
        EXPECT_EQ(text.find("README"), std::string::npos) << page;
        EXPECT_NE(text.find("/usr/share/doc/zavri\\-sdk/user\\-guide.md"), std::string::npos) << page;
        EXPECT_NE(text.find("/usr/share/doc/zavri\\-sdk/vok.schema.json"), std::string::npos) << page;
    }
    for (const std::string doc : {"doc/user-guide.md", "doc/sdk-guide.md", "doc/install.md", "schema/vok.schema.json"})
        EXPECT_EQ(vt::read_file(prefix + "/share/doc/zavri-sdk/" + doc.substr(doc.find('/') + 1)),
                  vt::read_file(std::string(VOK_SOURCE_DIR) + "/" + doc))
            << doc;
    const std::string vok = vt::read_file(prefix + "/share/man/man1/vok.1");
    const std::string env = vok.substr(vok.find(".SH ENVIRONMENT"));
    for (const char* var : {"HOME", "XDG_DATA_HOME", "PATH", "VOK_COMPILER_LAUNCHER", "VOK_PRINT_LEVEL",
                            "VOK_NO_CATALOGUE_CACHE"})
        EXPECT_NE(env.find(std::string(".TP\n.B ") + var + "\n"), std::string::npos) << var;
}

}  // namespace
#else
TEST(ManPages, PosixOnly) { GTEST_SKIP() << "man and groff are the Debian host's"; }
#endif
