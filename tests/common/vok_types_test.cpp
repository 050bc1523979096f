// String list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/vok_types.h"

namespace {

// Texts of a list; "<null>" for a null text.
std::vector<std::string> texts(string_list* l) {
    std::vector<std::string> out;
    // A null text gets a marker of its own, so that the tests can tell it from an empty string.
    for (; l; l = l->next) out.push_back(l->str ? l->str : "<null>");
    return out;
}

string_list* make(const std::vector<const char*>& items) {
    string_list* l = nullptr;
    // The first item creates the list and the rest are appended, so no items at all gives a null
    // list.
    for (const char* s : items) l = l ? append_string_to_list(l, s) : create_string_list(s);
    return l;
}

void release(string_list* l) {
    if (l) remove_string_list(l);
}

TEST(StringList, CreateAndAppendCopyTheText) {
    char text[] = "abc";
    string_list* l = create_string_list(text);
    // Changing the buffer after the list was made shows that the first node holds its own copy: it
    // stays "abc", while the next append stores "Xbc".
    text[0] = 'X';
    EXPECT_EQ(l->next, nullptr);
    string_list* head = append_string_to_list(l, text);
    // Appending returns the head it was given, so callers may keep using their old pointer.
    EXPECT_EQ(head, l);
    append_string_to_list(l, nullptr);
    append_string_to_list(l, "abc");
    EXPECT_EQ(texts(l), (std::vector<std::string>{"abc", "Xbc", "<null>", "abc"}));
    EXPECT_NE(l->next->str, text);
    remove_string_list(l);

    // A null text is stored as null, not as an empty string, and such a list can be removed like
    // any other.
    string_list* n = create_string_list(nullptr);
    EXPECT_EQ(n->str, nullptr);
    remove_string_list(n);
}

TEST(StringList, CloneIsDeep) {
    EXPECT_EQ(clone_string_list(nullptr), nullptr);
    // The repeated "a" and the null text show that a clone keeps duplicates and nulls in their
    // order.
    string_list* l = make({"a", "a", nullptr, "b"});
    string_list* c = clone_string_list(l);
    EXPECT_EQ(texts(c), texts(l));
    // Both lists are walked in step; neither a node nor a text may be shared, since each list is
    // released on its own below.
    for (string_list *x = l, *y = c; x; x = x->next, y = y->next) {
        EXPECT_NE(x, y);
        if (x->str) {
            EXPECT_NE(x->str, y->str);
        }
    }
    release(l);
    release(c);
}

TEST(StringList, MergeIsAnOrderedUnion) {
    // Only new items are checked for duplicates: {"a","a"} with {"b","a"} keeps both old entries
    // and adds just "b", while "c","c" adds one "c". Texts compare exactly, including case and
    // trailing spaces. Null equals null but differs from "".
    struct {
        std::vector<const char*> old_items, new_items;
        std::vector<std::string> want;
    } cases[] = {
        {{"a", "b"}, {"b", "c", "c"}, {"a", "b", "c"}},
        {{"a"}, {"a"}, {"a"}},
        {{"a"}, {}, {"a"}},
        {{"a", "a"}, {"b", "a"}, {"a", "a", "b"}},
        {{"A"}, {"a", "A "}, {"A", "a", "A "}},
        {{"a"}, {nullptr, "a", nullptr}, {"a", "<null>"}},
        {{nullptr}, {nullptr, ""}, {"<null>", ""}},
    };
    for (const auto& c : cases) {
        string_list* old_list = make(c.old_items);
        string_list* new_list = make(c.new_items);
        // The new list is recorded before the merge because the merge must leave it unchanged.
        std::vector<std::string> new_before = texts(new_list);
        EXPECT_EQ(append_string_list_to_list(old_list, new_list), old_list);
        EXPECT_EQ(texts(old_list), c.want);
        EXPECT_EQ(texts(new_list), new_before);
        // Both lists are released separately, so the merge has to copy the texts it adds instead
        // of taking over nodes.
        release(old_list);
        release(new_list);
    }
}

TEST(StringList, RemovingNullDoesNothing) { remove_string_list(nullptr); }

TEST(StringListDeathTest, NullListIsRefused) {
    string_list* l = create_string_list("a");
    // The pattern is the text of the failed condition on standard error, so renaming the parameter
    // old_list would break this test. Unlike removal, appending to a null list ends the process.
    EXPECT_DEATH(append_string_to_list(nullptr, "x"), "old_list != NULL");
    EXPECT_DEATH(append_string_list_to_list(nullptr, l), "old_list != NULL");
    remove_string_list(l);
}

}  // namespace
