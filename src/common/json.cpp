// JSON writer: string escaping for any bytes, and indented documents.
#include "common/json.h"

#include <stdio.h>
#include <string.h>

namespace {

// Length of the well-formed UTF-8 sequence at p (at most n bytes), and its
// code point; 0 when the first byte starts none.
size_t utf8_sequence(const unsigned char* p, size_t n, unsigned long* cp) {
    unsigned char b = p[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;  // no overlong forms
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Checking the length first keeps p[1] inside the n bytes. The loop below covers the third and
    // fourth bytes, whose range is fixed.
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    // The lead byte keeps 5, 4 or 3 payload bits for lengths 2, 3 and 4, and each later byte adds
    // six. For E2 82 AC: 0x2, then 0x82, then 0x20AC.
    unsigned long v = b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) v = (v << 6) | (p[i] & 0x3F);
    *cp = v;
    return len;
}

// unit must fit in 16 bits: six characters and the terminator then fit in buf. Larger code points
// are split by json_quote first.
void append_u(std::string* out, unsigned long unit) {
    char buf[8];
    snprintf(buf, sizeof buf, "\\u%04lx", unit);
    *out += buf;
}

// The separator, line end and indentation before a new value, and its key.
void begin_value(json_writer* w, const char* key) {
    // With nothing open this is the top value, which gets no separator or indentation.
    if (!w->members.empty()) {
        // The post-increment counts this value and tests the old count, so the first value in a
        // container gets no comma.
        if (w->members.back()++ > 0) w->out += ',';
        w->out += '\n';
        w->out.append(2 * w->members.size(), ' ');
    }
    if (key) {
        w->out += json_quote(key);
        w->out += ": ";
    }
}

// begin_value has to run before the push: it counts the new container in its parent and indents by
// the parent's depth. The pushed 0 then starts the container's own count.
void open(json_writer* w, const char* key, char bracket) {
    begin_value(w, key);
    w->out += bracket;
    w->members.push_back(0);
}

void close(json_writer* w, char bracket) {
    // A close with nothing open writes nothing.
    if (w->members.empty()) return;
    int had = w->members.back();
    // Popping before indenting puts the closing bracket at the depth of the line that opened it.
    w->members.pop_back();
    // An empty container stays on one line, as {} or [].
    if (had > 0) {
        w->out += '\n';
        w->out.append(2 * w->members.size(), ' ');
    }
    w->out += bracket;
    // Closing the outermost container ends the document with a line end; a lone top-level scalar
    // gets none.
    if (w->members.empty()) w->out += '\n';
}

}  // namespace

std::string json_quote(const char* text, size_t len) {
    std::string out = "\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < len) {
        unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    // DEL is escaped as well, although JSON would allow it raw.
                    if (c < 0x20 || c == 0x7F)
                        append_u(&out, c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        unsigned long cp = 0;
        size_t n = utf8_sequence(p + i, len - i, &cp);
        if (n == 0) {
            append_u(&out, 0xFFFD);  // a byte outside any well-formed sequence
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            append_u(&out, 0xD800 + (cp >> 10));
            append_u(&out, 0xDC00 + (cp & 0x3FF));
        } else {
            append_u(&out, cp);
        }
        i += n;
    }
    out += '"';
    return out;
}

std::string json_quote(const char* text) { return text ? json_quote(text, strlen(text)) : "null"; }

void json_open_object(json_writer* w, const char* key) { open(w, key, '{'); }
void json_close_object(json_writer* w) { close(w, '}'); }
void json_open_array(json_writer* w, const char* key) { open(w, key, '['); }
void json_close_array(json_writer* w) { close(w, ']'); }

void json_string(json_writer* w, const char* key, const char* value) {
    begin_value(w, key);
    w->out += json_quote(value);
}

void json_bool(json_writer* w, const char* key, int value) {
    begin_value(w, key);
    w->out += value ? "true" : "false";
}

void json_int(json_writer* w, const char* key, long value) {
    begin_value(w, key);
    w->out += std::to_string(value);
}

