// Reader of the project's own XML files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "registry/manifest.h"
#include "test_util.h"

namespace {

// The functions under test take non-const char pointers. The pointer belongs to s, so one made
// from a temporary such as tmp.sub("none.xml") is good until the end of the full expression and
// must not be stored.
char* w(const std::string& s) { return const_cast<char*>(s.c_str()); }

TEST(ProjectXml, SearchFindsTheFirstValueOfEachSiblingChain) {
    struct Case {
        const char* what;
        std::string xml;
        const char* attr;
        const char* prop;
        std::string found;
        // The result 1 also covers a search that finds nothing: found is then empty, and only an
        // overlong value changes the result.
        int result = 1;
    };
    const std::string v600(600, 'v');
    // In the third case the first a has an empty x, so its subtree is searched and gives "in". The
    // search then goes on to the next sibling, takes "2" and ends that chain before "3", hence
    // "in2".
    const Case cases[] = {
        {"attribute", "<m><a x=\"1\"/></m>", "a", "x", "1"},
        {"first sibling only", "<m><a x=\"1\"/><a x=\"2\"/></m>", "a", "x", "1"},
        {"an empty value searches below, then goes on",
         "<m><a x=\"\"><a x=\"in\"/></a><a x=\"2\"/><a x=\"3\"/></m>", "a", "x", "in2"},
        {"separate chains are joined", "<m><g><a x=\"1\"/></g><a x=\"2\"/></m>", "a", "x", "12"},
        {"the root counts", "<a x=\"r\"><a x=\"c\"/></a>", "a", "x", "r"},
        {"names compared with their case", "<m><A x=\"1\"/></m>", "a", "x", ""},
        {"text of the first child", "<m><Version>1.0<!--c--></Version></m>", "Version", nullptr, "1.0"},
        {"a comment first", "<m><Version><!--c-->1.0</Version></m>", "Version", nullptr, "c"},
        {"blanks kept", "<m><Version>  </Version></m>", "Version", nullptr, "  "},
        {"an element first gives nothing", "<m><Version><b>x</b></Version></m>", "Version", nullptr, ""},
        {"a value that just fits", "<m><a x=\"" + std::string(512, 'v') + "\"/></m>", "a", "x", std::string(512, 'v')},
        {"a longer value is refused, not cut", "<m><a x=\"" + v600 + "\"/></m>", "a", "x", "", XML_VALUE_TOO_LONG},
        {"joined values that do not fit too",
         "<m><g><a x=\"" + std::string(300, 'p') + "\"/></g><a x=\"" + std::string(300, 'q') + "\"/></m>", "a", "x",
         "", XML_VALUE_TOO_LONG},
    };
    vt::TempDir tmp;
    const std::string file = tmp.sub("m.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt::write_file(file, c.xml);
        // Room for the longest value, its terminator and eight guard bytes. A value of 512
        // characters fits, while 600, or 300 and 300 joined, is refused.
        char name[CLI_XML_VALUE_MAX + 1 + 8];
        memset(name, 0, sizeof name);
        memset(name + CLI_XML_VALUE_MAX + 1, '#', 8);  // must stay untouched
        EXPECT_EQ(get_attr_from_xml(w(file), const_cast<char*>(c.attr), const_cast<char*>(c.prop), name), c.result);
        EXPECT_EQ(std::string(name), c.found);
        EXPECT_EQ(std::string(name + CLI_XML_VALUE_MAX + 1, 8), "########");
    }
    // An unclosed document and an absent file both give 0 and leave the caller's buffer as it was.
    char name[CLI_XML_VALUE_MAX + 1] = "kept";
    vt::write_file(file, "<m><a x=\"1\">");
    EXPECT_EQ(get_attr_from_xml(w(file), w("a"), w("x"), name), 0);
    EXPECT_EQ(get_attr_from_xml(w(tmp.sub("none.xml")), w("a"), w("x"), name), 0);
    EXPECT_STREQ(name, "kept");
}

}  // namespace
