// File and path utilities.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/vok_util.h"
#include "platform/platform.h"
#include "test_install.h"

namespace {

// trim works inside the buffer it is given: it writes the new end there and returns a pointer past
// the leading blanks. The two ends follow different rules. In front only spaces and tabs go, so
// "\na" stays whole; at the end newlines go too, but a carriage return stops the cut, so "a\r\n"
// becomes "a\r".
TEST(Text, Trim) {
    struct {
        const char* in;
        const char* want;
        // Distance from the buffer's start to the returned pointer. " \t\n \n" expects 0 although
        // it begins with blanks: the end is cut first, which leaves nothing to skip.
        size_t skipped;
    } cases[] = {
        {"  a b \t\n", "a b", 2}, {"x \n", "x", 0},      {" \t\n \n", "", 0},
        {"a\r\n", "a\r", 0},      {"\na", "\na", 0},     {"\t a", "a", 2},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        // A writable copy, since trim changes its argument and a string literal must not be
        // written to.
        char buf[32];
        snprintf(buf, sizeof buf, "%s", c.in);
        char* r = trim(buf);
        EXPECT_STREQ(r, c.want) << c.in;
        EXPECT_EQ(static_cast<size_t>(r - buf), c.skipped) << c.in;
    }
}

// remove_extension cuts at the last dot wherever it stands, so "dir.old\file" becomes "dir" and
// ".profile" becomes empty. get_base_dir cuts at the last forward slash only and returns a text
// without one whole. The two conversions turn backslashes into slashes; get_unix_path also
// rewrites a leading drive, "C:\a\b" to "/C/a/b", keeping the letter's case. A drive is one letter
// at the very start, so "ab:/c" and "x/C:/a" stay as they are.
TEST(Paths, CutsAndConversions) {
    struct {
        const char* in;
        const char* no_ext;
        const char* base;
        const char* unix_form;
        const char* msys_form;
        // 1 needs a letter, a colon and a forward slash at the start: "C:" and "C:\a\b" both give
        // 0.
        int msys_compat;
    } cases[] = {
        {"a.tar.gz", "a.tar", "a.tar.gz", "a.tar.gz", "a.tar.gz", 0},
        {".profile", "", ".profile", ".profile", ".profile", 0},
        {"dir.old\\file", "dir", "dir.old\\file", "dir.old/file", "dir.old/file", 0},
        {"a/b/c", "a/b/c", "a/b", "a/b/c", "a/b/c", 0},
        {"a\\b", "a\\b", "a\\b", "a/b", "a/b", 0},
        {"C:\\a\\b", "C:\\a\\b", "C:\\a\\b", "/C/a/b", "C:/a/b", 0},
        {"c:/x", "c:/x", "c:", "/c/x", "c:/x", 1},
        {"C:/a", "C:/a", "C:", "/C/a", "C:/a", 1},
        {"/C/a", "/C/a", "/C", "/C/a", "/C/a", 0},
        {"ab:/c", "ab:/c", "ab:", "ab:/c", "ab:/c", 0},
        {"C:", "C:", "C:", "/C", "C:", 0},
        {"x/C:/a", "x/C:/a", "x/C:", "x/C:/a", "x/C:/a", 0},
        {"", "", "", "", "", 0},
    };
    for (const auto& c : cases) {
        // remove_extension and get_base_dir are given no size for out, so it has room for 1024
        // characters and the terminator.
        char in[64], out[1025];
        snprintf(in, sizeof in, "%s", c.in);
        remove_extension(in, out);
        EXPECT_STREQ(out, c.no_ext) << c.in;
        EXPECT_EQ(get_base_dir(in, out), 0);
        EXPECT_STREQ(out, c.base) << c.in;
        EXPECT_EQ(vt::take_text(get_unix_path(in)), c.unix_form) << c.in;
        EXPECT_EQ(vt::take_text(get_msys_compat_path(in)), c.msys_form) << c.in;
        EXPECT_EQ(is_msys_compat_path(in), c.msys_compat) << c.in;
        // All the calls above read the same buffer, so this one check shows that none of them
        // wrote to it.
        EXPECT_STREQ(in, c.in);
    }
}

TEST(Paths, OverlongInputsUseTheirFirst1024Characters) {
    // 3 + 1100 = 1103 characters. The input is cut to 1024 before it is converted, so 1021 of the
    // 'a's are left behind the three characters of the drive.
    std::string lng = "C:\\" + std::string(1100, 'a');
    std::string first = lng.substr(0, 1024);
    EXPECT_EQ(vt::take_text(get_msys_compat_path(&lng[0])), "C:/" + first.substr(3));
    EXPECT_EQ(vt::take_text(get_unix_path(lng.c_str())), "/C/" + first.substr(3));
    char out[1025];
    get_base_dir(&lng[0], out);
    // There is no forward slash to cut at, so the whole of the shortened text comes back and fills
    // out to its last byte.
    EXPECT_EQ(std::string(out), first);
}

TEST(Paths, FullPaths) {
    char rel_path[] = "gcc-9/bin/gcc";
#ifdef _WIN32  // full paths carry a drive letter there, or name a share
    char win_path[] = "C:\\t\\gcc";
    EXPECT_EQ(is_full_path(win_path), 1);
    char unc[] = "\\\\server\\share\\gcc";
    EXPECT_EQ(is_full_path(unc), 1);
#else
    char abs_path[] = "/opt/tool/bin/gcc";
    EXPECT_EQ(is_full_path(abs_path), 1);
    // Without drive letters in the system's paths, "C:\t" is just a relative name.
    char drive[] = "C:\\t";
    EXPECT_EQ(is_full_path(drive), 0);
#endif
    EXPECT_EQ(is_full_path(rel_path), 0);
}

// Messages show a path with one kind of separator, the OS's.
TEST(Paths, ShownWithOneSeparator) {
#ifdef _WIN32  // only there do two kinds of separator meet
    // Runs of separators shrink to one, except the two that open a share; a separator at the end
    // is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\/zavri-manifest.xml", "C:\\zavri-manifest.xml"},
        {"C:\\i\\tools/vok/vok.cfg", "C:\\i\\tools\\vok\\vok.cfg"},
        {"//server/share//a", "\\\\server\\share\\a"},
        {"\\\\server\\share\\a\\\\b\\", "\\\\server\\share\\a\\b\\"},
        {"a", "a"},
        {"", ""},
    };
#else
    // A backslash is an ordinary character in a POSIX file name, so replacing it would show a
    // different file.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b\\c", "/a/b\\c"}, {"a", "a"}, {"", ""},
    };
