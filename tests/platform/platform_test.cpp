// The platform layer: command-line splitting, the runner, the pipe, files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#ifndef _WIN32  // file-size limits and permission bits
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#else  // the resources of the built programs
#include <windows.h>
#endif

#include "platform/cmdline_cases.h"
#include "platform/command_words.h"
#include "platform/platform.h"
#include "test_install.h"
#include "test_util.h"

namespace {

// Only puts quotes round the text and escapes nothing, so it suits a path in first place on a
// line, where a backslash before the closing quote stays a plain backslash. A text that holds a
// quote itself would be cut into other words.
std::string dq(const std::string& s) { return "\"" + s + "\""; }

std::vector<std::string> split(const char* line) {
    // The list starts with a word that must vanish: a splitter that adds to the caller's list
    // instead of replacing it then fails each comparison, even for a blank line, which wants no
    // words.
    std::vector<std::string> words{"stale"};
    plat_split_command_line(line, &words);
    return words;
}

TEST(CommandLine, SplitsArgumentsByRuntimeRules) {
    for (const auto& c : vt::cmdline_cases()) {
        // The cases hold arguments only, so a plain program name goes in front of each. Without it
        // the first argument would fall under the program's own quoting rule: \"a gives "a as an
        // argument, but would keep its backslash in first place.
        std::vector<std::string> want{"prog"};
        want.insert(want.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(split((std::string("prog ") + c.args).c_str()), want) << "line: " << c.args;
    }
}

TEST(CommandLine, ProgramNameKeepsBackslashes) {
    for (const auto& c : vt::program_name_cases())
        EXPECT_EQ(split(c.first), c.second) << "line: " << c.first;
}

TEST(Run, ProgramReceivesTheWordsOfEveryLine) {
    vt::TempDir tmp;
    std::string log = tmp.sub("args.log");
    // The started program inherits this variable and writes its words to the log, so the
    // comparison covers the whole way from plat_run to the argv of a real process, not just the
    // splitter.
    vt::ScopedEnv env("ARGREC_LOG", log.c_str());
    std::string prog = dq(vt::helper_path("argrec"));
    for (const auto& c : vt::cmdline_cases()) {
        // A log left from the line before could be taken for this one's, so each round starts
        // without it, and the check for exactly one run below ties what is read to this start.
        std::remove(log.c_str());
        ASSERT_EQ(plat_run((prog + " " + c.args).c_str()), 0) << c.args;
        auto runs = vt::read_argrec(log);
        ASSERT_EQ(runs.size(), 1u) << c.args;
        EXPECT_EQ(runs[0], c.words) << "line: " << c.args;
    }
}

TEST(Run, GivesTheExitStatus) {
    std::string prog = dq(vt::helper_path("argrec"));
    // 255 is the largest status a POSIX exit can give. It must come back as 255 and not as -1,
    // which plat_run keeps for a program that did not start.
    for (const char* status : {"0", "3", "1", "255"}) {
        vt::ScopedEnv env("ARGREC_STATUS", status);
        EXPECT_EQ(plat_run(prog.c_str()), std::atoi(status));
    }
}

#ifndef _WIN32  // signals end processes only on POSIX
TEST(Run, SignalGives128PlusItsNumber) {
    std::string prog = dq(vt::helper_path("argrec"));
    // The expected values are 137, 143 and 134. All lie above 128 and none is -1, so a caller can
    // tell a program ended by one of these signals from one that could not start.
    for (int sig : {9, 15, 6}) {
        std::string s = std::to_string(sig);
        vt::ScopedEnv env("ARGREC_SIGNAL", s.c_str());
        EXPECT_EQ(plat_run(prog.c_str()), 128 + sig) << "signal " << sig;
    }
}

TEST(Run, NoShellActsOnTheLine) {
    vt::TempDir tmp;
    std::string marker = tmp.sub("made");
    std::string log = tmp.sub("args.log");
    vt::ScopedEnv env("ARGREC_LOG", log.c_str());
    // Each piece would make the marker file if a shell read the line: the semicolon, both forms of
    // command substitution and the && list. With no shell they are ordinary characters, and only
    // blanks part the words.
    std::string line = dq(vt::helper_path("argrec")) + " a;touch " + marker + " $(touch " + marker +
                       ") `touch " + marker + "` && touch " + marker;
    EXPECT_EQ(plat_run(line.c_str()), 0);
    EXPECT_FALSE(vt::exists(marker));
    ASSERT_EQ(vt::read_argrec(log).size(), 1u);
    // The nine words are a;touch, the marker, $(touch, the marker with a bracket, `touch, the
    // marker with a backquote, &&, touch and the marker. The count holds as long as the temporary
    // path has no blank in it.
    EXPECT_EQ(vt::read_argrec(log)[0].size(), 9u);
}
#endif

TEST(Run, ProgramThatCannotStartGivesMinusOneAndSaysWhy) {
    vt::TempDir tmp;
    std::string missing = tmp.sub("no-such-program");
    // The second field is the name the message must open with. For the empty line that name is
    // empty too, so the message starts straight with the colon and the line still counts as a
    // failed start, not as nothing to do.
    struct {
        std::string line, named;
    } cases[] = {
        {dq(missing) + " a b", missing},
        {"vok-no-such-command-xyz", "vok-no-such-command-xyz"},
        {"", ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        int status = plat_run(c.line.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, -1) << c.line;
        // Exactly one line end means one message of one line: a second report of the same failure,
        // or a cause that brings its own line end, breaks this.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix. The text after the colon is left open because it differs between systems.
        EXPECT_EQ(err.rfind(c.named + ": ", 0), 0u) << err;
    }
}

#ifdef _WIN32
// A program that does not start is named with the real cause.
TEST(Run, AStartFailureNamesItsCause) {
    vt::TempDir tmp;
    vt::write_file(tmp.sub("text.exe"), "not a program");
    vt::write_file(tmp.sub("script.bat"), "@echo x");
    vt::fs::create_directories(tmp.sub("folder.exe"));
    // A bare name and a path fail differently: the name was looked for as a command, the path
    // names one place. A text file, a batch file and a folder all exist, so they must not be
    // reported as missing.
    const std::pair<std::string, const char*> cases[] = {
        {"vok-no-such-command-xyz", "command not found"},
        {tmp.sub("missing.exe"), "No such file or directory"},
        {tmp.sub("text.exe"), "not a program"},
        {tmp.sub("script.bat"), "not a program"},
        {tmp.sub("folder.exe"), "not a program"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat_run(dq(c.first).c_str()), -1) << c.first;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.first + ": " + c.second + "\n");
    }
}
#endif

void make_read_only(const std::string& path) {
    // Just the three write bits are taken away and reading stays possible. On Windows this sets
    // the read-only attribute, which makes a plain delete fail; on POSIX deleting depends on the
    // folder's permissions instead. The path is read as UTF-8, whatever the system's narrow
    // encoding is.
    vt::fs::permissions(vt::fs::u8path(path),
                        vt::fs::perms::owner_write | vt::fs::perms::group_write | vt::fs::perms::others_write,
                        vt::fs::perm_options::remove);
}

TEST(Remove, FilesAndTreesGoThroughTheOs) {
    vt::TempDir tmp;
    std::string file = tmp.sub("a file.txt");
    std::string tree = tmp.sub("a dir");
    vt::write_file(file, "x");
    make_read_only(file);
    // No folder has been made yet at this point: the test relies on vt::write_file to create the
    // missing ones on the way. The read-only file two levels down then checks that the tree
    // removal copes with such files inside, not only at the top.
    vt::write_file(tree + "/sub/inner.txt", "y");
    make_read_only(tree + "/sub/inner.txt");
    vt::fs::create_directories(tree + "/empty/deeper");
    std::string why = "stale";
    EXPECT_EQ(plat_remove_file(file.c_str(), &why), 0);
    EXPECT_FALSE(vt::exists(file));
    EXPECT_EQ(plat_remove_tree(tree.c_str(), &why), 0);
    EXPECT_FALSE(vt::exists(tree));
    // What is not there is gone already.
    EXPECT_EQ(plat_remove_file(file.c_str(), &why), 0);
    EXPECT_EQ(plat_remove_tree(tree.c_str(), &why), 0);
    // Here even the parent folder is missing, which counts as gone just the same. The null shows
    // that a caller may leave out the reason.
    EXPECT_EQ(plat_remove_file(tmp.sub("no dir/no file").c_str(), nullptr), 0);

    // A folder is no file, a file no folder: both stay and the reason is told.
    std::string dir = tmp.sub("dir");
    std::string plain = tmp.sub("plain");
    vt::write_file(dir + "/f", "z");
    vt::write_file(plain, "z");
    // Emptied before each refusal, so that the text found afterwards can only come from the call
    // just made.
    why.clear();
    EXPECT_EQ(plat_remove_file(dir.c_str(), &why), -1);
    EXPECT_NE(why, "");
    why.clear();
    EXPECT_EQ(plat_remove_tree(plain.c_str(), &why), -1);
    EXPECT_NE(why, "");
    EXPECT_TRUE(vt::exists(dir + "/f"));
    EXPECT_TRUE(vt::exists(plain));
    // An empty path is an error, unlike the path of a missing file, which gives 0. A caller whose
    // path came out empty by mistake thus hears of it.
    EXPECT_EQ(plat_remove_file("", nullptr), -1);
    EXPECT_EQ(plat_remove_tree("", nullptr), -1);
}

#ifndef _WIN32  // links need no privileges on POSIX
TEST(Remove, ALinkGoesAndWhatItNamesStays) {
    vt::TempDir tmp;
    std::string outside = tmp.sub("outside");
    vt::write_file(outside + "/keep.txt", "k");
    std::string tree = tmp.sub("tree");
    vt::fs::create_directories(tree);
    // One link lies inside the tree and one is itself the path to remove. Following either would
    // empty the outside folder, so its file is the witness for both.
    vt::fs::create_directory_symlink(outside, tree + "/link");
    vt::fs::create_directory_symlink(outside, tmp.sub("top-link"));
    EXPECT_EQ(plat_remove_tree(tree.c_str(), nullptr), 0);
    // The closing slash matters: POSIX resolves "top-link/" to the folder behind the link, so a
    // removal that used the path as given would work on the outside folder. The slash has to be
    // dropped before the link is looked at.
    EXPECT_EQ(plat_remove_tree((tmp.sub("top-link") + "/").c_str(), nullptr), 0);
    EXPECT_FALSE(vt::exists(tree));
    // This looks at the link itself. The folder it names still exists, so a check that follows
    // links could not say as much about the link.
    EXPECT_FALSE(vt::fs::is_symlink(tmp.sub("top-link")));
    EXPECT_TRUE(vt::exists(outside + "/keep.txt"));
}
#else
TEST(Remove, AFileHeldOpenStaysAndTheReasonIsTold) {
    vt::TempDir tmp;
    std::string file = tmp.sub("held.xml");
    vt::write_file(file, "x");
    // The C runtime opens files without delete sharing, as most programs do.
    FILE* held = std::fopen(file.c_str(), "rb");
    ASSERT_NE(held, nullptr);
    std::string why;
    // The checks while the file is open are EXPECT, not ASSERT: an ASSERT would leave the function
    // and skip the fclose, and the open handle would keep the temporary folder from being removed.
    EXPECT_EQ(plat_remove_file(file.c_str(), &why), -1);
    EXPECT_NE(why, "");
    EXPECT_TRUE(vt::exists(file));
    std::fclose(held);
    // The same call succeeds once the handle is closed, which shows that the refusal came from the
    // open file and not from the path.
    EXPECT_EQ(plat_remove_file(file.c_str(), &why), 0);
    EXPECT_FALSE(vt::exists(file));
}
#endif

TEST(Pipe, ReadsOutputLineByLine) {
    std::string line = dq(vt::helper_path("echolines")) + " one \"two words\" three";
    plat_pipe* p = plat_pipe_open(line.c_str());
    ASSERT_NE(p, nullptr);
    // Four characters and the end mark fit. "one" with its line end just fills the buffer, while
    // "two words" with its line end has ten characters and needs at least three reads. Joining the
    // pieces must give the output back with nothing lost at the seams.
    char buf[5];  // shorter than a line: a line comes in pieces
    std::string all;
    while (plat_pipe_read_line(p, buf, sizeof buf) == 0) all += buf;
    EXPECT_EQ(all, "one\ntwo words\nthree\n");
    EXPECT_EQ(plat_pipe_close(p), 0);
    // No command processor stands between: a missing program is no pipe.
    EXPECT_EQ(plat_pipe_open((vt::helper_path("echolines") + "-missing").c_str()), nullptr);
}

TEST(Files, StatMkdirListAndWorkingDirectory) {
    vt::TempDir tmp;
    std::string dir = tmp.sub("d");
    int is_dir = -1;
    EXPECT_EQ(plat_stat(dir.c_str(), &is_dir), -1);
    EXPECT_EQ(plat_mkdir(dir.c_str()), 0);
    EXPECT_EQ(plat_mkdir(dir.c_str()), -1);
    // Only the last folder of a path is made. With x missing this fails, as does the second call
    // for a folder that already exists, so success means that this very call made it.
    EXPECT_EQ(plat_mkdir(tmp.sub("x/y").c_str()), -1);
    EXPECT_EQ(plat_stat(dir.c_str(), &is_dir), 0);
    EXPECT_EQ(is_dir, 1);
    vt::write_file(tmp.sub("f"), "");
    EXPECT_EQ(plat_stat(tmp.sub("f").c_str(), &is_dir), 0);
    EXPECT_EQ(is_dir, 0);

    std::vector<std::string> names;
    ASSERT_EQ(plat_list_dir(tmp.path().c_str(), &names), 0);
    // The system gives directory entries in no fixed order. The comparison after the sort also
    // shows that "." and ".." are not among the names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"d", "f"}));
    EXPECT_EQ(plat_list_dir(tmp.sub("none").c_str(), &names), -1);

    char before[1025], inside[1025];
    // The working directory belongs to the whole process, so it is saved here and set back further
    // down. Later tests depend on that, and Windows does not remove a folder that is some
    // process's current one.
    ASSERT_EQ(plat_getcwd(before, sizeof before), 0);
    ASSERT_EQ(plat_chdir(dir.c_str()), 0);
    ASSERT_EQ(plat_getcwd(inside, sizeof inside), 0);
    // The system reports the working directory with links resolved, so this equality needs a
    // temporary path that has no link in it.
    EXPECT_EQ(std::string(inside), dir);
    // A path that does not fit gives an error rather than a shortened path, which could name
    // another folder.
    EXPECT_EQ(plat_getcwd(inside, 3), -1);
    ASSERT_EQ(plat_chdir(before), 0);
    EXPECT_EQ(plat_chdir(tmp.sub("none").c_str()), -1);
}

// The batch of status queries answers each name as a query of its own would,
// in its own place, whichever thread asked.
TEST(Files, ManyStatusQueriesAnswerAsOneQueryEach) {
    vt::TempDir tmp;
    std::vector<std::string> names;
    for (int i = 0; i < 1100; ++i) {
        names.push_back("f" + std::to_string(i));
        // Sizes run from 0 to 96 and then start again, so neighbours differ in size and an answer
        // put in the wrong slot shows up in the comparison.
        vt::write_file(tmp.sub(names.back()), std::string(static_cast<size_t>(i % 97), 'x'));
    }
    ASSERT_EQ(plat_mkdir(tmp.sub("folder").c_str()), 0);
    // The order of the two inserts fixes the places used below: "folder" goes to 700, then
    // "missing" to 1000, behind it, so 700 does not move. The other way round, "missing" would end
    // at 1001. The batch has 1102 names in all.
    names.insert(names.begin() + 700, "folder");
    names.insert(names.begin() + 1000, "missing");
    plat_dir* dir = NULL;
    ASSERT_EQ(plat_dir_open(tmp.path().c_str(), &dir), 0);
    std::vector<plat_file_status> all;
    plat_dir_files_status(dir, names, &all);
    ASSERT_EQ(all.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        int kind = -1;
        plat_file_id id{};
        int result = plat_dir_file_status(dir, names[i].c_str(), &kind, &id);
        ASSERT_EQ(all[i].result, result) << names[i];
        // For a name that failed only the result is compared; its kind and id are given no
        // meaning. The missing name sits amid good ones, so a failure that shifted the answers
        // behind it would be caught.
        if (result != 0) continue;
        EXPECT_EQ(all[i].kind, kind) << names[i];
        EXPECT_EQ(all[i].id.size, id.size) << names[i];
        EXPECT_EQ(all[i].id.mtime_ns, id.mtime_ns) << names[i];
        EXPECT_EQ(all[i].id.ctime_ns, id.ctime_ns) << names[i];
        EXPECT_EQ(all[i].id.inode, id.inode) << names[i];
        EXPECT_EQ(all[i].id.device, id.device) << names[i];
    }
    EXPECT_EQ(all[700].kind, PLAT_KIND_DIR);
    EXPECT_EQ(all[1000].result, -1);
    plat_dir_close(dir);
}

TEST(Files, NewFileIsCreatedExclusively) {
    vt::TempDir tmp;
    std::string f = tmp.sub("script");
    std::string why;
    EXPECT_EQ(plat_replace_file(f.c_str(), "echo hi\n", 8, PLAT_WRITE_NEW | PLAT_WRITE_TEXT, &why), 0);
    EXPECT_EQ(vt::read_file(f), "echo hi" + vt::text_eol);
    // -1 says that the name is already taken, and the content stays. The missing folder below
    // gives -2, so a caller can go on to another name in the first case and give up in the second.
    EXPECT_EQ(plat_replace_file(f.c_str(), "other", 5, PLAT_WRITE_NEW, &why), -1);
    EXPECT_EQ(vt::read_file(f), "echo hi" + vt::text_eol);
    EXPECT_EQ(plat_replace_file(tmp.sub("none/x").c_str(), "", 0, PLAT_WRITE_NEW, &why), -2);
    EXPECT_FALSE(why.empty());
}

// Names of the entries of a folder, sorted.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    // The iterator leaves out only "." and "..". A temporary file left beside the target would
    // therefore appear in the list even with a hidden name, and the comparisons that use this
    // would fail.
    for (const auto& e : vt::fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, ReplaceWritesTheWholeContentAndLeavesNothingElse) {
    vt::TempDir tmp;
    std::string f = tmp.sub("vok.cfg");
    std::string why;
    EXPECT_EQ(plat_replace_file(f.c_str(), "a\nb\n", 4, PLAT_WRITE_TEXT, &why), 0) << why;
    // The text flag turns each \n into the system's line end. The writes below go without the
    // flag, so their bytes must land exactly as given.
    EXPECT_EQ(vt::read_file(f), "a" + vt::text_eol + "b" + vt::text_eol);
    const std::string big(100000, 'x');
    EXPECT_EQ(plat_replace_file(f.c_str(), big.data(), big.size(), 0, &why), 0) << why;
    EXPECT_EQ(vt::read_file(f), big);
    // Going from 100000 bytes to none shows that nothing of a longer old content stays behind, and
    // that an empty content is a valid one.
    EXPECT_EQ(plat_replace_file(f.c_str(), "", 0, 0, &why), 0) << why;
    EXPECT_EQ(vt::read_file(f), "");
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"vok.cfg"});

