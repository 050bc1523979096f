// Shell completion: the candidates `vok __complete` gives from the live
// catalogue, and the bash and zsh scripts that `cmake --install` places,
// driven through the shells' own completion machinery and, in a terminal
// under tmux, by pressing Tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "test_util.h"

namespace {

using Words = std::vector<std::string>;

Words lines(const std::string& text) {
    Words out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Rootstraps for armel and i386 (two versions), toolchains for both
// architectures and project types, and two targets.
void add_catalogue(const vt::Installation& inst) {
    inst.add_rootstrap({{"id", "dev-2.0"}, {"name", "Dev Board"}, {"version", "2.0"}, {"architecture", "armel"},
                        {"supportToolchainType", "gnu"}});
    inst.add_rootstrap({{"id", "emu-2.0"}, {"name", "Emulator"}, {"version", "2.0"}, {"architecture", "i386"},
                        {"supportToolchainType", "gnu"}});
    inst.add_rootstrap({{"id", "emu-3.0"}, {"name", "Emulator"}, {"version", "3.0"}, {"architecture", "i386"},
                        {"supportToolchainType", "llvm"}});
    inst.add_toolchain({{"id", "gcc12-armel-app"}, {"name", "GCC-12"}, {"architecture", "armel"},
                        {"toolchainType", "gnu"}},
                       {{"PROJECT_TYPE", vt::artefact_type("app")}});
    inst.add_toolchain({{"id", "gcc13-armel-lib"}, {"name", "GCC-13"}, {"architecture", "armel"},
                        {"toolchainType", "gnu"}},
                       {{"PROJECT_TYPE", vt::artefact_type("sharedLib")}});
    inst.add_toolchain({{"id", "gcc12-i386-lib"}, {"name", "GCC-12"}, {"architecture", "i386"},
                        {"toolchainType", "gnu"}},
                       {{"PROJECT_TYPE", vt::artefact_type("staticLib")}});
    inst.add_descriptor("clang-i386-app", "toolchainDefinition",
                        "<toolchain id=\"clang-i386-app\" name=\"Clang\" architecture=\"i386\" toolchainType=\"llvm\">"
                        "<property" + vt::xml_attrs({{"key", "PROJECT_TYPE"}, {"value", vt::artefact_type("app")}}) +
                        "/><action name=\"make\"><execute binaryPath=\"/bin/true\">"
                        "<input type=\"variable\" value=\"options\"/><input type=\"variable\" value=\"cliappid\"/>"
                        "</execute></action><action name=\"clean\" predefined=\"YES\"/></toolchain>");
    inst.add_target("emu-3.0_clang", "emu-3.0", "clang-i386-app");
    inst.add_target("dev-2.0_gcc", "dev-2.0", "gcc12-armel-app");
}

class Complete : public ::testing::Test {
protected:
    void SetUp() override {
        add_catalogue(inst);
        inst.install_command("vok");
    }
    // The candidates for the last word; the registry's order of files is
    // the folder's, so they are compared sorted.
    Words complete(const std::string& command, const Words& words) {
        Words args{inst.bin("vok"), "__complete", command};
        args.insert(args.end(), words.begin(), words.end());
        vt::RunResult r = vt::run_in(inst.root(), args);
        EXPECT_EQ(0, r.status);
        Words got = lines(r.out);
        std::sort(got.begin(), got.end());
        return got;
    }
    vt::Installation inst;
};

TEST_F(Complete, VokMakeValuesNarrowedByWhatIsTyped) {
    struct Case {
        Words words;
        Words expected;
    };
    const Case cases[] = {
        // The toolchains of the architecture typed, and of the project type.
        {{"-a", "armel", "-t", ""}, {"GCC-12", "GCC-13"}},
        {{"--arch", "i386", "--toolchain", ""}, {"Clang", "GCC-12"}},
        {{"-a", "i386", "-p", "app", "-t", ""}, {"Clang"}},
        {{"-t", "G"}, {"GCC-12", "GCC-13"}},
        {{"-a", "mips", "-t", ""}, {}},
        // The last value typed counts, as for vok_make.
        {{"-a", "i386", "-a", "armel", "-t", "GCC-1"}, {"GCC-12", "GCC-13"}},
        {{"-a", ""}, {"armel", "i386"}},
        {{"-t", "GCC-13", "-a", ""}, {"armel"}},
        {{"-p", ""}, {"app", "sharedLib", "staticLib"}},
        {{"-a", "armel", "-p", ""}, {"app", "sharedLib"}},
        {{"-v", ""}, {"2.0", "3.0"}},
        {{"-a", "armel", "-v", ""}, {"2.0"}},
        {{"-n", ""}, {"Dev Board", "Emulator"}},
        {{"-v", "3.0", "-n", ""}, {"Emulator"}},
        {{"-r", ""}, {"dev-2.0", "emu-2.0", "emu-3.0"}},
        {{"-a", "i386", "--root_id", "emu-3"}, {"emu-3.0"}},
        {{"-c", ""}, {"Debug", "Release"}},
        // A value option's value is whatever follows it, even an option name.
        {{"-c", "-"}, {}},
        {{"-n", "-a", "-c", ""}, {"Debug", "Release"}},
        // Option names: those not given yet; free words are make options.
        {{"-a", "armel", "-t", "GCC-12", "--"},
         {"--compile-commands", "--configuration", "--dry-run", "--help", "--json", "--list-presets", "--name",
          "--preset", "--project_type", "--root_id", "--save-preset", "--tool-version", "--version"}},
        {{"-a", "armel", "--dry-run", "-"},
         {"--compile-commands", "--configuration", "--help", "--json", "--list-presets", "--name", "--preset",
          "--project_type", "--root_id", "--save-preset", "--tool-version", "--toolchain", "--version", "-c", "-h",
          "-n", "-p", "-r", "-t", "-v"}},
        {{"all", "cle"}, {}},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const auto& w : c.words) what += "[" + w + "]";
        SCOPED_TRACE(what);
        Words expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, complete("vok_make", c.words));
    }
    // The command may be named by its path, as the shell saw it.
    EXPECT_EQ((Words{"GCC-12", "GCC-13"}), complete(inst.bin("vok_make"), {"-a", "armel", "-t", ""}));
}

