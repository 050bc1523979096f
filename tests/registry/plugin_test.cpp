// The plugin registry and its document layer.
#include <libxml/parser.h>

#include <algorithm>
#include <set>

#include "catalogue/catalogue_load.h"
#include "catalogue_fixture.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>  // mkfifo
#endif

using vt::take;

namespace fs = std::filesystem;

namespace {

// Each test writes descriptors into plugin_dir, loads the folder and then compares ids. An id is
// the full path that plugin_file builds, not the bare file name, so expected lists are built with
// plugin_file too.
class Registry : public vt::CatalogueTest {
protected:
    // Ids of the descriptors registered under one extension point, in order.
    std::vector<std::string> ids_of(const char* point) {
        std::vector<std::string> ids;
        // The list belongs to the caller and is released here. The ids are copied into strings
        // first, so the result stays good after the release.
        plugin_list* list = get_plugin_list(point);
        for (plugin_list* p = list; p; p = p->next) ids.push_back(p->id);
        remove_plugin_list(list);
        return ids;
    }
    // Names of the folder in the registry's order (by name), kept when they are in want.
    std::vector<std::string> listed(const std::set<std::string>& want) {
        std::vector<std::string> names, out;
        plat_list_dir(plugin_dir.c_str(), &names);
        // std::string compares bytes as unsigned values, which is the order the registry loads in.
        // A wanted name that the folder does not hold drops out of the result.
        std::sort(names.begin(), names.end());
        for (const auto& n : names)
            if (want.count(n)) out.push_back(plugin_file(n));
        return out;
    }
};

// The suffix is matched with its case and subfolders are not entered, which leaves out b.XML and
// sub/j.xml. Only the first extension element in document order counts: h.xml is filed under p and
// not q, and g.xml is refused because its first one has no point, although a later one has.
TEST_F(Registry, TakesOnlyParsableXmlFilesWithAnExtensionPoint) {
    put("a.xml", "<extension point=\"p\"/>");
    put("b.XML", "<extension point=\"p\"/>");
    put("c.xml.bak", "<extension point=\"p\"/>");
    fs::create_directories(plugin_file("d.xml"));
    put(".xml", "<extension point=\"p\"/>");
    put("e.xml", "<extension point=\"p\"><unclosed></extension>");
    put("f.xml", "<plugin><meta/><extension point=\"q\"/></plugin>");
    put("g.xml", "<plugin><extension/><extension point=\"p\"/></plugin>");
    put("h.xml", "<extension point=\"p\"><extension point=\"q\"/></extension>");
    put("i.xml", "");
    put("sub/j.xml", "<extension point=\"p\"/>");
    initialize_plugins(plugin_dir.data());

    EXPECT_EQ(ids_of("p"), listed({"a.xml", ".xml", "h.xml"}));
    EXPECT_EQ(ids_of("q"), listed({"f.xml"}));
    // Extension points are compared with their case. A null point gives a null list, and releasing
    // a null list is allowed.
    EXPECT_EQ(ids_of("P"), std::vector<std::string>{});
    EXPECT_EQ(get_plugin_list(NULL), nullptr);
    remove_plugin_list(NULL);
}

// An absent folder is no error, unlike one that exists and cannot be listed: loading returns
// normally, and later lookups find nothing.
TEST_F(Registry, MissingFolderLeavesRegistryEmpty) {
    std::string missing = (vt::fs::path(inst.dir()) / "nowhere").make_preferred().string();
    initialize_plugins(missing.data());
    EXPECT_EQ(get_plugin_list("p"), nullptr);
    EXPECT_EQ(take(search_tag("a", "extension", NULL, NULL, "point")), std::nullopt);
}

TEST_F(Registry, LoadsInTheByteOrderOfFileNames) {
    // Made in reverse, so that the folder's own order is unlikely to be the one wanted.
    // No two differ in case alone, which would be one file on Windows.
    const std::vector<std::string> names = {"\xc3\xa9.xml", "b.xml", "a.xml", "_.xml", "C.xml", "A2.xml"};
    for (const auto& n : names) put(n, "<extension point=\"p\"/>");
    initialize_plugins(plugin_dir.data());
    // The bytes are 0x41 for A, 0x43 for C, 0x5f for the underscore, 0x61 and 0x62 for a and b,
    // and 0xc3 for the last name. Comparing them as signed characters would put that last one
    // first.
    std::vector<std::string> want;
    for (const char* n : {"A2.xml", "C.xml", "_.xml", "a.xml", "b.xml", "\xc3\xa9.xml"})
        want.push_back(plugin_file(n));
    EXPECT_EQ(ids_of("p"), want);
}

// What cannot be a descriptor is never opened: a FIFO would hang the read.
TEST_F(Registry, ReadsRegularFilesOnly) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and symbolic links are POSIX file kinds";
#else
    put("file.xml", "<extension point=\"p\"/>");
    ASSERT_EQ(mkfifo(plugin_file("fifo.xml").c_str(), 0600), 0);
    // A link is judged by what it leads to. The one to file.xml is loaded under its own name,
    // while those to a FIFO, to nothing and to a folder are left out.
    fs::create_symlink(plugin_file("file.xml"), plugin_file("link.xml"));
    fs::create_symlink(plugin_file("fifo.xml"), plugin_file("link-to-fifo.xml"));
    fs::create_symlink(plugin_file("gone"), plugin_file("dangling.xml"));
    fs::create_directories((fs::path(inst.root()) / "elsewhere").string());
    fs::create_directory_symlink((fs::path(inst.root()) / "elsewhere").string(), plugin_file("link-to-folder.xml"));
    initialize_plugins(plugin_dir.data());
    EXPECT_EQ(ids_of("p"), (std::vector<std::string>{plugin_file("file.xml"), plugin_file("link.xml")}));
    // The second loader has to apply the same rule to the same folder. The unload comes first so
    // that the records of the first load are not counted again.
    vt::unload_catalogues();
    initialize_catalogues(plugin_dir.data(), get_user_plugin_dir());
    EXPECT_EQ(ids_of("p"), (std::vector<std::string>{plugin_file("file.xml"), plugin_file("link.xml")}));
#endif
}