// A NULL list still writes its key, with an empty array.
void json_string_list(json_writer* w, const char* key, string_list* list) {
    json_open_array(w, key);
    for (string_list* s = list; s; s = s->next) json_string(w, NULL, s->str);
    json_close_array(w);
}

void json_string_array(json_writer* w, const char* key, const std::vector<std::string>& words) {
    json_open_array(w, key);
    for (const std::string& word : words) json_string(w, NULL, word.c_str());
    json_close_array(w);
}

namespace {

// Recursive-descent reader over one text. at is the next unread byte, and a successful method
// leaves it just past what it read. The bool parsing methods return false only after fail has
// filled *why, so callers just pass the false on. s is a reference, so the text must outlive the
// reader.
struct json_reader {
    const std::string& s;
    size_t at;
    std::string* why;

    // Counted from the start on request, so parsing itself need not track line ends.
    int line() const {
        int n = 1;
        for (size_t i = 0; i < at && i < s.size(); ++i) n += s[i] == '\n';
        return n;
    }
    // The constant false result lets a caller report and leave in one return statement.
    bool fail(const char* what) {
        *why = "line " + std::to_string(line()) + ": " + what;
        return false;
    }
    void blanks() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
    }
    bool literal(const char* word) {
        size_t n = strlen(word);
        // compare clamps the length to what is left, so a text cut off inside the word simply
        // differs.
        if (s.compare(at, n, word) != 0) return fail("not a JSON value");
        at += n;
        return true;
    }
    // Reads four hex digits in either case. On failure at and *unit stay unchanged; the caller
    // supplies the message.
    int hex4(unsigned long* unit) {
        if (at + 4 > s.size()) return 0;
        unsigned long v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s[at + i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return 0;
            v = v * 16 + static_cast<unsigned long>(d);
        }
        at += 4;
        *unit = v;
        return 1;
    }
    // Encodes in the shortest form: 0x20AC becomes E2 82 AC. string rejects lone surrogates and
    // joins pairs before calling this.
    static void utf8(std::string* out, unsigned long cp) {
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
    // Expects at to be on the opening quote; both callers in value check that.
    bool string(std::string* out) {
        ++at;  // the opening quote
        out->clear();
        while (at < s.size()) {
            // Unsigned, so bytes from 0x80 up do not turn negative and fail the control-character
            // test below.
            unsigned char c = static_cast<unsigned char>(s[at++]);
            if (c == '"') return true;
            if (c < 0x20) return fail("a control character in a string");
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            // A text that ends right after a backslash gets the missing-quote message.
            if (at >= s.size()) break;
            char e = s[at++];
            // The position found here indexes a parallel string of decoded characters: n is at 5,
            // where the line feed stands. strchr also matches the terminator, so a NUL after the
            // backslash has to be excluded separately.
            const char* plain = strchr("\"\\/bfnrt", e);
            if (e != '\0' && plain) {
                *out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
                continue;
            }
            unsigned long cp = 0, low = 0;
            if (e != 'u' || !hex4(&cp)) return fail("a bad escape in a string");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (s.compare(at, 2, "\\u") != 0) return fail("a lone surrogate in a string");
                at += 2;
                if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF) return fail("a lone surrogate in a string");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return fail("a lone surrogate in a string");
            }
            utf8(out, cp);
        }
        return fail("a string without its closing quote");
    }
    bool digits() {
        size_t from = at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        return at > from;
    }
    // value calls this for whatever starts no other kind of value, so a stray character ends up as
    // "not a JSON value" here.
    bool number(std::string* out) {
        size_t from = at;
        if (s[at] == '-') ++at;
        // A leading zero stands alone: 012 is read as 0, and the caller then rejects the 12 left
        // over.
        if (at < s.size() && s[at] == '0')
            ++at;
        else if (!digits())
            return fail("not a JSON value");
        // The comma operator steps past the dot before digits looks for at least one digit.
        if (at < s.size() && s[at] == '.' && (++at, !digits())) return fail("a number without digits after '.'");
        if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
            ++at;
            if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
            if (!digits()) return fail("a number without digits in its exponent");
        }
        // Nothing is converted, so 1e400 cannot overflow and a long fraction loses no precision.
        out->assign(s, from, at - from);
        return true;
    }
    // Reads one value at the given depth, recursing for elements and members. v must be freshly
    // constructed, since the null case leaves its kind alone and containers append.
    bool value(json_value* v, int depth) {
        blanks();
        if (at >= s.size()) return fail("the document ends where a value should be");
        char c = s[at];
        if (c == '{' || c == '[') {
            // The top value has depth 0, so 64 nested containers are accepted and the 65th is
            // refused. Scalars inside the deepest one still pass.
            if (depth >= JSON_MAX_DEPTH) return fail("nested too deeply");
            ++at;
            v->kind = c == '{' ? json_value::JSON_OBJECT : json_value::JSON_ARRAY;
            const char close = c == '{' ? '}' : ']';
            blanks();
            // The empty container is handled before the loop, which always demands an item. That
            // is why [1,] fails: after the comma, ']' is not a value.
            if (at < s.size() && s[at] == close) {
                ++at;
                return true;
            }
            for (;;) {
                json_value item;
                if (c == '{') {
                    blanks();
                    std::string key;
                    if (at >= s.size() || s[at] != '"') return fail("an object member without its quoted name");
                    if (!string(&key)) return false;
                    blanks();
                    if (at >= s.size() || s[at] != ':') return fail("a member name without ':'");
                    ++at;
                    if (!value(&item, depth + 1)) return false;
                    // Repeated names are all kept, in order; json_member finds the first.
                    v->members.emplace_back(key, std::move(item));
                } else {
                    if (!value(&item, depth + 1)) return false;
                    v->items.push_back(std::move(item));
                }
                blanks();
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < s.size() && s[at] == close) {
                    ++at;
                    return true;
                }
                return fail(c == '{' ? "an object without ',' or '}'" : "an array without ',' or ']'");
            }
        }
        if (c == '"') {
            v->kind = json_value::JSON_STRING;
            return string(&v->text);
        }
        if (c == 't' || c == 'f') {
            v->kind = json_value::JSON_BOOL;
            v->boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        // The kind is already JSON_NULL from construction.
        if (c == 'n') return literal("null");
        v->kind = json_value::JSON_NUMBER;
        return number(&v->text);
    }
};

}  // namespace

