// The catalogue cache's file format: writing the records out, and reading
// them back only when every check passes.
#include "catalogue/catalogue_cache.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include "common/text.h"
#include "engine/execute.h"
#include "engine/execute_input.h"
#include "engine/toolchain_action.h"

namespace {

const char MAGIC[8] = {'V', 'O', 'K', 'C', 'A', 'T', 'L', 'G'};
// Raised whenever the payload changes shape, so that an older cache reads as foreign.
const uint32_t FORMAT_VERSION = 2;
const uint32_t BYTE_ORDER_MARK = 0x01020304;
const uint32_t NO_TEXT = 0xffffffffu;
const size_t HEADER_SIZE = sizeof MAGIC + 4 + 4 + 8 + 8;

// A check of the payload against a cut or damaged file: each 8-byte word
// passes through steps that are one-to-one, so any single changed word
// changes the result (FNV-1a's constants, a word at a time for speed).
uint64_t checksum(const char* p, size_t n) {
    uint64_t h = 14695981039346656037ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, sizeof w);
        h = (h ^ w) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

// Texts go into a table, each distinct one once (descriptors repeat most of
// theirs: tool paths, scripts, types), and records refer to them by number.
// The table is found through a flat array of hashes, which a few hundred
// thousand lookups cross without a cache miss per node.
struct text_table {
    // The texts are the records', which outlive the table.
    std::vector<std::string_view> texts;
    struct slot {
        uint64_t hash;
        uint32_t number;  // in the table, plus one; 0 for a free slot
    };
    std::vector<slot> slots = std::vector<slot>(1024, slot{0, 0});