    // A missing folder, and a folder in the file's place: refused with a
    // reason, and nothing changes.
    why.clear();
    EXPECT_EQ(plat_replace_file(tmp.sub("none/x").c_str(), "x", 1, 0, &why), -2);
    EXPECT_FALSE(why.empty());
    vt::fs::create_directory(tmp.sub("dir"));
    why.clear();
    EXPECT_EQ(plat_replace_file(tmp.sub("dir").c_str(), "x", 1, 0, &why), -2);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(vt::fs::is_directory(tmp.sub("dir")));
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"dir", "vok.cfg"}));
}

#ifndef _WIN32  // file-size limits, symbolic links and permission bits are POSIX's
TEST(Files, ReplaceThatCannotWriteKeepsTheOldContent) {
    vt::TempDir tmp;
    std::string f = tmp.sub("vok.cfg");
    const std::string old(6000, 'o');
    vt::write_file(f, old);
    const std::string bigger(9000, 'n');
    // Writes past the limit fail with EFBIG instead of ending the process.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored
    // the write fails with an error code instead, which is the case wanted here.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit goes down, so it can be raised again without privileges. The old 6000
    // bytes were written before this. Of the new 9000 at most 4096 fit, so the write breaks off
    // part way, when an update in place would already have spoiled the file.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    int replaced = plat_replace_file(f.c_str(), bigger.data(), bigger.size(), 0, &why);
    // Limit and handler hold for the whole process and are put back before any check, so that a
    // failing check, or the test's own output to a file, does not run under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(replaced, -2);
    EXPECT_EQ(why, strerror(EFBIG));
    EXPECT_EQ(vt::read_file(f), old);
    // The partly written new file must be cleared away as well, not just kept from taking the old
    // one's place.
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"vok.cfg"});
}

