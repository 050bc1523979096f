// JSON writer: string literals for any bytes, and the layout of documents.
#include "common/json.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "json_check.h"

namespace {

// The text a literal stands for; fails the test when it is not one.
std::string decode(const std::string& lit) {
    // EXPECT checks don't stop the test, so a literal that fails to parse still returns whatever
    // text the value holds, and the caller's own comparison runs as well.
    std::string error;
    vt::Json v = vt::parse_json(lit, &error);
    EXPECT_EQ("", error) << lit;
    EXPECT_EQ(vt::Json::STRING, v.kind) << lit;
    return v.text;
}

// The size is passed along with the pointer, so a NUL byte inside the text is quoted like the rest
// instead of ending it.
std::string quote(const std::string& s) { return json_quote(s.data(), s.size()); }

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

std::string replacements(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kReplacement;
    return s;
}

TEST(JsonQuote, EscapesWhatJsonRequiresAndWritesOnlyAscii) {
    // Inputs holding a NUL need the std::string constructor with a length, since a plain literal
    // would stop at the NUL. Worked pair: F0 9F 98 80 is U+1F600; less 0x10000 that is 0xF600,
    // whose top ten bits 0x3D give d83d and low ten bits 0x200 give de00.
    struct Case {
        std::string in, literal;
    } cases[] = {
        {"", "\"\""},
        {"plain /path-1.0", "\"plain /path-1.0\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"a\tb\nc\rd\be\ff", "\"a\\tb\\nc\\rd\\be\\ff\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0in", 6), "\"nul\\u0000in\""},
        {"caf\xC3\xA9", "\"caf\\u00e9\""},
        {"\xE2\x82\xAC", "\"\\u20ac\""},
        {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},  // beyond the basic plane: a surrogate pair
        {"\xF4\x8F\xBF\xBF", "\"\\udbff\\udfff\""},  // U+10FFFF, the last code point
    };
    // Each case is checked twice: the exact spelling of the literal, then that decoding gives back
    // the input bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(c.literal, quote(c.in));
        EXPECT_EQ(c.in, decode(quote(c.in)));
    }
    // The one-argument form writes a null pointer as the bare word null, without quotes, so it
    // stays distinct from the empty string "".
    EXPECT_EQ("null", json_quote(nullptr));
}

// Each byte outside a well-formed UTF-8 sequence becomes U+FFFD on its own;
// the valid text around it is kept.
TEST(JsonQuote, ReplacesEveryByteOfMalformedUtf8) {
    // The count of replacements equals the count of bad bytes, not of bad sequences: E2 82 lacks
    // its third byte and gives two, F4 90 80 80 gives four. In the lone lead bytes case FF can't
    // continue C3, so both are replaced.
    struct Case {
        const char* what;
        std::string in;
        std::string decoded;
    } cases[] = {
        {"stray continuation byte", "a\x80z", "a" + kReplacement + "z"},
        {"lone lead bytes", "\xC3\xFF", replacements(2)},
        {"truncated at the end", "ok\xE2\x82", "ok" + replacements(2)},
        {"overlong slash", "\xC0\xAF", replacements(2)},
        {"overlong three-byte form", "\xE0\x80\xAF", replacements(3)},
        {"encoded surrogate", "\xED\xA0\x80", replacements(3)},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", replacements(4)},
        {"latin-1 text", "caf\xE9!", "caf" + kReplacement + "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.decoded, decode(quote(c.in)));
    }
}

// Random bytes always give a literal that decodes; valid UTF-8 comes back unchanged.
TEST(JsonQuote, AnyBytesGiveAValidLiteral) {
    // The fixed seed makes the same 2000 inputs on each run, so a failure can be repeated. Lengths
    // run from 0 to 11 bytes, which includes the empty string.
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 12, '\0');
        for (char& b : bytes) b = static_cast<char>(rng() % 256);
        std::string d = decode(quote(bytes));
        // No U+FFFD in the result means that no byte was replaced, so the input must come back
        // exactly. Random bytes may spell U+FFFD themselves; such a round is only checked for a
        // valid literal.
        if (d.find(kReplacement) == std::string::npos) {
            EXPECT_EQ(bytes, d);
        }
        // One bad round is enough to show the fault; going on could repeat the report up to 2000
        // times.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(JsonWriter, IndentsMembersAndSeparatesThem) {
    json_writer w;
    // A null key is for a value without a name: the document itself, or an element of an array as
    // further down.
    json_open_object(&w, nullptr);
    json_int(&w, "schema_version", 1);
    json_string(&w, "name", "a\"b");
    // A null text keeps its member and writes null, so a reader can tell it from a missing member.
    json_string(&w, "absent", nullptr);
    json_bool(&w, "yes", 1);
    // A container closed with nothing in it stays on one line as [] or {}; the line break and
    // indent come only with a first member.
    json_open_array(&w, "empty");
    json_close_array(&w);
    json_open_object(&w, "none");
    json_close_object(&w);
    string_list* l = create_string_list("x");
    append_string_to_list(l, "y");
    json_string_list(&w, "list", l);
    // The list is released before w.out is read, so the output must not depend on the list's
    // memory after json_string_list returns.
    remove_string_list(l);
    json_open_array(&w, "records");
    json_open_object(&w, nullptr);
    json_bool(&w, "no", 0);
    json_close_object(&w);
    json_close_array(&w);
    json_close_object(&w);
    EXPECT_EQ(
        "{\n"
        "  \"schema_version\": 1,\n"
        "  \"name\": \"a\\\"b\",\n"
        "  \"absent\": null,\n"
        "  \"yes\": true,\n"
        "  \"empty\": [],\n"
        "  \"none\": {},\n"
        "  \"list\": [\n"
        "    \"x\",\n"
        "    \"y\"\n"
        "  ],\n"
        "  \"records\": [\n"
        "    {\n"
        "      \"no\": false\n"
        "    }\n"
        "  ]\n"
        "}\n",
        w.out);
    // The layout is also read with vt::parse_json, so that it is shown to be valid JSON and not
    // merely equal to the expected text.
    std::string error;
    vt::Json doc = vt::parse_json(w.out, &error);
    EXPECT_EQ("", error);
    EXPECT_EQ("y", doc["list"][1].text);
}

