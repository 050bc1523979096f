// Installation layout: the installation folder and the folders around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "common/vok_util.h"
#include "config/layout.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "test_install.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string cwd() { return vt::fs::current_path().string(); }

TEST(Layout, FoldersDeriveFromTheInstallationFolder) {
    vt::Installation inst(1);
    const std::string& i = inst.dir();
    std::string before = cwd();
    EXPECT_EQ(std::string(get_install_dir()), i);
    EXPECT_EQ(std::string(get_target_base_dir()), i + "/targets");
    EXPECT_EQ(std::string(get_toolchain_base_dir()), i + "/toolchains");
    EXPECT_EQ(std::string(get_rootstrap_base_dir()), i + "/rootstraps");
    EXPECT_EQ(std::string(get_plugin_base_dir()), i + PLAT_SEP_STR + "plugins");
    EXPECT_EQ(std::string(get_vok_config_path()), i + "/vok.cfg");
    EXPECT_FALSE(vt::exists(i + "/tmp"));
    EXPECT_EQ(std::string(get_tmp_dir()), i + PLAT_SEP_STR + "tmp");
    EXPECT_TRUE(vt::fs::is_directory(i + "/tmp"));
    EXPECT_EQ(std::string(get_default_sdk_installed_path()), inst.sdk_root());
#ifndef _WIN32  // the system's own interpreters run scripts there
    EXPECT_STREQ(get_msys_base_dir(), "");
#else  // the MSYS tree beside the installation
    EXPECT_EQ(std::string(get_msys_base_dir()), i + "/../mingw/msys/1.0");
#endif
    char* plugins = get_plugin_base_dir();
    EXPECT_EQ(get_plugin_base_dir(), plugins);  // one module buffer, same text
    EXPECT_EQ(cwd(), before);
}

TEST(Layout, InstallationFolderIsCutAt1024Characters) {
    std::string lng(1100, 'i');
    set_install_base_dir(&lng[0]);
    EXPECT_EQ(std::strlen(get_install_dir()), 1024u);
    char empty[] = "";
    set_install_base_dir(empty);
}

TEST(Layout, InstallationFolderIsTheParentOfTheExecutablesFolder) {
    std::string before = cwd();
    set_install_base_dir_from_execute_path();
    char exe[1025];
    ASSERT_EQ(plat_executable_path(exe, sizeof exe), 0);
    EXPECT_EQ(std::string(get_install_dir()), vt::fs::path(exe).parent_path().parent_path().string());
    EXPECT_EQ(cwd(), before);
    char empty[] = "";
    set_install_base_dir(empty);
}

// Run in a child process by the test below, from a copy of this program.
// An installation this process cannot write (here one that does not exist,
// which holds for root too) keeps the user's state in the user's own folder;
// its descriptors are still the installation's. A writable one keeps
// everything where it always was.
TEST(Layout, StateOfAnInstallationThatCannotBeWrittenIsTheUsers) {
    const std::string sep = PLAT_SEP_STR;
    vt::TempDir data, where;
    vt::ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());  // POSIX: the user's data folder
    char base[1025];
    ASSERT_EQ(plat_local_appdata_dir(base, sizeof base), 0);
    std::string inst = where.sub("missing/tools/vok");
    std::string key;  // the installation folder without its root or drive colon
    for (char c : inst)
        if (c != ':' && !(key.empty() && (c == '/' || c == '\\'))) key += c;
    std::string user = std::string(base) + sep + "zavri-sdk-data" + sep + "vok" + sep + key;

    set_install_base_dir(&inst[0]);
    EXPECT_EQ(std::string(get_user_state_dir()), user);
    ASSERT_NE(get_user_plugin_dir(), nullptr);
    EXPECT_EQ(std::string(get_user_plugin_dir()), user + sep + "plugins");
    EXPECT_EQ(std::string(get_vok_config_path()), user + "/vok.cfg");
    EXPECT_EQ(std::string(get_plugin_base_dir()), inst + sep + "plugins");