// On Windows a file named like a device opens the device (the console would
// wait for input): it is skipped and said so; elsewhere it is a file as any.
TEST_F(Registry, ADescriptorNamedLikeADeviceIsSkippedOnWindows) {
    put("a.xml", "<extension point=\"p\"/>");
    const std::string con = plugin_file("con.xml");
#ifdef _WIN32
    // Only the \\?\ form reaches a file of that name.
    std::wstring w = L"\\\\?\\";
    // The prefix turns off the usual path clean-up in Windows, so forward slashes have to be
    // changed to backslashes here.
    for (char c : con) w += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    // 22 is the length of the text in bytes without its terminator, and has to change along with
    // the text.
    ASSERT_TRUE(WriteFile(h, "<extension point=\"p\"/>", 22, &wrote, NULL));
    // The file was opened with share mode 0, so nothing else can open it until this handle is
    // closed. That must happen before the load.
    CloseHandle(h);
#else
    put("con.xml", "<extension point=\"p\"/>");
#endif
    inst.set_print_level(2);
    const std::string out = vt::printed([&] { initialize_plugins(plugin_dir.data()); });
#ifdef _WIN32
    EXPECT_EQ(ids_of("p"), std::vector<std::string>{plugin_file("a.xml")});
    EXPECT_NE(out.find("Skipped descriptor : " + con + " (a device name)\n"), std::string::npos) << out;
    // The removal needs the prefixed name as well, since the plain one means the device.
    DeleteFileW(w.c_str());
#else
    EXPECT_EQ(ids_of("p"), (std::vector<std::string>{plugin_file("a.xml"), con}));
    EXPECT_EQ(out.find("Skipped"), std::string::npos) << out;
#endif
}

TEST_F(Registry, AFolderThatCannotBeListedIsAnErrorNamingIt) {
    // A file in the folder's place: it exists and cannot be listed, whoever runs the test.
    fs::remove_all(plugin_dir);
    vt::write_file(plugin_dir, "not a folder");
    const std::string want = vt::exit_pattern("INTERNAL ERROR Cannot read the plugins folder " + plugin_dir);
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run. It
    // matches standard error only, hence the redirection. The extra parentheses keep the comma
    // from splitting the macro's arguments.
    EXPECT_EXIT((vt::stdout_to_stderr(), initialize_plugins(plugin_dir.data())), testing::ExitedWithCode(1), want);
    EXPECT_EXIT((vt::stdout_to_stderr(), initialize_catalogues(plugin_dir.data(), get_user_plugin_dir())), testing::ExitedWithCode(1),
                want);
}