// A link at the name is replaced, never written through: the file it names
// may be anyone's. A link that leads nowhere is refused, and a new file is
// never made through one.
TEST(Files, ReplaceReplacesALinkAndNeverWritesThroughIt) {
    vt::TempDir tmp;
    std::string victim = tmp.sub("victim.txt");
    vt::write_file(victim, "old");
    std::string link = tmp.sub("vok.cfg");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    std::string why;
    EXPECT_EQ(plat_replace_file(link.c_str(), "new", 3, 0, &why), 0) << why;
    EXPECT_FALSE(vt::fs::is_symlink(link));
    EXPECT_EQ(vt::read_file(link), "new");
    EXPECT_EQ(vt::read_file(victim), "old");

    std::string fresh = tmp.sub("fresh.sh");
    ASSERT_EQ(symlink(victim.c_str(), fresh.c_str()), 0);
    // For a new file the link itself makes the name taken, whatever it points to, so the answer is
    // -1, as for an ordinary file that exists.
    EXPECT_EQ(plat_replace_file(fresh.c_str(), "x", 1, PLAT_WRITE_NEW, &why), -1);
    EXPECT_EQ(vt::read_file(victim), "old");

    std::string dangling = tmp.sub("dangling.cfg");
    ASSERT_EQ(symlink(tmp.sub("gone/x").c_str(), dangling.c_str()), 0);
    EXPECT_EQ(plat_replace_file(dangling.c_str(), "x", 1, 0, &why), -2);
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    // The dangling and the fresh link are still there under their names, and no temporary file
    // from the refused writes remains.
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"dangling.cfg", "fresh.sh", "victim.txt", "vok.cfg"}));
}