#ifndef _WIN32  // on Windows the folders would land in the real application-data folder
    EXPECT_EQ(std::string(get_tmp_dir()), user + sep + "tmp");
    EXPECT_TRUE(vt::fs::is_directory(user + "/tmp"));
    EXPECT_EQ(std::string(get_target_write_dir()), user + sep + "plugins");
    EXPECT_TRUE(vt::fs::is_directory(user + "/plugins"));
    {
        // Without a data folder of the user's own, nothing moves.
        vt::ScopedEnv no_xdg("XDG_DATA_HOME", nullptr);
        vt::ScopedEnv no_home("HOME", nullptr);
        set_install_base_dir(&inst[0]);
        EXPECT_STREQ(get_user_state_dir(), "");
        EXPECT_EQ(std::string(get_vok_config_path()), inst + "/vok.cfg");
    }
#endif
    {
        vt::Installation writable(1);
        EXPECT_STREQ(get_user_state_dir(), "");
        EXPECT_EQ(get_user_plugin_dir(), nullptr);
        EXPECT_EQ(std::string(get_target_write_dir()), writable.dir() + sep + "plugins");
        EXPECT_EQ(std::string(get_vok_config_path()), writable.dir() + "/vok.cfg");
        EXPECT_EQ(std::string(get_tmp_dir()), writable.dir() + sep + "tmp");
    }
    EXPECT_FALSE(vt::exists(where.sub("missing")));
}

TEST(Driver, DISABLED_Initialize) { initialize_vok_configuration(); }