#endif
    for (const auto& c : cases) EXPECT_EQ(shown_path(c.first), c.second) << c.first;
}

// The paths need not exist: "." and ".." are resolved in the text alone. A ".." with nothing left
// to remove is dropped, so "C:\a\..\..\b" loses "a" to the first one and ends as "C:\b". For a
// share the root is server and share together, and neither can be climbed out of.
TEST(Paths, NormalisedAsTextWithinTheirRoot) {
#ifdef _WIN32  // drive letters and shares
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\..\\..\\b", "C:\\b"},
        {"c:/a/./b//", "c:\\a\\b"},
        {"\\\\server\\share\\a\\..\\..\\b", "\\\\server\\share\\b"},
        {"//server/share/x/", "\\\\server\\share\\x"},
        {"\\\\server\\share", "\\\\server\\share"},
    };
#else
    const std::pair<const char*, const char*> cases[] = {
        {"/a/../../b", "/b"}, {"/a/./b//", "/a/b"}, {"//a", "/a"},
    };
#endif
    // The second argument is the base for relative paths; these are all full, so it must not show
    // up in the result.
    for (const auto& c : cases) EXPECT_EQ(normalise_path_text(c.first, "ignored"), c.second) << c.first;
}

#ifdef _WIN32  // drive-relative paths exist only there
// "C:foo" is below drive C's current folder: never below the base given, and
// never taken for "C:\foo".
TEST(Paths, DriveRelativeIsBelowThatDrivesCurrentFolder) {
    vt::TempDir tmp;
    char saved[1025], here[1025];
    ASSERT_EQ(plat_getcwd(saved, sizeof saved), 0);
    ASSERT_EQ(plat_chdir(tmp.path().c_str()), 0);
    ASSERT_EQ(plat_getcwd(here, sizeof here), 0);
    // Taken from the folder really entered, as the temporary folder may be on a drive other than
    // C.
    const std::string drive = std::string(here, 2);
    ASSERT_EQ(drive[1], ':');
    for (const std::string& p : {drive + "foo", drive}) EXPECT_FALSE(plat_is_full_path(p.c_str())) << p;
    EXPECT_EQ(normalise_path_text((drive + "foo\\..\\bar").c_str(), "C:\\elsewhere"), std::string(here) + "\\bar");
    EXPECT_EQ(normalise_path_text(drive.c_str(), "C:\\elsewhere"), here);
    // With a separator after the colon the path is full, and neither the base nor the current
    // folder plays a part.
    EXPECT_EQ(normalise_path_text((drive + "\\x").c_str(), "C:\\elsewhere"), drive + "\\x");
    // The working folder belongs to the whole process, and Windows does not delete a folder that
    // is in use as one.
    plat_chdir(saved);
}
#endif