// The new file keeps the old one's permissions; an owner-only one loses
// group and other write whatever the umask.
TEST(Files, ReplaceKeepsPermissionsOrMakesThemOwnerOnly) {
    vt::TempDir tmp;
    std::string f = tmp.sub("vok.cfg");
    vt::write_file(f, "old");
    chmod(f.c_str(), 0640);
    ASSERT_EQ(plat_replace_file(f.c_str(), "new", 3, 0, NULL), 0);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    chmod(f.c_str(), 0666);
    // With a umask of 0 the system takes no bits away by itself. The loss of group and other
    // write, 0666 to 0644, and the 0755 of the folder can then only come from the calls
    // themselves.
    mode_t old_mask = umask(0);
    int made = plat_replace_file(f.c_str(), "new", 3, PLAT_WRITE_OWNER_ONLY, NULL);
    std::string dir = tmp.sub("tmp");
    int dir_made = plat_mkdir_private(dir.c_str());
    // The umask is the process's own, so it is set back before the ASSERT lines, which may leave
    // the function. That is why both results are kept first and checked afterwards.
    umask(old_mask);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(dir_made, 0);
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Which folders and files a user may trust to hold only what they or root
// put there, as the trusted read and plat_is_private_dir tell it.
TEST(Files, TrustedReadTakesOnlyFilesNoOtherUserCouldHaveChanged) {
    const bool root = geteuid() == 0;
    const uid_t other = 65534;  // an id of no one on a test machine
    // Each case builds one folder with at most one entry in it. The two owner flags hand the
    // folder or the file to another user, and want is the result expected from the trusted read.
    struct Case {
        const char* what;
        mode_t dir_mode;
        bool dir_other_owner;
        mode_t file_mode;  // 0: a FIFO; 1: a link to a good file; 2: none
        bool file_other_owner;
        int want;
    } cases[] = {
        {"ours, private", 0755, false, 0644, false, 0},
        {"ours in a sticky folder everyone writes", 01777, false, 0600, false, 0},
        {"a folder others can write", 0777, false, 0644, false, PLAT_READ_UNTRUSTED},
        {"a folder the group can write", 0775, false, 0644, false, PLAT_READ_UNTRUSTED},
        {"a file the group can write", 0755, false, 0664, false, PLAT_READ_UNTRUSTED},
        {"a file others can write", 0755, false, 0646, false, PLAT_READ_UNTRUSTED},
        {"a link", 0755, false, 1, false, PLAT_READ_NONE},
        {"a FIFO", 0755, false, 0, false, PLAT_READ_NONE},
        {"none", 0755, false, 2, false, PLAT_READ_NONE},
        {"another user's file", 0755, false, 0644, true, PLAT_READ_UNTRUSTED},
        {"another user's file in a sticky folder", 01777, false, 0644, true, PLAT_READ_UNTRUSTED},
        {"another user's sticky folder", 01777, true, 0644, false, PLAT_READ_UNTRUSTED},
        {"another user's private folder", 0755, true, 0644, false, PLAT_READ_UNTRUSTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.dir_other_owner || c.file_other_owner) && !root) continue;  // chown takes root
        vt::TempDir tmp;
        const std::string dir = tmp.sub("tmp"), file = dir + "/catalogue.cache";
        // Made with a narrow mode and given its real one only after the file is in place. mkdir
        // trims the mode by the umask, while chmod sets it exactly, so the cases with group or
        // other write really have those bits.
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        if (c.file_mode == 0) {
            // Opening a FIFO for reading normally waits for a writer, and none comes here. The
            // read must turn it down without such a wait, or the test would hang.
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        } else if (c.file_mode == 1) {
            // The file behind the link is the test's own and has acceptable content, so the
            // refusal can only be due to the link.
            vt::write_file(tmp.sub("good"), "content");
            ASSERT_EQ(symlink(tmp.sub("good").c_str(), file.c_str()), 0);
        } else if (c.file_mode != 2) {
            vt::write_file(file, "content");
            ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
            if (c.file_other_owner) {
                ASSERT_EQ(chown(file.c_str(), other, other), 0);
            }
        }
        ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
        if (c.dir_other_owner) {
            ASSERT_EQ(chown(dir.c_str(), other, other), 0);
        }
        std::string content, why;
        int asked = 0;
        plat_file_id id{};
        // The bound comes from a callback, not as a plain number, so that it is worked out only
        // when a trusted file has been found. The counter shows whether and how often it was
        // asked.
        int got = plat_read_trusted_file(file.c_str(), [&] { ++asked; return 1000ull; }, &content, &id, &why);
        EXPECT_EQ(got, c.want) << why;
        EXPECT_EQ(content, c.want == 0 ? "content" : "");
        EXPECT_EQ(asked, c.want == 0 ? 1 : 0) << "the bound is asked only of a trusted file";
        if (c.want == 0) {
            EXPECT_EQ(id.size, 7u);
        }
        // The folder check stands apart from the file's state: another user's file in a sticky
        // folder is refused by the read, yet the folder passes. The modes 0777 and 0775 fail, as
        // others or the group could swap files there.
        const bool dir_ok = !c.dir_other_owner && (c.dir_mode == 0755 || c.dir_mode == 01777);
        EXPECT_EQ(plat_is_private_dir(dir.c_str(), &why), dir_ok ? 1 : 0);
        if (c.want == PLAT_READ_UNTRUSTED) {
            EXPECT_FALSE(why.empty());
        }
    }
}