TEST_F(Complete, VokCommandsAndTheirIds) {
    struct Case {
        Words words;
        Words expected;
    };
    const Case cases[] = {
        {{""}, {"action", "create", "help", "list", "query", "remove", "select", "show"}},
        {{"s"}, {"select", "show"}},
        {{"action", ""}, {"dev-2.0_gcc", "emu-3.0_clang"}},
        {{"action", "emu-3.0_clang", ""}, {"--"}},
        {{"action", "--"}, {"--dry-run"}},
        {{"action", "--dry-run", "e"}, {"emu-3.0_clang"}},
        {{"action", "--dry-run", "emu-3.0_clang", "--", "make", "-o"}, {"-options="}},
        {{"action", "emu-3.0_clang", "--", ""}, {"clean", "make"}},
        {{"action", "emu-3.0_clang", "--", "make", ""}, {"-cliappid=", "-options="}},
        {{"action", "emu-3.0_clang", "--", "make", "-options=all", "-"}, {"-cliappid="}},
        {{"action", "nope", "--", ""}, {}},
        {{"query", "emu-3.0_clang", "m"}, {"make"}},
        {{"list", ""}, {"all", "root", "target", "tool"}},
        {{"list", "-"}, {"--json"}},
        {{"list", "--json", "t"}, {"target", "tool"}},
        {{"list", "tool", ""}, {}},
        {{"show", ""}, {"dev-2.0_gcc", "emu-3.0_clang", "root", "target", "tool"}},
        {{"show", "tool", "gcc1"}, {"gcc12-armel-app", "gcc12-i386-lib", "gcc13-armel-lib"}},
        {{"show", "--json", "root", ""}, {"dev-2.0", "emu-2.0", "emu-3.0"}},
        {{"show", "root", "emu-2.0", "-"}, {"--json"}},
        // create: a rootstrap that supports the toolchain's type, and back.
        {{"create", ""}, {"-root", "-tool"}},
        {{"create", "-tool", "clang-i386-app", "-root", ""}, {"emu-3.0"}},
        {{"create", "-root", "dev-2.0", "-tool", ""}, {"gcc12-armel-app", "gcc12-i386-lib", "gcc13-armel-lib"}},
        {{"create", "-root", "dev-2.0", "-"}, {"-tool"}},
        {{"remove", ""}, {"all", "dev-2.0_gcc", "emu-3.0_clang"}},
        {{"select", "e"}, {"emu-3.0_clang"}},
        {{"select", "emu-3.0_clang", ""}, {}},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const auto& w : c.words) what += "[" + w + "]";
        SCOPED_TRACE(what);
        EXPECT_EQ(c.expected, complete("vok", c.words));
    }
    EXPECT_EQ(Words{}, complete("other", {""}));
}

