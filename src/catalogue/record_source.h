// A catalogue's records in list order, each id's first one found at once,
// and records still held by a source (a catalogue cache that was read) made
// only when a lookup or a walk of the list first reaches them: a build
// looks up one target, its toolchain and its rootstrap, so the rest of a
// large catalogue is never made.
#ifndef CATALOGUE_RECORD_SOURCE_H
#define CATALOGUE_RECORD_SOURCE_H

#include <stddef.h>
#include <string.h>

#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/vok_types.h"

// Records held elsewhere, in catalogue order. record makes record i once
// and gives the same one after (the caller owns it from then on); find gives
// the index of the first record with that id, or count for none; next_with
// the index of the first record from start on whose text field is value
// (read without making the record), or count.
template <typename Node>
struct record_source {
    const void* from = nullptr;
    size_t count = 0;
    Node* (*record)(const void* from, size_t i) = nullptr;
    size_t (*find)(const void* from, const char* id) = nullptr;
    size_t (*next_with)(const void* from, size_t start, char* Node::*field, const char* value) = nullptr;
};

template <typename Node>
struct record_catalogue {
    Node* head = nullptr;
    Node* tail = nullptr;
    // Keyed by the records' own ids, which live as long as the index.
    std::unordered_map<std::string_view, Node*> by_id;
    record_source<Node> source;

    void link(Node* r) {
        list_link(head, tail, r);
        if (r->id) by_id.emplace(r->id, r);
    }
    // The whole list: what the source still holds is made and linked first.
    Node* all() {
        if (source.count) {
            record_source<Node> s = source;
            source = record_source<Node>();
            for (size_t i = 0; i < s.count; ++i) link(s.record(s.from, i));
        }
        return head;
    }
    // What follows the records so far, in order: source's.
    void take(const record_source<Node>& s) {
        all();
        source = s;
    }
    void add(Node* r) {
        all();
        link(r);
    }
    Node* find(const char* id) {
        if (!id) return nullptr;
        if (source.count) {
            size_t i = source.find(source.from, id);
            return i < source.count ? source.record(source.from, i) : nullptr;
        }
        auto it = by_id.find(id);
        return it == by_id.end() ? nullptr : it->second;
    }
    // Each record whose text field is value, in order: of what the source
    // holds, only those are made.
    template <typename Each>
    void each_with(char* Node::*field, const char* value, Each each) {
        if (!value) return;
        const record_source<Node> s = source;
        for (Node* r = head; r; r = r->next)
            if (r->*field && strcmp(r->*field, value) == 0) each(r);
        for (size_t i = s.count ? s.next_with(s.from, 0, field, value) : 0; i < s.count;
             i = s.next_with(s.from, i + 1, field, value))
            each(s.record(s.from, i));
    }
    // The records whose text field is value, each the first of its id, in order.
    std::vector<Node*> firsts_with(char* Node::*field, const char* value) {
        std::vector<Node*> found;
        each_with(field, value, [&](Node* r) {
            if (r->id && find(r->id) == r) found.push_back(r);
        });
        return found;
    }
    // Hands the whole list to remove and starts empty.
    void clear(void (*remove)(Node*)) {
        remove(all());
        head = tail = nullptr;
        by_id.clear();
    }
};

#endif