// A file larger than the bound is refused from its status, before a byte is
// read: a sparse file of 8 GiB costs nothing.
TEST(Files, TrustedReadRefusesAFileLargerThanTheBoundUnread) {
    vt::TempDir tmp;
    const std::string file = tmp.sub("catalogue.cache");
    vt::write_file(file, "");
    // Extending a file with truncate only sets its length. The size is 2 to the power 33, whose
    // lower 32 bits are all zero, so a size cut to 32 bits would look like an empty file and slip
    // under the bound.
    ASSERT_EQ(truncate(file.c_str(), 8LL << 30), 0);
    std::string content = "stale", why;
    EXPECT_EQ(plat_read_trusted_file(file.c_str(), [] { return 4096ull; }, &content, NULL, &why),
              PLAT_READ_TOO_LARGE);
    EXPECT_TRUE(content.empty());
    // Exactly the bound is still allowed: 4096 bytes against 4096. Only a larger file is refused.
    ASSERT_EQ(truncate(file.c_str(), 4096), 0);
    EXPECT_EQ(plat_read_trusted_file(file.c_str(), [] { return 4096ull; }, &content, NULL, &why), 0);
    EXPECT_EQ(content.size(), 4096u);
}
#endif

// Two holders of one lock file exclude each other, also in one process.
TEST(Files, LockExcludesOtherHoldersUntilReleased) {
    vt::TempDir tmp;
    const std::string path = tmp.sub("vok.cfg.lock");
    std::string why;
    plat_lock* first = plat_lock_file(path.c_str(), 1000, &why);
    ASSERT_NE(first, nullptr) << why;
    // The second request comes from the process that holds the lock. Record locks from fcntl
    // belong to the process and would let it through, so the lock has to be of a kind tied to the
    // open file.
    EXPECT_EQ(plat_lock_file(path.c_str(), 50, &why), nullptr);
    EXPECT_EQ(why, "timed out after 50 ms");
    plat_unlock_file(first);
    // A wait of 0 still makes one attempt, so a free lock is obtained at once. This also shows
    // that the release took effect.
    plat_lock* second = plat_lock_file(path.c_str(), 0, &why);
    EXPECT_NE(second, nullptr) << why;
    plat_unlock_file(second);
    // The lock file stays after the release. If it were deleted, one process could hold the old
    // file while another locked a new one of the same name, and both would think themselves alone.
    EXPECT_TRUE(vt::exists(path));
    EXPECT_EQ(plat_lock_file(tmp.sub("none/x.lock").c_str(), 0, &why), nullptr);
    EXPECT_EQ(why.rfind("cannot open the lock file (", 0), 0u) << why;
    // Whole seconds are written in seconds, while the 50 ms above stayed in milliseconds.
    EXPECT_EQ(plat_wait_text(10000), "10 s");
}