    void place(uint64_t hash, uint32_t number) {
        size_t mask = slots.size() - 1;
        size_t i = hash & mask;
        while (slots[i].number) i = (i + 1) & mask;
        slots[i] = {hash, number};
    }
    uint32_t number(const char* s) {
        std::string_view v(s);
        uint64_t hash = checksum(v.data(), v.size());
        size_t mask = slots.size() - 1;
        for (size_t i = hash & mask; slots[i].number; i = (i + 1) & mask)
            if (slots[i].hash == hash && texts[slots[i].number - 1] == v) return slots[i].number - 1;
        texts.push_back(v);
        if (texts.size() * 2 > slots.size()) {  // at most half full, so probes stay short
            std::vector<slot> old(slots.size() * 2, slot{0, 0});
            old.swap(slots);
            for (const slot& e : old)
                if (e.number) place(e.hash, e.number);
        }
        place(hash, static_cast<uint32_t>(texts.size()));
        return static_cast<uint32_t>(texts.size() - 1);
    }
};

struct writer {
    std::string out;
    text_table* table = NULL;
    void raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
    void u32(uint32_t v) { raw(&v, sizeof v); }
    void u64(uint64_t v) { raw(&v, sizeof v); }
    void inline_text(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    void text(const char* s) { u32(s ? table->number(s) : NO_TEXT); }
};

// Every read is checked against the end; after the first failure every read
// gives nothing and ok stays false.
typedef std::vector<std::pair<const char*, uint32_t>> text_list;

struct reader {
    const char* p;
    const char* end;
    bool ok = true;
    text_list own;                // the table read by table_in
    const text_list* table = &own;  // or one read before
    reader(const char* begin, const char* stop) : p(begin), end(stop) {}
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;
    bool take(void* dst, size_t n) {
        if (!ok || static_cast<size_t>(end - p) < n) return ok = false;
        memcpy(dst, p, n);
        p += n;
        return true;
    }
    uint32_t u32() {
        uint32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    // A count of items that each take at least min_size bytes: more than the
    // rest of the data could hold is corrupt.
    uint32_t count(size_t min_size) {
        uint32_t n = u32();
        if (ok && static_cast<size_t>(end - p) / min_size < n) ok = false;
        return ok ? n : 0;
    }
    bool same_text(const std::string& want) {
        uint32_t n = u32();
        if (!ok || n != want.size() || static_cast<size_t>(end - p) < n) return ok = false;
        if (memcmp(p, want.data(), n) != 0) return ok = false;
        p += n;
        return true;
    }
    void table_in() {
        for (uint32_t n = count(4); n > 0 && ok; --n) {
            uint32_t len = u32();
            if (!ok || static_cast<size_t>(end - p) < len) {
                ok = false;
                break;
            }
            own.emplace_back(p, len);
            p += len;
        }
    }
    // A text's number, checked against the table.
    uint32_t text_number() {
        uint32_t n = u32();
        if (ok && n != NO_TEXT && n >= table->size()) ok = false;
        return ok ? n : NO_TEXT;
    }
    // A fresh copy the caller frees, or NULL (none, or after a failure).
    char* text() {
        uint32_t n = text_number();
        if (n == NO_TEXT) return NULL;
        const std::pair<const char*, uint32_t>& t = (*table)[n];
        char* s = static_cast<char*>(must_alloc(static_cast<size_t>(t.second) + 1));
        memcpy(s, t.first, t.second);
        s[t.second] = '\0';
        return s;
    }
};

template <typename Node>
uint32_t length(Node* list) {
    uint32_t n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

// The text fields of each record, in the order the file holds them.
template <typename Node, size_t N>
using fields = char* Node::* const (&)[N];
char* rootstrap::* const ROOTSTRAP_TEXTS[] = {&rootstrap::id, &rootstrap::name, &rootstrap::version,
                                               &rootstrap::architecture, &rootstrap::path,
                                               &rootstrap::support_toolchain_type};
char* rootstrap_property::* const ROOTSTRAP_PROPERTY_TEXTS[] = {&rootstrap_property::key,
                                                                 &rootstrap_property::value};
char* toolchain::* const TOOLCHAIN_TEXTS[] = {&toolchain::id, &toolchain::name, &toolchain::version,
                                               &toolchain::architecture, &toolchain::path,
                                               &toolchain::toolchain_type};
char* toolchain_property::* const TOOLCHAIN_PROPERTY_TEXTS[] = {&toolchain_property::key,
                                                                 &toolchain_property::value};
char* tool::* const TOOL_TEXTS[] = {&tool::name, &tool::path, &tool::version, &tool::description};
char* toolchain_action::* const ACTION_TEXTS[] = {&toolchain_action::name, &toolchain_action::description};
char* execute::* const STEP_TEXTS[] = {&execute::binary_path, &execute::script_name, &execute::script,
                                       &execute::description};
char* execute_input::* const INPUT_TEXTS[] = {&execute_input::type, &execute_input::value};
char* target::* const TARGET_TEXTS[] = {&target::id, &target::name, &target::rootstrap_id,
                                         &target::toolchain_id};

// A list: its length, then each record's texts followed by what rest writes.
template <typename Node, size_t N, typename Rest>
void write_list(writer& w, Node* list, fields<Node, N> texts, Rest rest) {
    w.u32(length(list));
    for (Node* e = list; e; e = e->next) {
        for (char* Node::*f : texts) w.text(e->*f);
        rest(e);
    }
}
template <typename Node, size_t N>
void write_list(writer& w, Node* list, fields<Node, N> texts) {
    write_list(w, list, texts, [](Node*) {});
}

// One record's texts, then what rest reads.
template <typename Node, size_t N, typename Rest>
Node* read_record(reader& r, fields<Node, N> texts, Rest rest) {
    Node* e = static_cast<Node*>(must_alloc(sizeof(Node)));
    for (char* Node::*f : texts) e->*f = r.text();
    rest(e);
    return e;
}

// Builds a list in order from records read one by one, as written.
template <typename Node, size_t N, typename Rest>
Node* read_list(reader& r, fields<Node, N> texts, Rest rest) {
    Node* head = NULL;
    Node* tail = NULL;
    for (uint32_t i = r.count(4 * N); i > 0 && r.ok; --i) list_link(head, tail, read_record(r, texts, rest));
    return head;
}
template <typename Node, size_t N>
Node* read_list(reader& r, fields<Node, N> texts) {
    return read_list(r, texts, [](Node*) {});
}

// Moves past a list written by write_list, checking it as read_list would.
template <typename Rest>
void skip_list(reader& r, size_t texts, Rest rest) {
    for (uint32_t i = r.count(4 * texts); i > 0 && r.ok; --i) {
        for (size_t k = 0; k < texts; ++k) r.text_number();
        rest();
    }
}

// What stays of a cache that was read: its bytes and text table, from which
// a record is made when a lookup or a walk of its catalogue first reaches
// it, and a toolchain's tools and actions when first asked for (a build
// needs one toolchain's; listing and resolving need none). Where each record,
// and each toolchain's tools and actions, are in the bytes.
struct kept_cache;
struct pending_range {
    const char* begin;
    const char* end;
    const kept_cache* from;
};
struct record_place {
    const char* at;
    uint32_t id;  // the text number of its id
    void* made;   // once made (then the catalogue's)
};
// A plugin folder as the cache holds it: its path and its files' names
// (in the bytes), in byte order.
struct kept_folder {
    std::string path;
    std::vector<std::string_view> names;
};
// A registered descriptor: its folder and file (indexes), and the text
// number of its point; in the order of both indexes.
struct kept_entry {
    uint32_t folder;
    uint32_t file;
    uint32_t point;
};
struct kept_cache {
    std::string data;
    text_list table;
    std::deque<pending_range> pending;  // stays where it is as it grows
    std::vector<record_place> rootstraps, toolchains, targets;
    std::vector<kept_folder> folders;
    std::vector<kept_entry> registered;
};
// Every cache read this process, kept for the records still to be made from it.
std::vector<std::unique_ptr<kept_cache>> kept_caches;

// A toolchain's tools and actions, checked as a whole when the cache was
// read, so that they read back whole.
void read_pending(toolchain* t, const void* pending) {
    const pending_range* range = static_cast<const pending_range*>(pending);
    reader r(range->begin, range->end);
    r.table = &range->from->table;
    t->tool_list = read_list(r, TOOL_TEXTS);
    t->action_list = read_list(r, ACTION_TEXTS, [&](toolchain_action* a) {
        a->predefined = static_cast<int>(r.u32());
        a->exec_list = read_list(r, STEP_TEXTS, [&](execute* x) { x->input_list = read_list(r, INPUT_TEXTS); });
    });
}

void write_rootstrap(writer& w, rootstrap* e) {
    for (char* rootstrap::*f : ROOTSTRAP_TEXTS) w.text(e->*f);
    write_list(w, e->property_list, ROOTSTRAP_PROPERTY_TEXTS);
}

void write_toolchain(writer& w, toolchain* t) {
    for (char* toolchain::*f : TOOLCHAIN_TEXTS) w.text(t->*f);
    write_list(w, t->property_list, TOOLCHAIN_PROPERTY_TEXTS);
    write_list(w, t->tool_list, TOOL_TEXTS);
    write_list(w, t->action_list, ACTION_TEXTS, [&](toolchain_action* a) {
        w.u32(static_cast<uint32_t>(a->predefined));
        write_list(w, a->exec_list, STEP_TEXTS, [&](execute* x) { write_list(w, x->input_list, INPUT_TEXTS); });
    });
}

// Walks a section of records written by write_list, checking each as
// read_list would and noting where it is, its id first among its texts.
template <typename Rest>
void place_records(reader& r, size_t texts, std::vector<record_place>* places, Rest rest) {
    for (uint32_t i = r.count(4 * texts); i > 0 && r.ok; --i) {
        record_place place{r.p, r.text_number(), NULL};
        for (size_t k = 1; k < texts; ++k) r.text_number();
        rest();
        places->push_back(place);
    }
}

// Every record is placed and checked, none made; a toolchain's tools and
// actions are noted too, to be read on their own.
void place_all_records(reader& r, kept_cache* kept) {
    place_records(r, std::size(ROOTSTRAP_TEXTS), &kept->rootstraps,
                  [&] { skip_list(r, std::size(ROOTSTRAP_PROPERTY_TEXTS), [] {}); });
    place_records(r, std::size(TOOLCHAIN_TEXTS), &kept->toolchains, [&] {
        skip_list(r, std::size(TOOLCHAIN_PROPERTY_TEXTS), [] {});
        const char* begin = r.p;
        skip_list(r, std::size(TOOL_TEXTS), [] {});
        skip_list(r, std::size(ACTION_TEXTS), [&] {
            r.u32();
            skip_list(r, std::size(STEP_TEXTS), [&] { skip_list(r, std::size(INPUT_TEXTS), [] {}); });
        });
        kept->pending.push_back(pending_range{begin, r.p, kept});
    });
    place_records(r, std::size(TARGET_TEXTS), &kept->targets, [] {});
}

// A reader of the record at place, which was checked with the whole file.
struct place_reader : reader {
    place_reader(const kept_cache* kept, const record_place& place)
        : reader(place.at, kept->data.data() + kept->data.size()) {
        table = &kept->table;
    }
};

// Record i of a section, made by read (from a reader at its place) once.
template <typename Node, typename Read>
Node* made_record(const void* from, std::vector<record_place> kept_cache::*places, size_t i, Read read) {
    const kept_cache* kept = static_cast<const kept_cache*>(from);
    record_place& place = (const_cast<kept_cache*>(kept)->*places)[i];
    if (!place.made) {
        place_reader r(kept, place);
        place.made = read(r, kept);
    }
    return static_cast<Node*>(place.made);
}

rootstrap* make_rootstrap(const void* from, size_t i) {
    return made_record<rootstrap>(from, &kept_cache::rootstraps, i, [](reader& r, const kept_cache*) {
        return read_record(r, ROOTSTRAP_TEXTS,
                           [&](rootstrap* e) { e->property_list = read_list(r, ROOTSTRAP_PROPERTY_TEXTS); });
    });
}

toolchain* make_toolchain(const void* from, size_t i) {
    return made_record<toolchain>(from, &kept_cache::toolchains, i, [i](reader& r, const kept_cache* kept) {
        return read_record(r, TOOLCHAIN_TEXTS, [&](toolchain* t) {
            t->property_list = read_list(r, TOOLCHAIN_PROPERTY_TEXTS);
            t->pending = &kept->pending[i];
        });
    });
}

target* make_target(const void* from, size_t i) {
    return made_record<target>(from, &kept_cache::targets, i, [](reader& r, const kept_cache*) {
        return read_record(r, TARGET_TEXTS, [](target*) {});
    });
}

// The first place whose id is id; places.size() for none.
size_t find_place(const kept_cache* kept, const std::vector<record_place>& places, const char* id) {
    const size_t n = strlen(id);
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i].id == NO_TEXT) continue;
        const std::pair<const char*, uint32_t>& t = kept->table[places[i].id];
        if (t.second == n && memcmp(t.first, id, n) == 0) return i;
    }
    return places.size();
}

template <std::vector<record_place> kept_cache::*Places>
size_t find_record(const void* from, const char* id) {
    const kept_cache* kept = static_cast<const kept_cache*>(from);
    return find_place(kept, kept->*Places, id);
}

// The first place from start on whose record has value as its text field
// (one of texts, which the record holds first, in that order, as numbers).
template <typename Node, size_t N>
size_t next_place_with(const kept_cache* kept, const std::vector<record_place>& places, size_t start,
                       fields<Node, N> texts, char* Node::*field, const char* value) {
    size_t k = 0;
    while (k < N && texts[k] != field) ++k;
    if (k == N) return places.size();
    const size_t n = strlen(value);
    for (size_t i = start; i < places.size(); ++i) {
        uint32_t number;
        memcpy(&number, places[i].at + 4 * k, sizeof number);  // checked with the whole file
        if (number == NO_TEXT) continue;
        const std::pair<const char*, uint32_t>& t = kept->table[number];
        if (t.second == n && memcmp(t.first, value, n) == 0) return i;
    }
    return places.size();
}

template <typename Node, std::vector<record_place> kept_cache::*Places, const auto& Texts>
size_t next_record_with(const void* from, size_t start, char* Node::*field, const char* value) {
    const kept_cache* kept = static_cast<const kept_cache*>(from);
    return next_place_with<Node>(kept, kept->*Places, start, Texts, field, value);
}

template <typename Node, std::vector<record_place> kept_cache::*Places, const auto& Texts>
record_source<Node> source_of(const kept_cache* kept, Node* (*make)(const void*, size_t)) {
    record_source<Node> s;
    s.from = kept;
    s.count = (kept->*Places).size();
    s.record = make;
    s.find = find_record<Places>;
    s.next_with = next_record_with<Node, Places, Texts>;
    return s;
}

// A folder's file names as the cache holds them, in place of a listing: the
// rest of what it holds of each file was checked by whoever trusted it.
bool take_folder_names(reader& r, kept_folder* folder) {
    for (uint32_t n = r.count(4 + 4 + 8 + 8 + 8 + 8); n > 0 && r.ok; --n) {
        uint32_t len = r.u32();
        if (!r.ok || static_cast<size_t>(r.end - r.p) < len) return r.ok = false;
        folder->names.emplace_back(r.p, len);
        r.p += len + 4 + 8 + 8 + 8 + 8;  // counted in above
    }
    return r.ok;
}

// The registry's entry i: its path, as a listing of its folder gives it, and its point.
void registered_entry(const void* from, size_t i, std::string* path, std::string* point) {
    const kept_cache* kept = static_cast<const kept_cache*>(from);
    const kept_entry& e = kept->registered[i];
    const kept_folder& folder = kept->folders[e.folder];
    *path = folder.path;
    *path += PLAT_SEP;
    path->append(folder.names[e.file]);
    const std::pair<const char*, uint32_t>& t = kept->table[e.point];
    point->assign(t.first, t.second);
}

// The entry of the file at that path: its folder's, then its name in the
// names, then the entry, each found by halving.
size_t find_registered(const void* from, const char* path) {
    const kept_cache* kept = static_cast<const kept_cache*>(from);
    const std::string_view whole(path);
    for (size_t k = 0; k < kept->folders.size(); ++k) {
        const kept_folder& folder = kept->folders[k];
        const size_t n = folder.path.size();
        if (whole.size() <= n + 1 || whole.compare(0, n, folder.path) != 0 || whole[n] != PLAT_SEP) continue;
        const std::string_view name = whole.substr(n + 1);
        auto at = std::lower_bound(folder.names.begin(), folder.names.end(), name);
        if (at == folder.names.end() || *at != name) continue;
        const kept_entry want{static_cast<uint32_t>(k), static_cast<uint32_t>(at - folder.names.begin()), 0};
        auto e = std::lower_bound(kept->registered.begin(), kept->registered.end(), want,
                                  [](const kept_entry& a, const kept_entry& b) {
                                      return a.folder != b.folder ? a.folder < b.folder : a.file < b.file;
                                  });
        if (e != kept->registered.end() && e->folder == want.folder && e->file == want.file)
            return static_cast<size_t>(e - kept->registered.begin());
    }
    return kept->registered.size();
}

}  // namespace