// Preset names come from the project vok_make would build from there.
TEST_F(Complete, PresetNamesOfTheProject) {
    const std::string debug = inst.add_project("app", vt::manifest_xml("org.example.app"));
    vt::write_file((std::filesystem::path(debug).parent_path() / "vok-presets.json").string(),
                   "{\"schema_version\": 1, \"presets\": {\"dev\": {\"platform_version\": \"2.0\", \"architecture\": "
                   "\"armel\", \"toolchain\": \"GCC-12\", \"project_type\": \"app\"}, \"rel\": {\"rootstrap_id\": "
                   "\"emu-2.0\", \"architecture\": \"armel\", \"toolchain\": \"GCC-12\", \"project_type\": \"app\"}}}");
    auto at = [&](const std::string& dir, const Words& words) {
        Words args{inst.bin("vok"), "__complete", "vok_make"};
        args.insert(args.end(), words.begin(), words.end());
        vt::RunResult r = vt::run_in(dir, args);
        EXPECT_EQ(0, r.status);
        return lines(r.out);
    };
    EXPECT_EQ((Words{"dev", "rel"}), at(debug, {"--preset", ""}));
    EXPECT_EQ((Words{"rel"}), at(debug, {"-c", "Debug", "--save-preset", "r"}));
    EXPECT_EQ(Words{}, at(inst.root(), {"--preset", ""}));
}

// A descriptor whose start-up prints a warning must not put it among the
// candidates, which the shells read line by line.
TEST_F(Complete, PrintsNothingButCandidates) {
    inst.add_descriptor("noisy", "toolchainDefinition",
                        "<toolchain id=\"noisy\" name=\"Two&#10;Lines\" architecture=\"armel\">"
                        "<action/></toolchain>");
    EXPECT_EQ((Words{"GCC-12", "GCC-13"}), complete("vok_make", {"-a", "armel", "-t", ""}));
}

#ifndef _WIN32  // bash, zsh and tmux are the POSIX shells' and terminal's

// The SDK installed by `cmake --install` into a fresh prefix, with one more
// armel GCC beside the sample SDK's; installed once for all the
// suite's tests, each of which has its own home folder.
class ShellCompletion : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tmp_ = new vt::TempDir;
        prefix_ = tmp_->sub("sdk/tools/vok");
        vt::RunResult r = vt::install_sample_sdk(tmp_->path(), prefix_);
        installed_ = r.status == 0;
        if (!installed_) std::fprintf(stderr, "%s", r.out.c_str());
        vt::write_file(prefix_ + "/plugins/gcc-13-armel.app.xml",
                       "<?xml version=\"1.0\"?>\n<extension point=\"toolchainDefinition\">"
                       "<toolchain id=\"gcc-13-armel.app\" name=\"GCC-13\" architecture=\"armel\" toolchainType=\"gnu\">"
                       "<property key=\"PROJECT_TYPE\" value=\"" + vt::artefact_type("app") + "\"/>"
                       "</toolchain></extension>\n");
    }
    static void TearDownTestSuite() { delete tmp_; }
    void SetUp() override {
        ASSERT_TRUE(installed_);
        home_ = home_dir_.path();
    }

    // Environment for a shell that finds the installation's commands on the
    // PATH and its completion scripts where bash-completion and zsh look.
    std::string environment() const {
        return "export HOME='" + home_ + "' PATH='" + prefix_ + "/bin':\"$PATH\" XDG_DATA_DIRS='" + prefix_ +
               "/share'\n";
    }

    static vt::TempDir* tmp_;
    static std::string prefix_;
    static bool installed_;
    vt::TempDir home_dir_;
    std::string home_;
};

vt::TempDir* ShellCompletion::tmp_ = nullptr;
std::string ShellCompletion::prefix_;
bool ShellCompletion::installed_ = false;

TEST_F(ShellCompletion, InstallPutsTheScriptsWhereTheShellsLook) {
    for (const char* f : {"share/bash-completion/completions/vok_make", "share/bash-completion/completions/vok",
                          "share/zsh/site-functions/_vok"})
        EXPECT_TRUE(vt::exists(prefix_ + "/" + f)) << f;
}