#ifndef _WIN32  // signals are POSIX's; a death test forks there, so the file is the parent's own
// A registered file goes however the process ends: exit, or a signal that
// then ends it as it would have.
TEST(FilesDeathTest, RegisteredFilesGoHoweverTheProcessEnds) {
    vt::TempDir tmp;
    const std::string f = tmp.sub("script");
    const std::string kept = tmp.sub("kept");
    auto make = [&] {
        vt::write_file(f, "x");
        vt::write_file(kept, "x");
    };
    // Both files are registered and one is then withdrawn, so the one that survives shows that
    // plat_keep_at_exit really undoes a registration.
    auto register_both = [&] {
        plat_remove_at_exit(f.c_str());
        plat_remove_at_exit(kept.c_str());
        plat_keep_at_exit(kept.c_str());
    };
    make();
    // The statement runs in a forked child, so the registrations and the exit happen there and the
    // parent's own list is untouched. The parent then looks at the files on disk.
    EXPECT_EXIT((register_both(), exit(1)), testing::ExitedWithCode(1), "");
    EXPECT_FALSE(vt::exists(f));
    EXPECT_TRUE(vt::exists(kept));
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        make();
        // The child must be seen as killed by the signal, not as having exited. The files have to
        // go first and the signal must then take its default effect, so that whoever waits for the
        // process learns the true cause.
        EXPECT_EXIT((register_both(), raise(sig)), testing::KilledBySignal(sig), "") << sig;
        EXPECT_FALSE(vt::exists(f)) << sig;
        EXPECT_TRUE(vt::exists(kept)) << sig;
    }
}
#endif

#ifdef _WIN32  // console control events are Windows'
// With no program of ours running, every console event ends the process as
// it would have (the handler does not take it), the registered files gone
// first: Ctrl+C at once, a closing console or a logoff within its few seconds.
TEST(Files, AConsoleEventOutsideAStepRemovesTheRegisteredFiles) {
    vt::TempDir tmp;
    const std::string f = tmp.sub("script.bat"), kept = tmp.sub("kept.bat");
    vt::write_file(kept, "x");
    for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        // The event before has removed this file, so it is written anew and registered again each
        // round. The kept file is written once before the loop and has to outlast every event.
        vt::write_file(f, "x");
        ASSERT_EQ(plat_remove_at_exit(f.c_str()), 0);
        ASSERT_EQ(plat_remove_at_exit(kept.c_str()), 0);
        plat_keep_at_exit(kept.c_str());
        // The handler is called directly, as a real event could reach other processes on the same
        // console. A 0 tells Windows that the event was not handled, so its default action, ending
        // the process, follows.
        EXPECT_EQ(plat_console_event(event), 0) << event;
        EXPECT_FALSE(vt::exists(f)) << event;
        EXPECT_TRUE(vt::exists(kept)) << event;
    }
}
#endif

TEST(Paths, ExecutableIsTheRealPathOfThisTest) {
    char exe[1025];
    ASSERT_EQ(plat_executable_path(exe, sizeof exe), 0);
    EXPECT_TRUE(plat_is_full_path(exe));
    // Only the start of the name is compared, which leaves room for the .exe of Windows.
    EXPECT_EQ(vt::fs::path(exe).filename().string().rfind("platform_test", 0), 0u) << exe;
    // Equal to its own canonical form means an absolute path with links and dots already resolved,
    // so folders beside the program can be derived from it.
    EXPECT_EQ(vt::fs::path(exe), vt::fs::canonical(exe));
    EXPECT_EQ(plat_executable_path(exe, 2), -1);
}

TEST(Paths, DeviceNamesInAnyCaseWithOrWithoutExtension) {
    // What counts is the part before the first dot, with blanks at its end dropped: "nul.tar.gz"
    // gives nul and "con .xml" gives con. The numbered ports go from 1 to 9.
    for (const char* n : {"con", "CON", "Nul", "prn", "aux", "com1", "COM9", "lpt1", "Lpt9", "con.xml", "nul.tar.gz",
                          "con .xml", "conin$", "CONOUT$.txt"})
        EXPECT_TRUE(plat_is_device_name(n)) << n;
    // Near misses: a number of 0 or 10, a longer or shorter stem, a leading blank, which is not
    // dropped, and ".con", whose part before the first dot is empty.
    for (const char* n : {"", "co", "cons", "console", "com0", "com10", "lpt", "xcon", "con_x", ".con", "nul-1.xml",
                          " con"})
        EXPECT_FALSE(plat_is_device_name(n)) << n;
    EXPECT_FALSE(plat_is_device_name(nullptr));
#ifdef _WIN32
    // The same name gives different answers by system: plat_is_device_name judges the text alone,
    // while this call says whether the name reaches a device here.
    EXPECT_TRUE(plat_names_device("con.xml"));
#else
    EXPECT_FALSE(plat_names_device("con.xml"));
#endif
}