// One writer per section, sharing the table; a section is its count, then
// its records.
struct catalogue_cache_writer {
    text_table table;
    writer registered, rootstraps, toolchains, targets;
    uint32_t counts[4] = {0, 0, 0, 0};
    catalogue_cache_writer() {
        for (writer* w : {&registered, &rootstraps, &toolchains, &targets}) w->table = &table;
    }
};

catalogue_cache_writer* new_catalogue_cache_writer(void) { return new catalogue_cache_writer; }
void free_catalogue_cache_writer(catalogue_cache_writer* w) { delete w; }

void cache_registered_entry(catalogue_cache_writer* w, size_t folder, size_t file, const char* point) {
    w->registered.u32(static_cast<uint32_t>(folder));
    w->registered.u32(static_cast<uint32_t>(file));
    w->registered.text(point);
    ++w->counts[0];
}

void cache_rootstrap(catalogue_cache_writer* w, rootstrap* r) {
    write_rootstrap(w->rootstraps, r);
    ++w->counts[1];
}

void cache_toolchain(catalogue_cache_writer* w, toolchain* t) {
    write_toolchain(w->toolchains, t);
    ++w->counts[2];
}

void cache_target(catalogue_cache_writer* w, target* t) {
    for (char* target::*f : TARGET_TEXTS) w->targets.text(t->*f);
    ++w->counts[3];
}