// Start-up releases the documents; a tag reference reads the one it names.
TEST_F(Registry, SearchTagReadsAReleasedDocumentAgain) {
    put("t.xml", "<extension point=\"toolchainDefinition\"><toolchain id=\"t\"><tool name=\"cc\" "
                 "path=\"/bin/cc\"/></toolchain></extension>");
    initialize_catalogues(plugin_dir.data(), get_user_plugin_dir());
    plugin* p = get_plugin(plugin_file("t.xml").c_str());
    ASSERT_NE(p, nullptr);
    // After start-up the record stays in the registry with its id but without a parsed document.
    // The first search_tag fills doc in again, and the second finds it already there.
    EXPECT_EQ(p->doc, nullptr);
    EXPECT_EQ(take(search_tag("t", "tool", "name", "cc", "path")), std::optional<std::string>("/bin/cc"));
    EXPECT_NE(p->doc, nullptr);
    EXPECT_EQ(take(search_tag("t", "tool", "name", "cc", "path")), std::optional<std::string>("/bin/cc"));
}

// The folder's path plus a name longer than the path buffers holds is left
// out rather than opened under a cut name.
TEST_F(Registry, SkipsPathsBeyondTheBufferLimit) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file functions stop at 260 characters, below the limit checked here";
#endif
    // Each round adds a separator and 100 characters, so from a shorter start the path ends
    // between 900 and 1000. With short.xml it stays at 1010 or less, and with the 204-character
    // name it reaches at least 1105. Nesting is needed because file systems commonly limit a
    // single name to 255 bytes.
    std::string dir = inst.dir();
    while (dir.size() < 900) dir += PLAT_SEP_STR + std::string(100, 'd');
    fs::create_directories(dir);
    vt::write_file(dir + PLAT_SEP_STR + "short.xml", "<extension point=\"p\"/>");
    vt::write_file(dir + PLAT_SEP_STR + std::string(200, 'n') + ".xml", "<extension point=\"p\"/>");
    initialize_plugins(dir.data());
    EXPECT_EQ(ids_of("p"), std::vector<std::string>{dir + PLAT_SEP_STR + "short.xml"});
}