#ifndef _WIN32  // POSIX rules for full paths, the data folder and MSYS
TEST(Paths, PosixRules) {
    EXPECT_TRUE(plat_is_full_path("/a"));
    for (const char* p : {"a/b", "C:\\a", "C:/a", ""}) EXPECT_FALSE(plat_is_full_path(p)) << p;
    EXPECT_FALSE(plat_is_bare_drive("C:"));
    EXPECT_EQ(PLAT_SEP, '/');
    // The second value is the length of the root. Two leading slashes still count as a root of one
    // character, and a drive letter is just part of a relative name.
    for (const auto& c : {std::make_pair("/a/b", 1), std::make_pair("//a", 1), std::make_pair("a/b", 0),
                          std::make_pair("C:\\a", 0), std::make_pair("", 0)})
        EXPECT_EQ(plat_root_length(c.first), (size_t)c.second) << c.first;

    char buf[64];
    // There is no such folder on POSIX, which is a success with an empty text and not an error.
    ASSERT_EQ(plat_msys_base_dir("/opt/sdk/tools/vok", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST(Paths, LocalAppDataFolder) {
    // A null stands for a variable that is not set. An empty value is treated like an unset one
    // and passes without a note, while a relative XDG_DATA_HOME is passed over and the note says
    // so, even when HOME then supplies the folder.
    struct {
        const char* xdg;
        const char* home;
        int rc;
        const char* want;
        const char* note;
    } cases[] = {
        {"/x/data", "/home/u", 0, "/x/data", ""},
        {"/x/data", nullptr, 0, "/x/data", ""},
        {"relative", "/home/u", 0, "/home/u/.local/share",
         "XDG_DATA_HOME (\"relative\") is not an absolute path and is ignored"},
        {"", "/home/u", 0, "/home/u/.local/share", ""},
        {nullptr, "/home/u", 0, "/home/u/.local/share", ""},
        {nullptr, "", -1, "", "the user's data folder comes from XDG_DATA_HOME or HOME, and neither is set"},
        {nullptr, nullptr, -1, "", "the user's data folder comes from XDG_DATA_HOME or HOME, and neither is set"},
        {"rel", nullptr, -1, "",
         "the user's data folder comes from XDG_DATA_HOME or HOME: XDG_DATA_HOME (\"rel\") is not an "
         "absolute path and is ignored, and HOME is not set"},
    };
    for (const auto& c : cases) {
        vt::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        vt::ScopedEnv home("HOME", c.home);
        char buf[1025] = "";
        // The note must be overwritten in every case. Where none is wanted it has to come back
        // empty, so a caller can print it whenever it holds something.
        std::string note = "stale";
        EXPECT_EQ(plat_local_appdata_dir(buf, sizeof buf, &note), c.rc) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(note, c.note) << (c.xdg ? c.xdg : "(unset)");
        if (c.rc == 0) {
            EXPECT_STREQ(buf, c.want);
        }
    }
    // The folder is valid here but has 21 characters, which do not fit in 8 bytes. The call must
    // fail rather than give a shortened path.
    vt::ScopedEnv xdg("XDG_DATA_HOME", "/a/rather/long/folder");
    char small[8];
    EXPECT_EQ(plat_local_appdata_dir(small, sizeof small), -1);
}
#else  // Windows rules: drive letters, backslashes, the MSYS tree beside the installation
TEST(Paths, WindowsRules) {
    for (const char* p : {"C:\\a", "c:/a", "\\\\server\\share\\a", "//server/share", "\\\\?\\C:\\a",
                          "\\\\.\\pipe\\x"})
        EXPECT_TRUE(plat_is_full_path(p)) << p;
    // "C:" and "C:a" are below drive C's current folder.
    for (const char* p : {"\\a", "/a", "a\\b", "C", "", "\\\\", "\\\\\\x", "C:", "C:a"})
        EXPECT_FALSE(plat_is_full_path(p)) << p;
    const std::pair<const char*, size_t> roots[] = {
        {"C:\\a\\b", 3},
        {"c:/a", 3},
        {"C:a", 2},
        {"C:", 2},
        {"\\a", 1},
        {"a\\b", 0},
        {"", 0},
        {"\\\\server\\share\\a\\b", 15},
        {"//server/share/a", 15},
        {"\\\\server\\share", 14},
        {"\\\\server\\", 9},
        {"\\\\server", 8},
        {"\\\\?\\C:\\a", 7},
        {"\\\\?\\UNC\\server\\share\\a", 21},
        {"\\\\.\\pipe\\x", 9},
    };
    for (const auto& c : roots) EXPECT_EQ(plat_root_length(c.first), c.second) << c.first;
    EXPECT_TRUE(plat_is_bare_drive("C:"));
    for (const char* p : {"C:\\", "C", ""}) EXPECT_FALSE(plat_is_bare_drive(p)) << p;
    EXPECT_EQ(PLAT_SEP, '\\');

    char buf[64];
    ASSERT_EQ(plat_msys_base_dir("C:\\sdk\\tools", buf, sizeof buf), 0);
    // The parts are only joined: the ".." and the forward slashes stay as they are, so the result
    // is to be used as a path, not compared as text with a resolved one.
    EXPECT_STREQ(buf, "C:\\sdk\\tools/../mingw/msys/1.0");
    char small[8];
    EXPECT_EQ(plat_msys_base_dir("C:\\sdk\\tools", small, sizeof small), -1);
}
#endif

#ifdef _WIN32
// Services, CI runners and remote sessions may lack the Shell Folders value:
// the known folder answers for it. The value is put back whatever happens.
TEST(Paths, LocalAppDataWithoutTheShellFoldersValueIsTheKnownFolder) {
    std::string known;
    ASSERT_EQ(plat_known_local_appdata(&known), 0);
    EXPECT_TRUE(plat_is_full_path(known.c_str())) << known;
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    // The destructor puts the value back on every way out, including the return inside a failing
    // ASSERT. If there was no value to begin with, had stays false and nothing is written; the key
    // is closed either way.
    struct Restore {
        HKEY key;
        std::wstring value;
        bool had = false;
        ~Restore() {
            if (had)
                RegSetValueExW(key, L"Local AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               (DWORD)((value.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    } restore{key, {}, false};
    DWORD bytes = 0;
    if (RegQueryValueExW(key, L"Local AppData", NULL, NULL, NULL, &bytes) == ERROR_SUCCESS && bytes > 0) {
        // The first query gave only the size in bytes. The buffer gets one character more and is
        // filled with zeros, so the wcslen below finds an end even if the stored text has none: 10
        // bytes give 5 + 1 characters.
        restore.value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, L"Local AppData", NULL, NULL, reinterpret_cast<BYTE*>(&restore.value[0]), &bytes) ==
            ERROR_SUCCESS) {
            restore.value.resize(wcslen(restore.value.c_str()));
            restore.had = true;
        }
    }
    // The result is not looked at, because the value may have been absent already, which is the
    // state wanted here.
    RegDeleteValueW(key, L"Local AppData");
    char buf[1025] = "";
    std::string note = "stale";
    EXPECT_EQ(plat_local_appdata_dir(buf, sizeof buf, &note), 0);
    EXPECT_EQ(std::string(buf), known);
    EXPECT_EQ(note, "");
}

// A path of at least length characters below dir: folders of 50 characters.
std::string long_path_below(const std::string& dir, size_t length) {
    std::string path = dir;
    // Each round adds a separator and 49 letters, so every folder name is short by itself and only
    // the whole grows too long. From 60 characters with a goal of 300 the path goes 110, 160, 210,
    // 260, 310. Each folder must exist before the next can be made in it.
    while (path.size() < length) {
        path += "\\" + std::string(50 - 1, 'd');
        EXPECT_EQ(0, plat_mkdir(path.c_str())) << path.size();
    }
    return path;
}

// Past the 260 characters of the path calls, files and folders are made,
// listed, read, replaced and removed as any other; a program there cannot be
// started (no Windows start takes such a path), and the failure says so.
TEST(Paths, LongPathsWorkAndAProgramBeyondTheLimitIsNamedTooLong) {
    vt::TempDir tmp;
    const std::string deep = long_path_below(tmp.path(), 300);
    const std::string file = deep + "\\descriptor.xml";
    ASSERT_EQ(0, plat_replace_file(file.c_str(), "<x/>", 4, 0, nullptr));
    int is_dir = 0;
    EXPECT_EQ(0, plat_stat(deep.c_str(), &is_dir));
    EXPECT_EQ(1, is_dir);
    plat_dir* dir = nullptr;
    ASSERT_EQ(0, plat_dir_open(deep.c_str(), &dir));
    std::vector<plat_dir_entry> entries;
    EXPECT_EQ(0, plat_dir_entries(dir, &entries));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("descriptor.xml", entries[0].name);
    std::string content;
    EXPECT_EQ(0, plat_dir_read_file(dir, "descriptor.xml", &content, nullptr));
    EXPECT_EQ("<x/>", content);
    plat_dir_close(dir);
    // "." and ".." and forward slashes, which the long form does not resolve itself.
    std::string odd = deep + "/./sub/../descriptor.xml";
    EXPECT_EQ(0, plat_read_regular_file(odd.c_str(), &content, nullptr));
    EXPECT_EQ("<x/>", content);

    std::string program = deep + "\\argrec.exe";
    // The copy holds the bytes of a real helper program, so the failed start below can only be due
    // to the length of its path.
    std::string data = vt::read_file(vt::helper_path("argrec"));
    ASSERT_EQ(0, plat_replace_file(program.c_str(), data.data(), data.size(), 0, nullptr));
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, plat_run(("\"" + program + "\" x").c_str()));
    EXPECT_EQ(program + ": path too long (Windows starts no program whose path reaches 260 characters)\n",
              testing::internal::GetCapturedStderr());

    std::string why;
    // This is the first of the long folders, its name 49 letters as built above. Removing from
    // there means walking down to entries far past the limit, and with the top gone nothing below
    // it can remain.
    EXPECT_EQ(0, plat_remove_tree(tmp.sub("d" + std::string(48, 'd')).c_str(), &why)) << why;
    EXPECT_FALSE(vt::exists(tmp.sub(std::string(49, 'd'))));
}

// Every program of the build carries the application manifest that makes
// Windows take long paths.
TEST(Paths, EveryProgramCarriesTheLongPathManifest) {
    const vt::fs::path build = vt::fs::path(VOK_BIN_DIR).parent_path();
    size_t programs = 0;
    for (auto it = vt::fs::recursive_directory_iterator(build); it != vt::fs::recursive_directory_iterator(); ++it) {
        // CMake keeps its own working files in these folders, among them small programs it builds
        // to try the compiler. They are not part of the build's output, so the walk does not go
        // into them.
        if (it->path().filename() == "CMakeFiles") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().extension() != ".exe") continue;
        SCOPED_TRACE(it->path().string());
        ++programs;
        // Loaded as data, the program's code does not run and the libraries it needs are not
        // loaded, so any program found can be examined this way.
        HMODULE image = LoadLibraryExW(it->path().wstring().c_str(), NULL,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(image, nullptr);
        HRSRC res = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(res, nullptr);
        const char* text = static_cast<const char*>(LockResource(LoadResource(image, res)));
        // The resource is a block of bytes with no end mark promised, so its length comes from
        // SizeofResource. The copy is made while the image is still loaded, as the pointer is no
        // longer valid after FreeLibrary.
        std::string manifest(text, SizeofResource(image, res));
        EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                                "true</longPathAware>"),
                  std::string::npos)
            << manifest;
        FreeLibrary(image);
    }
    // Without this count the test would pass when the walk finds nothing, for instance after the
    // build folder has moved.
    EXPECT_GE(programs, 10u);  // the commands, the helpers and the tests
}
#endif

}  // namespace