std::string finish_catalogue_cache(catalogue_cache_writer* cw, const std::vector<plugin_folder*>& folders) {
    writer payload;
    payload.u32(static_cast<uint32_t>(folders.size()));
    for (const plugin_folder* folder : folders) {
        payload.inline_text(folder->path);
        payload.u32(static_cast<uint32_t>(folder->files.size()));
        for (const plugin_file& f : folder->files) {
            payload.inline_text(f.name);
            payload.u32(static_cast<uint32_t>(f.kind));
            payload.u64(f.id.size);
            payload.u64(static_cast<uint64_t>(f.id.mtime_ns));
            payload.u64(static_cast<uint64_t>(f.id.ctime_ns));
            payload.u64(f.id.inode);
        }
    }
    payload.u32(static_cast<uint32_t>(cw->table.texts.size()));
    for (std::string_view t : cw->table.texts) payload.inline_text(t);
    const writer* sections[] = {&cw->registered, &cw->rootstraps, &cw->toolchains, &cw->targets};
    for (int i = 0; i < 4; ++i) {
        payload.u32(cw->counts[i]);
        payload.raw(sections[i]->out.data(), sections[i]->out.size());
    }

    writer h;
    h.raw(MAGIC, sizeof MAGIC);
    h.u32(FORMAT_VERSION);
    h.u32(BYTE_ORDER_MARK);
    h.u64(payload.out.size());
    h.u64(checksum(payload.out.data(), payload.out.size()));
    h.raw(payload.out.data(), payload.out.size());
    return std::move(h.out);
}

