// A strict JSON reader for the tests, written apart from the writer it
// checks: parse() accepts only a well-formed document (RFC 8259) and gives a
// tree to look values up in; strings come back as UTF-8.
#ifndef VOK_TEST_JSON_CHECK_H
#define VOK_TEST_JSON_CHECK_H

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vt {

// One node of the parsed tree. kind says which of the other fields counts; the rest keep their
// defaults. Lookups add nothing and do not fail: a wrong name, index or kind gives the shared null
// node, so a chain such as j["a"][2]["b"] can be followed without checking each step.
struct Json {
    enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;                          // ARRAY
    std::vector<std::pair<std::string, Json>> members;  // OBJECT, in document order

    // The member of that name (a null value when there is none).
    const Json& operator[](const std::string& key) const {
        // The first match wins when a name occurs twice, though keys() lists both.
        for (const auto& m : members)
            if (m.first == key) return m.second;
        return none();
    }
    const Json& operator[](size_t i) const { return i < items.size() ? items[i] : none(); }
    // Tells a member that is absent from one whose value is null, which operator[] shows alike.
    bool has(const std::string& key) const {
        for (const auto& m : members)
            if (m.first == key) return true;
        return false;
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> k;
        for (const auto& m : members) k.push_back(m.first);
        return k;
    }
    // The static node outlives every tree, so operator[] can return a reference to it.
    static const Json& none() {
        static const Json n;
        return n;
    }
};

// Recursive descent over one text: value() picks a reader by the first character, and arrays and
// objects call value() again for their parts. Each reader starts with pos_ on its first character
// and leaves it just past its last; false passes straight up to document(). A parser serves for
// one document() call, as position and error are not reset.
class JsonParser {
public:
    explicit JsonParser(const std::string& s) : s_(s) {}

    // The document, or ok() false with the offset of the first fault in error().
    Json document() {
        Json v;
        ws();
        if (!value(&v)) return Json();
        ws();
        // The tree is still returned in this case, so ok() decides whether the text was accepted,
        // not the value.
        if (pos_ != s_.size()) fail("text after the document");
        return v;
    }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    // Returns false so that a reader can record the fault and give up in one statement. The first
    // message is kept: {"a" 1} gives "expected : at offset 5".
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why + " at offset " + std::to_string(pos_);
        return false;
    }
    void ws() {
        // Just the four characters JSON allows; isspace would also let form feeds and vertical
        // tabs through.
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool literal(const char* word) {
        size_t n = std::char_traits<char>::length(word);
        // compare stops at the end of the text, so a cut-off "tru" is simply unequal. In "truex"
        // the literal passes and the caller refuses the x.
        if (s_.compare(pos_, n, word) != 0) return fail("bad literal");
        pos_ += n;
        return true;
    }
    bool value(Json* v) {
        // Bounds the recursion, and so the stack. Scalars count as well: 63 arrays around a number
        // pass, 64 do not.
        if (++depth_ > 64) return fail("nesting too deep");
        bool good = value_inner(v);
        --depth_;
        return good;
    }
    bool value_inner(Json* v) {
        if (pos_ >= s_.size()) return fail("end of text");
        char c = s_[pos_];
        if (c == '{') return object(v);
        if (c == '[') return array(v);
        if (c == '"') {
            v->kind = Json::STRING;
            return string(&v->text);
        }
        if (c == 't') { v->kind = Json::BOOL; v->boolean = true; return literal("true"); }
        if (c == 'f') { v->kind = Json::BOOL; return literal("false"); }
        // Sets nothing in v: a fresh Json is already null, just as boolean is already false for
        // "false".
        if (c == 'n') return literal("null");
        return number(v);
    }
    bool number(Json* v) {
        size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        if (pos_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[pos_]))) return fail("bad value");
        // A leading zero ends the integer part, so "012" is read as 0 and the caller then refuses
        // the "12".
        if (s_[pos_] == '0') ++pos_;
        else while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (pos_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[pos_]))) return fail("bad fraction");
            while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
        v->kind = Json::NUMBER;
        // The grammar was checked above, so strtod sees just the accepted characters and none of
        // the other forms it knows, such as hexadecimal.
        v->number = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }
    bool hex4(unsigned long* out) {
        // Checked before the loop, which then reads four characters without a test of its own.
        if (pos_ + 4 > s_.size()) return fail("short \\u escape");
        *out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            int d = isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return fail("bad \\u escape");
            *out = *out * 16 + d;
        }
        return true;
    }
    // Appends cp in one to four bytes, by size: 0xE9 gives C3 A9. string() has refused lone
    // surrogates and joined pairs by now, so none arrives here.
    static void put_utf8(std::string* out, unsigned long cp) {
        if (cp < 0x80) {
            *out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out += static_cast<char>(0xC0 | (cp >> 6));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += static_cast<char>(0xE0 | (cp >> 12));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (cp >> 18));
            *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // A string literal; raw bytes must be printable ASCII or well-formed
    // UTF-8 would do, but the writer promises ASCII, so nothing else passes.
    bool string(std::string* out) {
        // The callers have seen the quote at pos_. Characters are appended to *out, which has to
        // start empty.
        ++pos_;  // opening quote
        while (true) {
            if (pos_ >= s_.size()) return fail("unterminated string");
            unsigned char c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20 || c >= 0x7F) return fail("raw byte " + std::to_string(c) + " in a string");
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size()) return fail("unterminated escape");
            char e = s_[pos_++];
            // The two strings run in parallel: n is at index 5 in the first, and index 5 of the
            // second is the line feed.
            const std::string simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string::npos) {
                *out += meaning[simple.find(e)];
                continue;
            }
            if (e != 'u') return fail("bad escape");
            unsigned long cp = 0;
            if (!hex4(&cp)) return false;
            // A low half is valid just after a high one, where the branch below consumes it; met
            // here it has no partner.
            if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone low surrogate");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                unsigned long lo = 0;
                if (s_.compare(pos_, 2, "\\u") != 0) return fail("lone high surrogate");
                pos_ += 2;
                if (!hex4(&lo)) return false;
                if (lo < 0xDC00 || lo > 0xDFFF) return fail("bad low surrogate");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            }
            put_utf8(out, cp);
        }
    }
    bool array(Json* v) {
        v->kind = Json::ARRAY;
        ++pos_;
        ws();
        // The empty array is settled before the loop, where a value is required after each comma;
        // so "[1,]" fails with "bad value at offset 3".
        if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
        while (true) {
            // New for each round, because value() leaves fields it does not need at their
            // defaults.
            Json item;
            ws();
            if (!value(&item)) return false;
            v->items.push_back(item);
            ws();
            if (pos_ < s_.size() && s_[pos_] == ',') { ++pos_; continue; }
            if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
            return fail("expected , or ]");
        }
    }
    bool object(Json* v) {
        v->kind = Json::OBJECT;
        ++pos_;
        ws();
        if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
        while (true) {
            ws();
            // Also catches a comma before the closing brace, as in {"a":1,}.
            if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a member name");
            std::string key;
            if (!string(&key)) return false;
            ws();
            if (pos_ >= s_.size() || s_[pos_] != ':') return fail("expected :");
            ++pos_;
            ws();
            Json item;
            if (!value(&item)) return false;
            // Repeated names are kept as separate members, not merged or refused.
            v->members.emplace_back(key, item);
            ws();
            if (pos_ < s_.size() && s_[pos_] == ',') { ++pos_; continue; }
            if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
            return fail("expected , or }");
        }
    }

    // A reference, not a copy: the text must outlive the parser.
    const std::string& s_;
    size_t pos_ = 0;
    int depth_ = 0;
    std::string error_;
};

// Parses text; *error (when given) is empty on success.
inline Json parse_json(const std::string& text, std::string* error = nullptr) {
    JsonParser p(text);
    Json v = p.document();
    // Without error, a caller cannot tell malformed text from a document that is just null.
    if (error) *error = p.error();
    return v;
}

}  // namespace vt

#endif
