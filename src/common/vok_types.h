// String list: the one general-purpose container, a singly linked chain of
// nodes that each own a private copy of their text. The empty list is NULL.
// Ownership: every node owns a private copy of its text; create_string_list,
// append_string_to_list and clone_string_list copy what they are given, and
// remove_string_list frees a whole list (NULL does nothing).
#ifndef VOK_TYPES_H
#define VOK_TYPES_H

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <unordered_set>

#include "common/text.h"

typedef struct string_list {
    char* str;                  // owned copy; NULL when created from NULL
    struct string_list* next;  // NULL at the end
} string_list;

// One entry of a list, when a variable designates an entry, not a whole list.
typedef string_list string;

// New one-node list holding a copy of str (NULL stays NULL).
string_list* create_string_list(const char* str);
// Appends a copy of str at the tail; returns old_list. old_list must not be NULL.
string_list* append_string_to_list(string_list* old_list, const char* str);
// Frees every node and text; NULL does nothing, as free(NULL) does.
void remove_string_list(string_list* old_list);
// Set-like union: appends the texts of new_list that old_list lacks, in order.
// Returns old_list; new_list stays the caller's. old_list must not be NULL.
string_list* append_string_list_to_list(string_list* old_list, string_list* new_list);
// Deep copy, duplicates and NULL texts included; NULL for NULL.
string_list* clone_string_list(string_list* list);
// 1 when list holds a text equal to value; 0 for a NULL value.
int string_list_has(string_list* list, const char* value);

// Owner of a whole string list inside an implementation: frees it on every
// way out of the scope.
struct string_list_deleter {
    void operator()(string_list* list) const { remove_string_list(list); }
};
typedef std::unique_ptr<string_list, string_list_deleter> owned_string_list;

// ---- Any record list: structs chained through `next`, NULL when empty ----

// Links src after the last record of list; returns the head (src when list is NULL).
template <typename Node>
Node* list_append(Node* list, Node* src) {
    if (!list) return src;
    Node* last = list;
    while (last->next) last = last->next;
    last->next = src;
    return list;
}

// Links node after tail (as head of an empty list) and makes it the tail:
// builds a list in order without walking it.
template <typename Node>
void list_link(Node*& head, Node*& tail, Node* node) {
    if (tail) tail->next = node; else head = node;
    tail = node;
}

// A fresh list of one text field of every record of list, in order (NULL
// texts kept); with distinct, each non-NULL text once, at its first place.
template <typename Node>
string_list* field_texts(Node* list, char* Node::*field, bool distinct = false) {
    string_list* head = NULL;
    string_list* tail = NULL;
    std::unordered_set<std::string> seen;
    for (Node* n = list; n; n = n->next) {
        const char* text = n->*field;
        if (distinct && (!text || !seen.insert(text).second)) continue;
        list_link(head, tail, create_string_list(text));
    }
    return head;
}

// A key/value record (`key`, `value`, `next`) holding copies; NULL stays NULL.
template <typename Pair>
Pair* create_key_value(const char* key, const char* value) {
    Pair* p = static_cast<Pair*>(must_alloc(sizeof(Pair)));
    p->key = copy_or_null(key);
    p->value = copy_or_null(value);
    return p;
}

// Frees every key/value record of list and their texts.
template <typename Pair>
void remove_key_value_list(Pair* list) {
    while (list) {
        Pair* next = list->next;
        free(list->key);
        free(list->value);
        free(list);
        list = next;
    }
}

#endif