TEST(JsonParse, ReadsWhatTheWriterWritesBack) {
    // The text mixes number forms, both booleans, null, an empty object and escapes that the
    // writer doesn't produce itself, such as \/ for a plain slash.
    const std::string text =
        "{\"a\": [1, -2.5e3, true, false, null], \"s\": \"q\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\", \"o\": {}}";
    json_value v;
    std::string why;
    // ASSERT is needed here and on the next line: the checks below dereference members that exist
    // only after a successful parse.
    ASSERT_EQ(json_parse(text, &v, &why), 0) << why;
    ASSERT_NE(json_member(v, "s"), nullptr);
    EXPECT_EQ(json_member(v, "s")->text, "q\"\\/\n\xc3\xa9\xf0\x9f\x98\x80");
    // A number keeps its source spelling: -2.5e3 stays as written and is not turned into -2500, so
    // nothing is lost when it is written back.
    EXPECT_EQ(json_member(v, "a")->items[1].text, "-2.5e3");
    json_writer w;
    json_value_write(&w, NULL, v);
    json_value again;
    ASSERT_EQ(json_parse(w.out, &again, &why), 0) << w.out;
    // Decoded values are compared, not the two documents, because the writer uses its own
    // indentation and escapes.
    EXPECT_EQ(json_member(again, "s")->text, json_member(v, "s")->text);
    EXPECT_EQ(json_member(again, "a")->items.size(), 5u);
}

TEST(JsonParse, RefusesMalformedInputWithItsLine) {
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "line 1: the document ends where a value should be"},
        {"{\"a\": 1,\n}", "line 2: an object member without its quoted name"},
        {"[1 2]", "line 1: an array without ',' or ']'"},
        {"{\"a\" 1}", "line 1: a member name without ':'"},
        {"\"abc", "line 1: a string without its closing quote"},
        {"\"a\tb\"", "line 1: a control character in a string"},
        {"\"\\x\"", "line 1: a bad escape in a string"},
        {"\"\\ud800\"", "line 1: a lone surrogate in a string"},
        {"01", "line 1: more after the document's value"},
        {"1.", "line 1: a number without digits after '.'"},
        {"-", "line 1: not a JSON value"},
        {"tru", "line 1: not a JSON value"},
        {"{} {}", "line 1: more after the document's value"},
        {std::string(200, '['), "line 1: nested too deeply"},
        {std::string("\"a\0b\"", 5), "line 1: a control character in a string"},
    };
    for (const auto& c : cases) {
        // The trace is cut to 20 characters because one input is 200 brackets long.
        SCOPED_TRACE(c.text.substr(0, 20));
        json_value v;
        std::string why;
        EXPECT_EQ(json_parse(c.text, &v, &why), -1);
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
