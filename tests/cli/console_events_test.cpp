// Ctrl+C on a Windows console while a build step runs: the commands wait for
// the step, which got the event too, and end as the event ends a console
// program once it has; no further step starts. (POSIX's stop signals are
// reliability_test.cpp's.)
#include <gtest/gtest.h>

#ifdef _WIN32  // console control events are Windows'
#include <windows.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "platform/command_words.h"

namespace {

using Words = std::vector<std::string>;

BOOL WINAPI take_event(DWORD) { return TRUE; }

// A console of the test's own, which the commands and their steps share, so
// that an event sent to it reaches them all and nobody else; the test itself
// takes the events. Its standard handles stay as they were.
class ConsoleEvents : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE),
                     err = GetStdHandle(STD_ERROR_HANDLE);
        FreeConsole();
        console_ = AllocConsole() != 0;
        SetStdHandle(STD_INPUT_HANDLE, in);
        SetStdHandle(STD_OUTPUT_HANDLE, out);
        SetStdHandle(STD_ERROR_HANDLE, err);
        SetConsoleCtrlHandler(take_event, TRUE);
    }
    static void TearDownTestSuite() { SetConsoleCtrlHandler(take_event, FALSE); }

    ConsoleEvents() {
        inst_.install_command("vok");
        inst_.install_command("vok_make");
        inst_.add_rootstrap({{"id", "r1"}, {"version", "2.4"}, {"architecture", "x86"},
                             {"supportToolchainType", "gcc"}});
        // The step outlives Ctrl+C until the test lets it go; a batch step
        // after it says whether it ran.
        const std::string steps =
            "<execute" + vt::xml_attrs({{"binaryPath", vt::helper_path("ctrlwait")}}) + ">" +
            "<input" + vt::xml_attrs({{"type", "string"}, {"value", marks_.path()}}) + "/></execute>" +
            "<execute script=\"bat\"><script>" + vt::xml_escape("@echo ran> \"" + mark("after") + "\"") +
            "</script></execute>";
        inst_.add_descriptor("t1", "toolchainDefinition",
                             "<toolchain id=\"t1\" name=\"GCC-9\" architecture=\"x86\" toolchainType=\"gcc\">"
                             "<property" +
                                 vt::xml_attrs({{"key", "PROJECT_TYPE"}, {"value", vt::artefact_type("app")}}) +
                                 "/><action name=\"make\">" + steps + "</action></toolchain>");
        inst_.add_target("w", "r1", "t1");
    }

    std::string mark(const std::string& name) const { return marks_.sub(name); }

    // Starts the words in folder dir, its output into a file; NULL when it
    // does not start.
    HANDLE start(const std::string& dir, const Words& words, const std::string& out_file) {
        out_file_ = out_file;
        const std::string line = plat_command_line(words);
        std::wstring wline = vt::u8(line).wstring(), wdir = vt::u8(dir).wstring(),
                     wout = vt::u8(out_file_).wstring();
        SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
        out_ = CreateFileW(wout.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
        if (out_ == INVALID_HANDLE_VALUE) return NULL;
        STARTUPINFOW si;
        ZeroMemory(&si, sizeof si);
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out_;
        si.hStdError = out_;
        PROCESS_INFORMATION pi;
        wline.push_back(L'\0');
        if (!CreateProcessW(NULL, &wline[0], NULL, NULL, TRUE, 0, NULL, wdir.c_str(), &si, &pi)) return NULL;
        CloseHandle(pi.hThread);
        return pi.hProcess;
    }
    std::string output() {
        if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
        out_ = INVALID_HANDLE_VALUE;
        return vt::read_lf(out_file_);
    }
    ~ConsoleEvents() override {
        if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
    }

    static bool console_;
    vt::Installation inst_;
    vt::TempDir marks_, out_dir_;
    std::string out_file_;
    HANDLE out_ = INVALID_HANDLE_VALUE;
};

bool ConsoleEvents::console_ = false;

TEST_F(ConsoleEvents, CtrlCWaitsForTheRunningStepThenEndsTheCommand) {
    ASSERT_TRUE(console_);
    const std::string debug = inst_.add_project("p", vt::manifest_xml("org.example.app"));
    const std::string tmp = inst_.install_dir() + "\\tmp";
    struct Case {
        const char* what;
        std::string dir;
        Words words;
    } cases[] = {
        {"vok action", inst_.root(), {inst_.bin("vok"), "action", "w", "--", "make"}},
        {"vok_make", debug, {inst_.bin("vok_make"), "-r", "r1", "-a", "x86", "-t", "GCC-9", "-p", "app", "all"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* m : {"ready", "got", "release", "after"}) vt::fs::remove(vt::u8(mark(m)));
        HANDLE p = start(c.dir, c.words, out_dir_.sub(c.what));
        ASSERT_NE(p, nullptr);
        // The step goes, whatever happens to the test.
        struct Release {
            std::string mark;
            ~Release() { vt::write_file(mark, ""); }
        } release{mark("release")};
        ASSERT_TRUE(vt::comes([&] { return vt::exists(mark("ready")); })) << output();
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        ASSERT_TRUE(vt::comes([&] { return vt::exists(mark("got")); })) << output();
        // A second one changes nothing: the command still waits.
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        EXPECT_EQ(WaitForSingleObject(p, 2000), (DWORD)WAIT_TIMEOUT) << output();
        vt::write_file(mark("release"), "");
        ASSERT_EQ(WaitForSingleObject(p, 120000), (DWORD)WAIT_OBJECT_0) << output();
        DWORD code = 0;
        GetExitCodeProcess(p, &code);
        CloseHandle(p);
        const std::string out = output();
        EXPECT_EQ(code, (DWORD)STATUS_CONTROL_C_EXIT) << out;
        EXPECT_FALSE(vt::exists(mark("after"))) << out;
        EXPECT_EQ(out.find("The build failed"), std::string::npos) << out;
        std::vector<std::string> scripts;
        std::error_code ec;
        for (const auto& e : vt::fs::directory_iterator(vt::u8(tmp), ec))
            if (e.path().extension() == ".bat") scripts.push_back(vt::u8(e.path()));
        EXPECT_EQ(scripts, std::vector<std::string>{}) << out;
    }
}

}  // namespace
#endif
