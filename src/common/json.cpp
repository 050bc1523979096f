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
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    unsigned long v = b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) v = (v << 6) | (p[i] & 0x3F);
    *cp = v;
    return len;
}

void append_u(std::string* out, unsigned long unit) {
    char buf[8];
    snprintf(buf, sizeof buf, "\\u%04lx", unit);
    *out += buf;
}

// The separator, line end and indentation before a new value, and its key.
void begin_value(json_writer* w, const char* key) {
    if (!w->members.empty()) {
        if (w->members.back()++ > 0) w->out += ',';
        w->out += '\n';
        w->out.append(2 * w->members.size(), ' ');
    }
    if (key) {
        w->out += json_quote(key);
        w->out += ": ";
    }
}

void open(json_writer* w, const char* key, char bracket) {
    begin_value(w, key);
    w->out += bracket;
    w->members.push_back(0);
}

void close(json_writer* w, char bracket) {
    if (w->members.empty()) return;
    int had = w->members.back();
    w->members.pop_back();
    if (had > 0) {
        w->out += '\n';
        w->out.append(2 * w->members.size(), ' ');
    }
    w->out += bracket;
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

void json_string_list(json_writer* w, const char* key, string_list* list) {
    json_open_array(w, key);
    for (string_list* s = list; s; s = s->next) json_string(w, NULL, s->str);
    json_close_array(w);
}