// bash-completion loads the script for the command on demand; the
// completion function then answers for the words in COMP_WORDS.
TEST_F(ShellCompletion, BashCompletesFromCompWords) {
    const std::string script = home_ + "/complete.bash";
    vt::write_file(script, environment() +
                               ". /usr/share/bash-completion/bash_completion\n"
                               "__load_completion vok_make || exit 3\n"
                               "complete -p vok_make\n"
                               // COMP_WORDS as bash splits the line; the last one is being typed.
                               "ask() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\";\n"
                               "  COMP_POINT=${#COMP_LINE}; COMPREPLY=(); _vok_complete\n"
                               "  printf '<%s>' \"${COMPREPLY[@]}\"; echo; }\n"
                               "ask vok_make -a armel -t G\n"
                               "ask vok_make -v 1.0 -n 'Zavri\\ D'\n"
                               "ask vok_make -v 1.0 -n '\"Zavri H'\n"
                               "ask \"" + prefix_ + "/bin/vok_make\" -c R\n"
                               "ask vok show root zavri-1.0-d\n");
    vt::RunResult r = vt::run_in(tmp_->path(), {"bash", "--norc", "--noprofile", script});
    ASSERT_EQ(0, r.status) << r.out;
    Words got = lines(r.out);
    ASSERT_EQ(6u, got.size()) << r.out;
    EXPECT_EQ("complete -F _vok_complete vok_make", got[0]);
    EXPECT_TRUE(got[1] == "<GCC-12><GCC-13>" || got[1] == "<GCC-13><GCC-12>") << got[1];
    EXPECT_EQ("<Zavri\\ Device>", got[2]);  // escaped for a word without quotes
    EXPECT_EQ("<Zavri Host>", got[3]);      // inside an open quote, readline closes it
    EXPECT_EQ("<Release>", got[4]);
    EXPECT_EQ("<zavri-1.0-device.core><zavri-1.0-device64.core>", got[5]);
}

// An interactive shell in a terminal: the test types, presses Tab and reads
// the screen until it shows what is expected (or a minute has passed).
class Terminal {
public:
    Terminal(const std::string& dir, const std::string& shell_command)
        : dir_(dir), socket_("vok-test-" + std::to_string(std::random_device{}())) {
        started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "160", "-y", "40", shell_command}) == 0;
    }
    ~Terminal() { tmux({"kill-server"}); }
    bool started() const { return started_; }

    void keys(const std::string& k, bool literal = true) {
        Words args{"send-keys"};
        if (literal) args.push_back("-l");
        args.push_back(k);
        tmux(args);
    }
    std::string screen() {
        return vt::run_in(dir_, {"tmux", "-L", socket_, "capture-pane", "-p"}).out;
    }
    // Waits until a line of the screen satisfies pred; returns that line or "".
    template <typename Pred>
    std::string wait_for(Pred pred) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& l : lines(screen()))
                if (pred(l)) return l;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }
    std::string wait_for_line(const std::string& text) {
        return wait_for([&](const std::string& l) { return trimmed(l) == text; });
    }
    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

private:
    int tmux(Words args) {
        args.insert(args.begin(), {"tmux", "-L", socket_});
        return vt::run_in(dir_, args).status;
    }
    std::string dir_, socket_;
    bool started_ = false;
};

// Types the request, waits for the shell to echo it, then asks for the
// candidates: one Tab inserts what they share; in bash the next Tab on the
// changed line only rings the bell and the one after it lists them (zsh
// lists at once, and goes on to its menu).
void expect_armel_toolchains(Terminal& t) {
    t.keys("vok_make -a armel -t G");
    ASSERT_NE("", t.wait_for_line("$ vok_make -a armel -t G"));
    t.keys("Tab", false);
    ASSERT_NE("", t.wait_for_line("$ vok_make -a armel -t GCC-1")) << t.screen();
    t.keys("Tab", false);
    t.keys("Tab", false);
    std::string listed = t.wait_for([](const std::string& l) { return l.find("GCC-12") != std::string::npos &&
                                                                      l.find("$") == std::string::npos; });
    std::istringstream words(listed);
    Words names;
    for (std::string w; words >> w;) names.push_back(w);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((Words{"GCC-12", "GCC-13"}), names) << t.screen();
}

TEST_F(ShellCompletion, InteractiveBashOffersExactlyTheArmelToolchains) {
    vt::write_file(home_ + "/.bashrc", environment() + "PS1='$ '\n. /usr/share/bash-completion/bash_completion\n");
    Terminal t(home_, "HOME='" + home_ + "' bash --noprofile --rcfile '" + home_ + "/.bashrc' -i");
    ASSERT_TRUE(t.started());
    ASSERT_NE("", t.wait_for_line("$")) << t.screen();
    expect_armel_toolchains(t);
}

TEST_F(ShellCompletion, InteractiveZshOffersExactlyTheArmelToolchains) {
    vt::write_file(home_ + "/.zshrc", environment() + "PS1='$ '\nfpath=('" + prefix_ +
                                          "/share/zsh/site-functions' $fpath)\n"
                                          "autoload -Uz compinit && compinit -u -D\n");
    Terminal t(home_, "HOME='" + home_ + "' ZDOTDIR='" + home_ + "' zsh -i");
    ASSERT_TRUE(t.started());
    ASSERT_NE("", t.wait_for_line("$")) << t.screen();
    expect_armel_toolchains(t);
}

#endif

}  // namespace