TEST(Files, FolderNamedWithTrailingSeparators) {
    vt::TempDir tmp;
    // The plain "/" is a case of its own where the OS's separator is a backslash.
    for (const std::string& tail : {std::string(PLAT_SEP_STR), std::string(PLAT_SEP_STR) + PLAT_SEP_STR, std::string("/")}) {
        std::string dir = tmp.path() + tail;
        EXPECT_EQ(does_file_exist(&dir[0]), 1) << dir;
        EXPECT_EQ(is_directory(&dir[0]), 1) << dir;
    }
    std::string file = tmp.sub("f");
    vt::write_file(file, "x");
    std::string file_as_folder = file + PLAT_SEP_STR;
    EXPECT_EQ(is_directory(&file_as_folder[0]), 0);
}

TEST(Files, ExistenceAndFolders) {
    vt::TempDir tmp;
    std::string file = tmp.sub("f.txt");
    vt::write_file(file, "x");
    std::string missing = tmp.sub("none");
    EXPECT_EQ(does_file_exist(&file[0]), 1);
    // does_file_exist answers 1 for folders too; a caller that needs to tell them apart must also
    // ask is_directory.
    EXPECT_EQ(does_file_exist(const_cast<char*>(tmp.path().c_str())), 1);
    EXPECT_EQ(does_file_exist(&missing[0]), 0);
    EXPECT_EQ(is_directory(&file[0]), 0);
    EXPECT_EQ(is_directory(const_cast<char*>(tmp.path().c_str())), 1);
    EXPECT_EQ(is_directory(&missing[0]), 0);
}

TEST(Files, MakeDirectoryCreatesEveryMissingLevel) {
    vt::TempDir tmp;
    std::string sep = std::string(1, PLAT_SEP);
    // The doubled separator and the one at the end name empty levels, which must be passed over.
    std::string deep = tmp.path() + sep + "a" + sep + sep + "b" + sep + "c" + sep;
    make_directory(&deep[0]);
    EXPECT_TRUE(vt::fs::is_directory(tmp.sub("a/b/c")));
    // A failure would end the process, so getting past this call already shows that existing
    // levels are accepted.
    make_directory(&deep[0]);  // all there: nothing to do
    EXPECT_TRUE(vt::fs::is_directory(tmp.sub("a/b/c")));

    char before[1025];
    ASSERT_TRUE(get_current_path());
    // Copied out before the working folder changes, so that the way back does not depend on the
    // returned pointer.
    snprintf(before, sizeof before, "%s", get_current_path());
    vt::fs::current_path(tmp.path());
    std::string rel = "r1" + sep + "r2";
    make_directory(&rel[0]);
    vt::fs::current_path(before);
    EXPECT_TRUE(vt::fs::is_directory(tmp.sub("r1/r2")));
}

using FilesDeathTest = testing::Test;

TEST(FilesDeathTest, MakeDirectoryThatFailsQuits) {
    vt::Installation inst(1);
    vt::TempDir tmp;
    vt::write_file(tmp.sub("file"), "x");
    std::string sep = std::string(1, PLAT_SEP);
    // A regular file stands where a parent folder is needed, so creation fails whatever rights the
    // user has.
    std::string blocked = tmp.sub("file") + sep + "sub";
    // EXPECT_EXIT runs the statement in a child process and matches stderr only, hence stdout is
    // sent there first.
    EXPECT_EXIT((vt::stdout_to_stderr(), make_directory(&blocked[0])), testing::ExitedWithCode(1),
                vt::exit_pattern("INTERNAL ERROR Cannot create directory: " + blocked));
    std::string huge = tmp.path() + sep + std::string(1100, 'd');
    EXPECT_EXIT((vt::stdout_to_stderr(), make_directory(&huge[0])), testing::ExitedWithCode(1),
                "INTERNAL ERROR Cannot create directory: ");
    // The path cut to 1024 characters: with a temporary path of 30, one separator and 993 'd's. An
    // overlong path must fail, not create this other folder.
    EXPECT_FALSE(vt::exists(tmp.path() + sep + std::string(1024 - tmp.path().size() - 1, 'd')));
}