// The search takes a file name without folder or suffix, an element name, an optional attribute
// filter and the attribute to return. The first element that passes the filter decides, even when
// it lacks the wanted attribute.
TEST_F(Registry, SearchTagAnswersFromTheNamedDescriptor) {
    put("tc.xml",
        "<extension point=\"toolchainDefinition\">"
        "<toolchain id=\"t1\">"
        "  <group><tool name=\"gcc\" path=\"/nested\"/></group>"
        "  <tool name=\"gcc\" path=\"/usr/bin/gcc\" version=\"4.9\"/>"
        "  <tool name=\"ld\"/>"
        "  <tool name=\"ld\" path=\"/usr/bin/ld\"/>"
        "  <tool name=\"\" path=\"/empty\"/>"
        "</toolchain></extension>");
    initialize_plugins(plugin_dir.data());
    // With no filter the nested gcc tool answers, as it comes first in document order. With
    // version 4.9 the same search passes over it and gives /usr/bin/gcc. An empty filter value is
    // a real value that matches name="", whereas a null one beside a filter name gives nothing.
    struct Case {
        const char *id, *tag, *attr, *val, *find;
        std::optional<std::string> want;
    } cases[] = {
        {"tc", "toolchain", NULL, NULL, "id", "t1"},
        {"tc", "tool", NULL, NULL, "path", "/nested"},  // inside an earlier sibling's subtree
        {"tc", "tool", "version", "4.9", "path", "/usr/bin/gcc"},
        {"tc", "tool", "name", "ld", "path", std::nullopt},  // first match has no path: stop
        {"tc", "tool", "name", "", "path", "/empty"},
        {"tc", "tool", "name", "cc", "path", std::nullopt},
        {"tc", "tool", "name", NULL, "path", std::nullopt},  // filter without value
        {"tc", "tool", NULL, "gcc", "path", std::nullopt},   // value without filter
        {"tc", NULL, NULL, NULL, "path", std::nullopt},      // no element name
        {"tc", "toolchain", NULL, NULL, NULL, std::nullopt},
        {"TC", "toolchain", NULL, NULL, "id", std::nullopt},
        {"tc.xml", "toolchain", NULL, NULL, "id", std::nullopt},
        {"other", "toolchain", NULL, NULL, "id", std::nullopt},
        {NULL, "toolchain", NULL, NULL, "id", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(take(search_tag(c.id, c.tag, c.attr, c.val, c.find)), c.want)
            << (c.tag ? c.tag : "-") << " " << (c.attr ? c.attr : "-") << "="
            << (c.val ? c.val : "-");
}

TEST_F(Registry, ListCopiesShareTheRegistryRecords) {
    put("a.xml", "<extension point=\"p\"><x v=\"1\"/></extension>");
    initialize_plugins(plugin_dir.data());
    plugin_list* list = get_plugin_list("p");
    ASSERT_NE(list, nullptr);
    plugin* own = get_plugin(plugin_file("a.xml").c_str());
    ASSERT_NE(own, nullptr);
    // The list node is a separate object, but its doc and id are the very pointers of the
    // registry's record. Releasing the list must therefore leave both alone, which the search
    // after it checks.
    EXPECT_NE(list, own);
    EXPECT_EQ(list->doc, own->doc);
    EXPECT_EQ(list->id, own->id);
    remove_plugin_list(list);
    EXPECT_EQ(take(search_tag("a", "x", NULL, NULL, "v")), "1");
    // get_plugin wants the full id, whereas search_tag found the same descriptor as "a".
    EXPECT_EQ(get_plugin("a.xml"), nullptr);
}

TEST_F(Registry, RunTimeDescriptorsGoAtTheTail) {
    put("a.xml", "<extension point=\"p\"/>");
    put("late.txt", "<extension point=\"p\"/>");  // not loaded at start-up, added later
    put("bad.txt", "<extension/>");
    initialize_plugins(plugin_dir.data());
    // add_target does not look at the suffix, so late.txt is accepted. A file without an extension
    // point and a missing file add nothing, and neither stops the program.
    add_target(plugin_file("late.txt").c_str());
    add_target(plugin_file("bad.txt").c_str());
    add_target(plugin_file("missing.xml").c_str());
    plugin* made = create_plugin(plugin_file("a.xml").c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->extension_id, "p");
    // The record goes in although its id is already registered, so a.xml is listed twice, once at
    // each end.
    add_new_plugin(made);
    EXPECT_EQ(ids_of("p"), (std::vector<std::string>{plugin_file("a.xml"), plugin_file("late.txt"),
                                                     plugin_file("a.xml")}));
    // Lookups by id answer from the first record with it.
    EXPECT_NE(get_plugin(plugin_file("a.xml").c_str()), made);
}

// An extension point has to be present but may be empty: point="" makes a record, while a missing
// extension element, a missing file, a folder or a null path gives null.
TEST(PluginRecords, CreateRejectsWhatHasNoExtensionPoint) {
    vt::TempDir dir;
    vt::write_file(dir.sub("ok.xml"), "<extension point=\"\"/>");
    vt::write_file(dir.sub("none.xml"), "<plugin/>");
    EXPECT_EQ(create_plugin(dir.sub("none.xml").c_str()), nullptr);
    EXPECT_EQ(create_plugin(dir.sub("absent.xml").c_str()), nullptr);
    EXPECT_EQ(create_plugin(dir.path().c_str()), nullptr);
    EXPECT_EQ(create_plugin(NULL), nullptr);
    plugin* a = create_plugin(dir.sub("ok.xml").c_str());
    plugin* b = create_plugin(dir.sub("ok.xml").c_str());
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(a->extension_id, "");
    // Appending returns the head of the list, which is the new record itself when the list was
    // empty. Callers have to keep the returned pointer.
    EXPECT_EQ(append_plugin(NULL, a), a);
    EXPECT_EQ(append_plugin(a, b), a);
    EXPECT_EQ(a->next, b);
    remove_plugin(a);
}

// ---- document layer ----

class Document : public ::testing::Test {
protected:
    xmlDoc* doc = NULL;
    // With option 0 libxml2 keeps blank text and CDATA as nodes of their own, so the functions
    // under test have to step over text between elements. Text that does not parse leaves doc
    // null.
    void load(const char* text) { doc = xmlReadMemory(text, static_cast<int>(strlen(text)), "m.xml", NULL, 0); }
    void TearDown() override { free_doc(doc); }
    xmlNode* root() { return xmlDocGetRootElement(doc); }
    static std::string attr(plugin_tag* t, const char* a) {
        auto v = take(get_plugin_tag_attribute(t, a));
        return v ? *v : "<none>";
    }
};

TEST_F(Document, FirstTagWalksDepthFirstInDocumentOrder) {
    load("<r n=\"0\"><a n=\"1\"><b n=\"2\"/></a><b n=\"3\"><c n=\"4\"/></b><c n=\"5\"/></r>");
    // The record only borrows the fixture's document. It lives on the stack and must not be passed
    // to a function that releases records.
    plugin p = {NULL, NULL, NULL, doc};
    EXPECT_EQ(attr(get_plugin_tag(&p, "r"), "n"), "0");
    // The b inside a has n="2" and is reached before its parent's sibling with n="3". In the same
    // way the c with n="4" comes before the one with n="5".
    EXPECT_EQ(attr(get_plugin_tag(&p, "b"), "n"), "2");
    EXPECT_EQ(attr(get_plugin_tag(&p, "c"), "n"), "4");
    EXPECT_EQ(get_plugin_tag(&p, "d"), nullptr);
    EXPECT_EQ(get_plugin_tag(&p, NULL), nullptr);
    // From an inner element: its subtree, then its following siblings only.
    plugin_tag* b3 = xmlNextElementSibling(xmlFirstElementChild(root()));
    EXPECT_EQ(attr(search_plugin_first_tag(b3, "c"), "n"), "4");
    // The a element stands before the starting point, and the search does not go back or up.
    EXPECT_EQ(search_plugin_first_tag(b3, "a"), nullptr);
    plugin empty = {NULL, NULL, NULL, NULL};
    EXPECT_EQ(get_plugin_tag(&empty, "r"), nullptr);
}

TEST_F(Document, SubtagCopiesAreDirectChildrenThatOutliveTheDocument) {
    load("<r><p k=\"1\"><q/></p>text<x><p k=\"nested\"/></x><p k=\"2\" e=\"\"/><g/></r>");
    // The entries are copies that the caller releases. Freeing the document before they are read
    // shows that neither tag nor tag_name points into it.
    plugin_tag_list* list = get_plugin_subtag_list(root(), "p");
    EXPECT_EQ(get_plugin_subtag_list(root(), "q"), nullptr);  // grandchildren only
    EXPECT_EQ(get_plugin_subtag_list(root(), NULL), nullptr);
    free_doc(doc);
    // Without this TearDown would free the same document a second time.
    doc = NULL;
    std::vector<std::string> keys;
    for (plugin_tag_list* e = list; e; e = e->next) {
        EXPECT_STREQ(e->tag_name, "p");
        keys.push_back(attr(e->tag, "k"));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2"}));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    // The copies are deep: the first p still has its child q.
    EXPECT_STREQ(reinterpret_cast<const char*>(get_plugin_sub_tags(list->tag)->name), "q");
    EXPECT_EQ(attr(list->next->tag, "e"), "");
    EXPECT_EQ(attr(list->next->tag, "k2"), "<none>");
    remove_plugin_tag_list(list);
}

TEST_F(Document, SubtagWalkVisitsTheDirectChildrenInPlace) {
    load("<r><p k=\"1\"/>text<x><p k=\"nested\"/></x><g/><p k=\"2\"/><g/></r>");
    // The walk goes from one matching sibling to the next, passing over text, other elements and
    // the p nested in x. Nothing is allocated for it, so nothing is released, and its elements are
    // good only as long as the document.
    plugin_tag* first = first_plugin_subtag(root(), "p");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->doc, doc);  // the document's own element, not a copy
    EXPECT_EQ(attr(first, "k"), "1");
    plugin_tag* second = next_plugin_subtag(first, "p");
    EXPECT_EQ(attr(second, "k"), "2");
    EXPECT_EQ(next_plugin_subtag(second, "p"), nullptr);
    EXPECT_EQ(attr(first_plugin_subtag(root(), "g"), "k"), "<none>");
    EXPECT_EQ(first_plugin_subtag(root(), "q"), nullptr);
    EXPECT_EQ(first_plugin_subtag(root(), NULL), nullptr);
    EXPECT_EQ(first_plugin_subtag(NULL, "p"), nullptr);
    EXPECT_EQ(next_plugin_subtag(NULL, "p"), nullptr);
}

TEST_F(Document, TextContentAndFirstChild) {
    load("<r>  <!-- c --><s>one<i>two</i><![CDATA[&three]]></s><t/></r>");
    // The first child means the first element: the blanks and the comment before s are skipped.
    plugin_tag* s = get_plugin_sub_tags(root());
    ASSERT_NE(s, nullptr);
    // The text of all descendants is joined in document order, here "one", "two" and the CDATA
    // part, whose ampersand is taken literally. An element without content gives an empty string,
    // while a null element gives null.
    EXPECT_EQ(take(get_plugin_tag_value(s)), "onetwo&three");
    EXPECT_EQ(take(get_plugin_tag_value(xmlNextElementSibling(s))), "");
    EXPECT_EQ(get_plugin_sub_tags(xmlNextElementSibling(s)), nullptr);
    EXPECT_EQ(get_plugin_tag_value(NULL), nullptr);
    EXPECT_EQ(get_plugin_tag_attribute(NULL, "a"), nullptr);
}

TEST_F(Document, QueryTagStopsAtTheFirstMatch) {
    load("<r><n/><n f=\"second\"/><m a=\"v\"><n a=\"v\" f=\"inner\"/></m><n a=\"v\" f=\"outer\"/></r>");
    // The first n has no f, so the answer is nothing although the next one has it. With the filter
    // a="v" both of these are passed over, and the n inside m comes before the outer one.
    EXPECT_EQ(take(query_tag(doc, "n", NULL, NULL, "f")), std::nullopt);
    EXPECT_EQ(take(query_tag(doc, "n", "a", "v", "f")), "inner");
    EXPECT_EQ(take(query_tag(doc, "m", "a", "v", "a")), "v");
    EXPECT_EQ(take(query_tag(doc, "r", NULL, NULL, "f")), std::nullopt);
    EXPECT_EQ(take(query_tag(NULL, "n", NULL, NULL, "f")), std::nullopt);
}

TEST(Writer, SavedDocumentHoldsWhatWasWritten) {
    vt::TempDir dir;
    plugin_doc* doc = NULL;
    // The writer builds its output in doc, which outlives it: the two are released separately, the
    // writer first and the document after it has been saved.
    plugin_writer* w = create_writer(&doc);
    ASSERT_NE(w, nullptr);
    EXPECT_GE(start_write_doc(w), 0);
    EXPECT_GE(start_write_elm(w, "extension"), 0);
    EXPECT_GE(write_attr(w, "point", "a&b<\"c\""), 0);
    EXPECT_GE(start_write_elm(w, "target"), 0);
    EXPECT_GE(write_attr(w, "empty", ""), 0);
    EXPECT_GE(end_write_elm(w), 0);
    // target is already closed, so this text becomes its sibling inside extension.
    EXPECT_GE(write_string(w, "x<y"), 0);
    EXPECT_GE(start_write_elm(w, "open"), 0);
    EXPECT_GE(end_write_doc(w), 0);  // closes what is still open
    free_writer(w);
    std::string path = dir.sub("out.xml");
    EXPECT_GT(save_doc_file(doc, path.c_str()), 0);
    free_doc(doc);
    // The file is compared byte for byte. Markup characters are escaped, elements without content
    // are written in the short form, and no indentation is added, as it would change the text
    // around x<y.
    EXPECT_EQ(vt::read_file(path),
              "<?xml version=\"1.0\"?>\n"
              "<extension point=\"a&amp;b&lt;&quot;c&quot;\"><target empty=\"\"/>x&lt;y<open/>"
              "</extension>\n");
    EXPECT_LT(save_doc_file(NULL, path.c_str()), 0);
    plugin_doc* doc2 = NULL;
    plugin_writer* w2 = create_writer(&doc2);
    start_write_doc(w2);
    start_write_elm(w2, "r");
    end_write_doc(w2);
    free_writer(w2);
    // Saving does not create missing folders. It reports the failure with a negative result, as it
    // does for a null document, and the caller still has to free the document.
    EXPECT_LT(save_doc_file(doc2, dir.sub("no/such/folder/x.xml").c_str()), 0);
    free_doc(doc2);
}

}  // namespace