TEST(Layout, StartUpCreatesTheSettingsFileOnceEvenThroughALink) {
    vt::TempDir tmp;
    std::string inst = tmp.sub("real");
    vt::fs::create_directories(inst + "/bin");
    char exe[1025];
    ASSERT_EQ(plat_executable_path(exe, sizeof exe), 0);
    std::string copy = inst + "/bin/" + vt::fs::path(exe).filename().string();
    vt::fs::copy_file(exe, copy);
    std::string run = "\"" + copy + "\" --gtest_also_run_disabled_tests --gtest_filter=Driver.DISABLED_Initialize";

    testing::internal::CaptureStdout();
    ASSERT_EQ(plat_run(run.c_str()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vt::read_file(inst + "/vok.cfg"), "VOK_DEFAULT_TARGET=" + vt::text_eol + "VOK_PRINT_LEVEL=1" + vt::text_eol);

    vt::write_file(inst + "/vok.cfg", "VOK_PRINT_LEVEL=2\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(plat_run(run.c_str()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vt::read_file(inst + "/vok.cfg"), "VOK_PRINT_LEVEL=2\n");

#ifndef _WIN32  // symbolic links need no privileges on POSIX
    std::string other = tmp.sub("other");
    vt::fs::create_directories(other + "/bin");
    vt::fs::create_symlink(copy, other + "/bin/link");
    vt::fs::remove(inst + "/vok.cfg");
    testing::internal::CaptureStdout();
    ASSERT_EQ(plat_run(("\"" + other + "/bin/link\" --gtest_also_run_disabled_tests "
                        "--gtest_filter=Driver.DISABLED_Initialize").c_str()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(vt::exists(inst + "/vok.cfg"));
    EXPECT_FALSE(vt::exists(other + "/vok.cfg"));
#endif
}

TEST(Ids, Dirname) {
    struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"plain", "<null>"}, {"a/b\\c", "a/b"}, {"a\\b/c", "a\\b"}, {"/x", ""}, {"a/b/", "a/b"}, {"", "<null>"},
    };
    for (const auto& c : cases) {
        char n[32];
        snprintf(n, sizeof n, "%s", c.name);
        EXPECT_EQ(vt::take_text(vok_dirname(n)), c.want) << c.name;
    }
}

// "<pid>-<counter>-<random>": never the same name twice in a process, also
// when the clock stands still between calls.
TEST(ScriptFile, NamesFromTheProcessIdACounterAndARandomPart) {
    vt::Installation inst(1);
    std::set<std::string> seen;
    const std::string pid = std::to_string(plat_process_id()) + "-";
    for (int round = 0; round < 200; ++round) {
        for (const char* program : {"bat", "BAT", "bAt", "sh", "bash", "", "batch"}) {
            std::string name = get_script_file(program);
            std::string tmp = inst.dir() + PLAT_SEP_STR + "tmp";
            EXPECT_TRUE(vt::fs::is_directory(tmp));
            ASSERT_EQ(name.rfind(tmp + PLAT_SEP_STR, 0), 0u) << name;
            std::string base = name.substr(tmp.size() + 1);
            bool bat = std::strlen(program) == 3 && (program[0] | 32) == 'b' && (program[1] | 32) == 'a' &&
                       (program[2] | 32) == 't';
            if (bat) {
                ASSERT_GE(base.size(), 5u) << base;
                EXPECT_EQ(base.substr(base.size() - 4), ".bat");
                base = base.substr(0, base.size() - 4);
            }
            EXPECT_TRUE(seen.insert(base).second) << base;
            ASSERT_EQ(base.rfind(pid, 0), 0u) << base;
            std::string rest = base.substr(pid.size());
            size_t dash = rest.find('-');
            ASSERT_NE(dash, std::string::npos) << base;
            for (const std::string& part : {rest.substr(0, dash), rest.substr(dash + 1)}) {
                EXPECT_FALSE(part.empty()) << base;
                EXPECT_EQ(part.find_first_not_of("0123456789"), std::string::npos) << base;
            }
        }
    }
}

TEST(DataFolder, FilteredCommandOutput) {
    std::string echo = "\"" + vt::helper_path("echolines") + "\"";
    struct {
        std::string args;
        const char* filter;
        const char* want;
    } cases[] = {
        {" a \"Local AppData    REG_SZ    C:\\u\" \"Local AppData 2\"", "Local AppData",
         "Local AppData    REG_SZ    C:\\u\n"},
        {" a b", "Local AppData", nullptr},
        {"", "x", nullptr},
    };
    for (const auto& c : cases) {
        char* r = execute_filter_output((echo + c.args).c_str(), c.filter);
        if (c.want)
            EXPECT_STREQ(r, c.want) << c.args;
        else
            EXPECT_EQ(r, nullptr) << c.args;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(execute_filter_output("\"/no/such/program\" x", "x"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Failed to run command!\n");
}

#ifdef _WIN32  // the registry names the local application-data folder only there
TEST(DataFolder, FallbackIsInTheLocalApplicationDataFolderTheRegistryNames) {
    const char* local = std::getenv("LOCALAPPDATA");  // the same folder, as the system sets it
    ASSERT_NE(local, nullptr);
    char path[1025];
    get_old_sdk_data_path(path);
    EXPECT_EQ(std::string(path), std::string(local) + "/zavri-sdk-data");
    vt::Installation inst(1);  // no sdk.info: the fallback, made absolute (it need not exist)
    EXPECT_EQ(std::string(get_default_sdk_data_path()), std::string(local) + "\\zavri-sdk-data");
}
#endif

#ifndef _WIN32  // the POSIX local application-data folder
TEST(DataFolder, FromTheSdkInfoFileElseTheLocalDataFolder) {
    vt::Installation inst(1);
    vt::TempDir data;
    vt::ScopedEnv xdg("XDG_DATA_HOME", (data.path() + "/x/../xdg/.//").c_str());
    std::string fallback = data.path() + "/xdg/zavri-sdk-data";  // need not exist
    std::string info = inst.sdk_root() + "/sdk.info";
    std::string d = data.path();
    struct {
        std::string content;  // "" : no sdk.info at all
        std::string want;
    } cases[] = {
        {"", fallback},
        {"ZAVRI_SDK_DATA_PATH=" + d + "\n", d},
        {"A=1\nZAVRI_SDK_DATA_PATH=" + d + "/.//. \t", d},
        {"ZAVRI_SDK_DATA_PATH " + d + "\nmy.ZAVRI_SDK_DATA_PATH.key=" + d + "\n", d},
        {"ZAVRI_SDK_DATA_PATH=" + d + "/missing\nZAVRI_SDK_DATA_PATH=" + d + "\n", fallback},
        {"OTHER=" + d + "\n", fallback},
        {"ZAVRI_SDK_DATA_PATH=\n", fallback},
    };
    std::string before = cwd();
    for (const auto& c : cases) {
        vt::fs::remove(info);
        if (!c.content.empty()) vt::write_file(info, c.content);
        EXPECT_EQ(std::string(get_default_sdk_data_path()), c.want) << c.content;
        EXPECT_EQ(cwd(), before);
    }
    // Neither a FIFO (never waited on) nor a file over the bound is read.
    vt::fs::remove(info);
    ASSERT_EQ(mkfifo(info.c_str(), 0644), 0);
    EXPECT_EQ(std::string(get_default_sdk_data_path()), fallback);
    vt::fs::remove(info);
    vt::write_file(info, "ZAVRI_SDK_DATA_PATH=" + d + "\n");
    ASSERT_EQ(truncate(info.c_str(), (16 << 20) + 1), 0);  // sparse: large without filling the disk
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::string(get_default_sdk_data_path()), fallback);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("WARNING : "), std::string::npos) << said;
    EXPECT_NE(said.find("sdk.info is larger than 16 MiB: it is not read.\n"), std::string::npos) << said;
    vt::fs::remove(info);

    char path[1025];
    {
        vt::ScopedEnv no_xdg("XDG_DATA_HOME", nullptr);
        vt::ScopedEnv home("HOME", "/home/someone");
        get_old_sdk_data_path(path);
        EXPECT_STREQ(path, "/home/someone/.local/share/zavri-sdk-data");
        vt::ScopedEnv no_home("HOME", nullptr);
        get_old_sdk_data_path(path);
        EXPECT_STREQ(path, PLAT_FALLBACK_SDK_DATA_DIR);
    }
    // Folders that cannot be entered are made absolute and normalised as text.
    vt::ScopedEnv no_xdg("XDG_DATA_HOME", nullptr);
    struct {
        const char* home;
        std::string want;
    } homes[] = {
        {"/../..//h/./x/..", "/h/.local/share/zavri-sdk-data"},
        {"rel/./h", cwd() + "/rel/h/.local/share/zavri-sdk-data"},
        {"../up", vt::fs::path(cwd()).parent_path().string() + "/up/.local/share/zavri-sdk-data"},
    };
    vt::fs::remove(info);
    for (const auto& h : homes) {
        vt::ScopedEnv home("HOME", h.home);
        EXPECT_EQ(std::string(get_default_sdk_data_path()), h.want) << h.home;
        EXPECT_EQ(cwd(), before);
    }
}
#endif

// A data folder named with a separator at its end, as a user may well write
// it, is taken (the C runtime's _stat refused it on Windows).
TEST(DataFolder, NamedWithTrailingSeparatorsIsTaken) {
    vt::Installation inst(1);
    vt::TempDir data;
    const std::string d = data.sub("Zavri SDK Data");
    vt::fs::create_directories(d);
    for (const std::string& tail : {std::string(PLAT_SEP_STR), std::string(PLAT_SEP_STR) + PLAT_SEP_STR}) {
        vt::write_file(inst.sdk_root() + "/sdk.info", "ZAVRI_SDK_DATA_PATH=" + d + tail + "\n");
        EXPECT_EQ(std::string(get_default_sdk_data_path()), d) << tail;
    }
}

TEST(Layout, ToolPathsAreFullOrBelowTheToolchainsFolder) {
    vt::Installation inst(1);
    char full[1025];
    char rel_path[] = "gcc-9/bin/gcc";
#ifdef _WIN32  // full paths carry a drive letter there
    char win_path[] = "C:\\t\\gcc";
    get_tool_full_path(full, win_path);
    EXPECT_STREQ(full, win_path);
    // A drive-relative path is below that drive's current folder.
    char here[1025];
    ASSERT_EQ(plat_getcwd(here, sizeof here), 0);
    std::string drive_relative = std::string(here, 2) + "gcc";
    get_tool_full_path(full, &drive_relative[0]);
    EXPECT_EQ(std::string(full), std::string(here) + (std::string(here).back() == '\\' ? "" : "\\") + "gcc");
#else
    char abs_path[] = "/opt/tool/bin/gcc";
    get_tool_full_path(full, abs_path);
    EXPECT_STREQ(full, abs_path);
#endif
    get_tool_full_path(full, rel_path);
    EXPECT_EQ(std::string(full), inst.dir() + "/toolchains/gcc-9/bin/gcc");

    std::string huge(1020, 'x');
    get_tool_full_path(full, &huge[0]);
    EXPECT_STREQ(full, "");  // refused rather than cut to another program
}

}  // namespace