void query_folders_status(const std::vector<plugin_folder*>& folders, folders_status* out) {
    out->assign(folders.size(), {});
    for (size_t k = 0; k < folders.size(); ++k) {
        std::vector<std::string> names;
        names.reserve(folders[k]->files.size());
        for (const plugin_file& f : folders[k]->files) names.push_back(f.name);
        plat_dir_files_status(folders[k]->dir, names, &(*out)[k]);
    }
}

unsigned long long catalogue_cache_bound(const folders_status& status) {
    unsigned long long bound = 64ULL * 1024;
    for (const std::vector<plat_file_status>& folder : status)
        for (const plat_file_status& f : folder)
            bound += 1024 + (f.result == 0 && f.kind == PLAT_KIND_FILE ? 64 * f.id.size : 0);
    return bound;
}

int decode_catalogue_cache(std::string bytes, const std::vector<plugin_folder*>& folders, int how,
                           const folders_status* status_given, catalogue_cache_content* out) {
    set_toolchain_pending_reader(read_pending);
    std::unique_ptr<kept_cache> kept(new kept_cache);
    kept->data = std::move(bytes);
    const std::string& data = kept->data;
    *out = catalogue_cache_content();
    if (data.size() < HEADER_SIZE || memcmp(data.data(), MAGIC, sizeof MAGIC) != 0) return -1;
    reader h(data.data() + sizeof MAGIC, data.data() + HEADER_SIZE);
    uint32_t version = h.u32();
    uint32_t mark = h.u32();
    uint64_t size = h.u64();
    uint64_t sum = h.u64();
    // A trusted file is the very one whose sum the vok_make that started us
    // checked a moment ago (same file number, size and times).
    if (version != FORMAT_VERSION || mark != BYTE_ORDER_MARK || size != data.size() - HEADER_SIZE ||
        (how != CACHE_TRUSTED && sum != checksum(data.data() + HEADER_SIZE, data.size() - HEADER_SIZE)))
        return -1;

    reader r(data.data() + HEADER_SIZE, data.data() + data.size());
    if (r.u32() != folders.size()) return -1;
    kept->folders.resize(folders.size());
    for (size_t k = 0; k < folders.size(); ++k) {
        plugin_folder* folder = folders[k];
        kept_folder& held = kept->folders[k];
        held.path = folder->path;
        if (how == CACHE_TRUSTED) {
            if (!r.same_text(folder->path) || !take_folder_names(r, &held)) return -1;
            // In byte order, as a listing gives them, or no name could be found.
            for (size_t i = 1; i < held.names.size(); ++i)
                if (!(held.names[i - 1] < held.names[i])) return -1;
            continue;
        }
        const std::vector<plugin_file>& files = folder->files;
        if (!r.same_text(folder->path) || r.u32() != files.size()) return -1;
        // The names first, all of them: a changed listing is told without asking the OS.
        std::vector<plat_file_id> ids(files.size());
        std::vector<int> kinds(files.size());
        held.names.reserve(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            if (i > 0 && !(files[i - 1].name < files[i].name)) return -1;
            held.names.emplace_back(r.p + 4, files[i].name.size());
            if (!r.same_text(files[i].name)) return -1;
            kinds[i] = static_cast<int>(r.u32());
            ids[i].size = r.u64();
            ids[i].mtime_ns = static_cast<long long>(r.u64());
            ids[i].ctime_ns = static_cast<long long>(r.u64());
            ids[i].inode = r.u64();
            if (!r.ok) return -1;
        }
        std::vector<plat_file_status> asked;
        if (!status_given) {
            std::vector<std::string> names(files.size());
            for (size_t i = 0; i < files.size(); ++i) names[i] = files[i].name;
            plat_dir_files_status(folder->dir, names, &asked);
        }
        const std::vector<plat_file_status>& status = status_given ? (*status_given)[k] : asked;
        if (status.size() != files.size()) return -1;
        for (size_t i = 0; i < files.size(); ++i) {
            // A dangling link was skipped as something other than a file.
            int kind = status[i].result == 0 ? status[i].kind : PLAT_KIND_OTHER;
            const plat_file_id& now = status[i].id;
            if (kind != kinds[i]) return -1;
            if (kind == PLAT_KIND_FILE && (now.size != ids[i].size || now.mtime_ns != ids[i].mtime_ns ||
                                           now.ctime_ns != ids[i].ctime_ns || now.inode != ids[i].inode))
                return -1;
        }
    }
    r.table_in();
    for (uint32_t n = r.count(12); n > 0 && r.ok; --n) {
        kept_entry e;
        e.folder = r.u32();
        e.file = r.u32();
        e.point = r.text_number();
        // Each file once, in order, or an entry could not be found by halving.
        const kept_entry* last = kept->registered.empty() ? NULL : &kept->registered.back();
        if (e.point == NO_TEXT || e.folder >= kept->folders.size() ||
            e.file >= kept->folders[e.folder].names.size() ||
            (last && (e.folder < last->folder || (e.folder == last->folder && e.file <= last->file))))
            r.ok = false;
        if (r.ok) kept->registered.push_back(e);
    }
    place_all_records(r, kept.get());
    if (!r.ok || r.p != r.end) return -1;
    kept->table = std::move(r.own);
    out->registered.from = kept.get();
    out->registered.count = kept->registered.size();
    out->registered.entry = registered_entry;
    out->registered.find = find_registered;
    out->rootstraps = source_of<rootstrap, &kept_cache::rootstraps, ROOTSTRAP_TEXTS>(kept.get(), make_rootstrap);
    out->toolchains = source_of<toolchain, &kept_cache::toolchains, TOOLCHAIN_TEXTS>(kept.get(), make_toolchain);
    out->targets = source_of<target, &kept_cache::targets, TARGET_TEXTS>(kept.get(), make_target);
    kept_caches.push_back(std::move(kept));
    return 0;
}

void release_catalogue_cache_data(void) { kept_caches.clear(); }