#ifdef _WIN32  // shares exist only there
// A UNC path is made below its share, never as folders "server\share\..."
// in the working folder; no share answers under wine, so the first level
// fails and is named.
TEST(FilesDeathTest, MakeDirectoryBelowAShare) {
    vt::Installation inst(1);
    vt::TempDir tmp;
    char before[1025];
    snprintf(before, sizeof before, "%s", get_current_path());
    // A folder wrongly made relative to the working folder would land in tmp, where the last check
    // looks for it.
    vt::fs::current_path(tmp.path());
    std::string unc = "\\\\no-such-server\\share\\a\\b";
    // Eight backslashes here are four in the pattern and match two. The anchors allow no other
    // output beside the message.
    EXPECT_EXIT((vt::stdout_to_stderr(), make_directory(&unc[0])), testing::ExitedWithCode(1),
                "^INTERNAL ERROR Cannot create directory: \\\\\\\\no-such-server\\\\share\\\\a\n$");
    vt::fs::current_path(before);
    EXPECT_FALSE(vt::exists(tmp.sub("no-such-server")));
}
#endif

TEST(Files, RemoveFileAndDirectory) {
    vt::Installation inst(2);
    vt::TempDir tmp;
    std::string file = tmp.sub("a b.txt");
    std::string tree = tmp.sub("t r");
    vt::write_file(file, "x");
    vt::write_file(tree + "/s/f", "y");

    testing::internal::CaptureStdout();
    int rc = remove_file(&file[0]);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(vt::exists(file));
    char want[2100];
    snprintf(want, sizeof want, PLAT_REMOVE_FILE_FMT, file.c_str());
    // The echoed command is only a display of the deletion, built from the platform's own format;
    // the lines disappear at print level 1.
    EXPECT_EQ(out, "CMD : " + std::string(want) + "\nreturn : 0\n");

    inst.set_print_level(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(remove_directory(&tree[0]), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(vt::exists(tree));
}

TEST(Files, RemoveRefusesOnlyAPathHoldingADoubleQuote) {
    vt::Installation inst(2);
    vt::TempDir tmp;
    std::string keep = tmp.sub("keep");
    vt::write_file(keep, "x");
    // Put between quotes on a command line, this would read as two arguments, each naming the file
    // to keep. Both calls must refuse it before they print or delete anything.
    std::string quote = keep + "\" \"" + keep;
    testing::internal::CaptureStdout();
    EXPECT_EQ(remove_file(&quote[0]), -1);
    EXPECT_EQ(remove_directory(&quote[0]), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(vt::exists(keep));

    // No command line stands in between: a path too long for one, or one
    // ending in a backslash, is deleted like any other.
    std::vector<std::string> names{std::string(250 - tmp.path().size() - 1, 'n')};
    // Where the backslash is itself the separator, no file name can end in one.
    if (PLAT_SEP == '/') names.push_back("ends in \\");
    for (const std::string& name : names) {
        // The 'n' name brings the full path to 250 characters: a temporary path of 20 and a
        // separator leave 229 for it.
        std::string p = tmp.path() + PLAT_SEP_STR + name;
        vt::write_file(p, "x");
        testing::internal::CaptureStdout();
        EXPECT_EQ(remove_file(&p[0]), 0) << name;
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(vt::exists(p)) << name;
    }
}

TEST(Files, RemoveNeedsNoProgram) {
    vt::Installation inst(1);
    vt::TempDir tmp;
    std::string file = tmp.sub("f.txt");
    std::string tree = tmp.sub("t");
    vt::write_file(file, "x");
    vt::write_file(tree + "/s/f", "y");
    vt::ScopedEnv no_path("PATH", "");
    // Takes the reason for a failure, which then appears in the test's own message.
    std::string why;
    EXPECT_EQ(remove_file(&file[0], &why), 0) << why;
    EXPECT_EQ(remove_directory(&tree[0], &why), 0) << why;
    EXPECT_FALSE(vt::exists(file));
    EXPECT_FALSE(vt::exists(tree));
}

}  // namespace