// *out is reset first, so old content never mixes in. After a failure it may hold the part read so
// far.
int json_parse(const std::string& text, json_value* out, std::string* why) {
    json_reader r{text, 0, why};
    *out = json_value();
    if (!r.value(out, 0)) return -1;
    r.blanks();
    // fail supplies the message and position; the comma operator turns its false into -1.
    if (r.at != text.size()) return r.fail("more after the document's value"), -1;
    return 0;
}

// A value of another kind has no members and gives NULL. The result points into object, so it
// lasts only while that is alive and its members are unchanged.
const json_value* json_member(const json_value& object, const char* key) {
    for (const auto& m : object.members)
        if (m.first == key) return &m.second;
    return NULL;
}

// Goes through the same writer calls as hand-built documents, so separators and indentation follow
// from w's state. Recursion is as deep as the value's nesting.
void json_value_write(json_writer* w, const char* key, const json_value& v) {
    switch (v.kind) {
        case json_value::JSON_OBJECT:
            json_open_object(w, key);
            for (const auto& m : v.members) json_value_write(w, m.first.c_str(), m.second);
            json_close_object(w);
            break;
        case json_value::JSON_ARRAY:
            json_open_array(w, key);
            for (const auto& item : v.items) json_value_write(w, NULL, item);
            json_close_array(w);
            break;
        case json_value::JSON_STRING:
            begin_value(w, key);
            w->out += json_quote(v.text.data(), v.text.size());
            break;
        case json_value::JSON_NUMBER:
            begin_value(w, key);
            // The number goes out exactly as it was read, without quotes.
            w->out += v.text;
            break;
        case json_value::JSON_BOOL: json_bool(w, key, v.boolean); break;
        case json_value::JSON_NULL: json_string(w, key, NULL); break;
    }
}
