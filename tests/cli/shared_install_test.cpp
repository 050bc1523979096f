// A shared, read-only SDK: the sample SDK installed by its owner (root, when
// the tests run as root), used by an unprivileged user whose settings, targets
// and script files go to the user's own folder while the installation stays
// as it was.
#include <gtest/gtest.h>

#include "test_util.h"

#ifndef _WIN32  // the sample SDK's toolchains and the users are the Debian host's
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "fixture.h"

namespace {

namespace fs = std::filesystem;

using vt::RunResult;
using vt::run_in;

// A user id that no account holds: an unprivileged user with nothing of its
// own on the machine, so that nothing needs creating or deleting.
uid_t unused_uid() {
    for (uid_t u = 61000; u < 62000; ++u)
        if (!getpwuid(u)) return u;
    return 0;
}

// Every path below dir with its size and time of change.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        auto t = fs::last_write_time(e.path()).time_since_epoch().count();
        files[e.path().string()] = std::to_string(e.is_regular_file() ? e.file_size() : 0) + " " +
                                   std::to_string(t);
    }
    return files;
}

class SharedInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk_ = tmp_.sub("sdk");
        inst_ = sdk_ + "/tools/vok";
        home_ = tmp_.sub("home");
        RunResult r = vt::install_sample_sdk(tmp_.path(), inst_);
        ASSERT_EQ(r.status, 0) << r.out;
        // The owner's own target, made while the installation is theirs to write.
        r = run_in(tmp_.path(), {inst_ + "/bin/vok", "create", "-root", "zavri-1.0-host.core", "-tool",
                                 "gcc-12-host.app", "shared"});
        ASSERT_EQ(r.status, 0) << r.out;

        std::string hello = std::string(VOK_SOURCE_DIR) + "/examples/hello";
        project_ = home_ + "/hello";
        fs::create_directories(project_ + "/Debug");
        for (const char* item : {"Makefile", "zavri-manifest.xml", "src"})
            fs::copy(hello + "/" + item, project_ + "/" + item, fs::copy_options::recursive);

        if (geteuid() == 0) {
            uid_ = unused_uid();
            ASSERT_NE(uid_, 0u) << "no free user id in 61000..61999";
            std::string id = std::to_string(uid_);
            r = run_in(tmp_.path(), {"chown", "-R", id + ":" + id, home_});
            ASSERT_EQ(r.status, 0) << r.out;
        } else {
            // The owner cannot give the installation away: taking its own
            // right to write does the same to it.
            r = run_in(tmp_.path(), {"chmod", "-R", "a-w", inst_});
            ASSERT_EQ(r.status, 0) << r.out;
        }
        before_ = snapshot(inst_);
    }

    void TearDown() override {
        if (geteuid() != 0) run_in(tmp_.path(), {"chmod", "-R", "u+w", inst_});
    }

    // The words run in dir as the unprivileged user, in a clean environment
    // with only PATH and the variables given, by default HOME (and no leak
    // reports from the sanitizer build: the commands release nothing at exit
    // by design); standard error too when with_stderr is set.
    RunResult as_user(const std::string& dir, std::vector<std::string> words,
                      std::vector<std::string> vars = {}, bool with_stderr = false) {
        if (vars.empty()) vars = {"HOME=" + home_};
        std::vector<std::string> env = {"env", "-i", "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
        env.insert(env.end(), vars.begin(), vars.end());
        words.insert(words.begin(), env.begin(), env.end());
        if (uid_) {
            std::string id = std::to_string(uid_);
            words.insert(words.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
        }
        return run_in(dir, words, with_stderr);
    }
    RunResult vok(std::vector<std::string> words) {
        words.insert(words.begin(), inst_ + "/bin/vok");
        return as_user(project_ + "/Debug", words);
    }

    // The user's state folder of this installation.
    std::string user_dir() const { return home_ + "/.local/share/zavri-sdk-data/vok" + inst_; }

    vt::TempDir tmp_;
    std::string sdk_, inst_, home_, project_;
    uid_t uid_ = 0;
    std::map<std::string, std::string> before_;
};

// vok_make builds for the host and for armel; the targets it creates and
// the settings are the user's, and the installation is left exactly as it
// was.
TEST_F(SharedInstallTest, BuildsWithTheStateInTheUsersFolder) {
    std::string arch = vt::host_arch(tmp_.path());
    for (const std::string& a : {arch, std::string("armel")}) {
        std::string target = a == "armel" ? "zavri-1.0-device.core_gcc-12-armel.app"
                                          : "zavri-1.0-host.core_gcc-12-host.app";
        std::vector<std::string> words = {inst_ + "/bin/vok_make", "-v", "1.0", "-a", a, "-t", "GCC-12",
                                          "-p", "app", "all"};
        RunResult r = as_user(project_ + "/Debug", words);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Info: Target has created. [" + target + "]\n"), std::string::npos) << r.out;
        EXPECT_TRUE(vt::exists(user_dir() + "/plugins/" + target + ".xml")) << target;
        EXPECT_TRUE(vt::exists(project_ + "/Debug/" + target + "/hello"));

        r = as_user(project_ + "/Debug", words);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("Target has created"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(vt::exists(user_dir() + "/vok.cfg"));
    // The sample SDK's steps run programs, not script files: none may stay.
    EXPECT_TRUE(!fs::exists(user_dir() + "/tmp") || fs::is_empty(user_dir() + "/tmp"));
    EXPECT_EQ(snapshot(inst_), before_);
}

// Listing, show, select and create see the installation's targets and the
// user's together; remove deletes only the user's own.
TEST_F(SharedInstallTest, SeesEveryTargetAndRemovesOnlyItsOwn) {
    RunResult r = vok({"create", "-root", "zavri-1.0-device.core", "-tool", "gcc-12-armel.app", "mine"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Target \"mine\" is created.\n");
    EXPECT_EQ(vok({"list", "target"}).out, "shared\nmine\n");
    r = vok({"create", "-root", "zavri-1.0-host.core", "-tool", "gcc-12-host.app", "shared"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("ERR001", 0), 0u) << r.out;

    // Nor may a target of the user's hide a descriptor of the installation
    // that its file name would reach first.
    r = vok({"create", "-root", "zavri-1.0-host.core", "-tool", "gcc-12-host.app", "gcc-12-armel.app"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Target \"gcc-12-armel.app\" is not created: " + inst_ +
                         "/plugins/gcc-12-armel.app.xml holds the toolchain \"gcc-12-armel.app\".\n"
                         "ERR017: Target \"gcc-12-armel.app\" generate is failed\n");
    EXPECT_FALSE(vt::exists(user_dir() + "/plugins/gcc-12-armel.app.xml"));

    r = vok({"select", "shared"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(vt::read_file(user_dir() + "/vok.cfg").find("VOK_DEFAULT_TARGET=shared\n"), std::string::npos);
    EXPECT_EQ(vok({"show"}).out, "NAME=shared\nROOTSTRAP_ID=zavri-1.0-host.core\nTOOLCHAIN_ID=gcc-12-host.app\n");
    EXPECT_EQ(vok({"show", "mine"}).out,
              "NAME=mine\nROOTSTRAP_ID=zavri-1.0-device.core\nTOOLCHAIN_ID=gcc-12-armel.app\n");

    r = vok({"remove", "shared"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERR031: Target \"shared\" belongs to the SDK installation, which this user cannot "
                     "change; only the user's own targets can be removed.\n");
    r = vok({"remove", "all"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Target \"mine\" is removed.\n");
    EXPECT_FALSE(vt::exists(user_dir() + "/plugins/mine.xml"));
    EXPECT_EQ(vok({"list", "target"}).out, "shared\n");
    EXPECT_EQ(snapshot(inst_), before_);
}

// In a root-owned installation whose tmp/ an administrator opened to
// everyone, a user without a home folder keeps no state there: no cache is
// written, however often the commands run. A cache there of another user's
// is not trusted by root's commands either (one trace line at level 2).
TEST_F(SharedInstallTest, NoHomeMeansNoCacheInTheInstallationAndNoneOfAnotherUsersIsTrusted) {
    if (!uid_) GTEST_SKIP() << "another user takes root to run as";
    const std::string tmp = inst_ + "/tmp", cache = tmp + "/catalogue.cache";
    fs::create_directories(tmp);
    ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);
    vt::wait_until_settled(inst_ + "/plugins");
    const std::string id = std::to_string(uid_);
    for (int i = 0; i < 2; ++i) {
        RunResult r = run_in(tmp_.path(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "env",
                                           "-i", "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0",
                                           inst_ + "/bin/vok", "list", "target"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "shared\n");
    }
    EXPECT_TRUE(fs::is_empty(tmp));

    // Root's own cache, given to the user as if they had written it.
    ASSERT_EQ(run_in(tmp_.path(), {inst_ + "/bin/vok", "list", "target"}).status, 0);
    ASSERT_TRUE(vt::exists(cache));
    const std::string theirs = vt::read_file(cache);
    ASSERT_EQ(chown(cache.c_str(), uid_, uid_), 0);
    vt::ScopedEnv level("VOK_PRINT_LEVEL", "2");
    RunResult r = run_in(tmp_.path(), {inst_ + "/bin/vok", "list", "target"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("catalogue cache not trusted: " + cache + " (a file of another user)\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(vt::read_file(cache), theirs) << "not replaced";
}

// Without HOME and XDG_DATA_HOME the user has no folder of its own, and the
// failure to write the installation's settings says so; a relative XDG_DATA_HOME is
// passed over for HOME, with a line at print level 2.
TEST_F(SharedInstallTest, SaysWhereTheUsersFolderComesFrom) {
    const std::string dir = project_ + "/Debug";
    const std::string neither = "the user's data folder comes from XDG_DATA_HOME or HOME, and neither is set";
    const std::string relative = "XDG_DATA_HOME (\"data\") is not an absolute path and is ignored";
    struct Case {
        std::vector<std::string> vars;
        std::string says;
    } cases[] = {
        {{"HOME="}, neither},
        {{"XDG_DATA_HOME="}, neither},
        {{"XDG_DATA_HOME=data"},
         "the user's data folder comes from XDG_DATA_HOME or HOME: " + relative + ", and HOME is not set"},
    };
    for (const Case& c : cases) {
        RunResult r = as_user(dir, {inst_ + "/bin/vok", "select", "shared"}, c.vars, true);
        EXPECT_EQ(r.status, 1) << c.vars[0];
        EXPECT_NE(r.out.find("this user cannot write the installation and has no folder of its own: " + c.says +
                             "\n"),
                  std::string::npos)
            << r.out;
    }

    RunResult r = as_user(dir, {inst_ + "/bin/vok", "list", "target"}, {"HOME=" + home_, "XDG_DATA_HOME=data"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "shared\n");
    vt::write_file(user_dir() + "/vok.cfg", "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=2\n");
    r = as_user(dir, {inst_ + "/bin/vok", "list", "target"}, {"HOME=" + home_, "XDG_DATA_HOME=data"});
    EXPECT_EQ(r.out, "User folder : " + user_dir() + " (" + relative + ")\nshared\n");
    EXPECT_EQ(snapshot(inst_), before_);
}

}  // namespace

#else
TEST(SharedInstallTest, PosixOnly) { GTEST_SKIP() << "the sample SDK and its users are the Debian host's"; }
#endif
