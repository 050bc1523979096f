// String list.
#include "common/vok_types.h"

#include "common/text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Null texts equal each other and nothing else.
static int same_text(const char* a, const char* b) {
    // At least one pointer is null here, so they compare equal only when both are; strcmp must not
    // see a null.
    if (!a || !b) return a == b;
    return strcmp(a, b) == 0;
}

string_list* create_string_list(const char* str) {
    string_list* node = static_cast<string_list*>(must_alloc(sizeof(string_list)));
    node->str = copy_or_null(str);
    node->next = NULL;
    return node;
}

// Walks to the tail on each call, so building a long list this way takes quadratic time; list_link
// with a kept tail avoids that.
string_list* append_string_to_list(string_list* old_list, const char* str) {
    if (!old_list) VOK_BUG("old_list != NULL");
    return list_append(old_list, create_string_list(str));
}

void remove_string_list(string_list* old_list) {
    while (old_list) {
        // Read before the node is freed, since its link is gone afterwards.
        string_list* next = old_list->next;
        free(old_list->str);
        free(old_list);
        old_list = next;
    }
}

string_list* append_string_list_to_list(string_list* old_list, string_list* new_list) {
    if (!old_list) VOK_BUG("old_list != NULL");
    // Each text is compared with the list as grown so far, so repeats inside new_list are added
    // once: a, b joined with b, c, c gives a, b, c. Duplicates already in old_list stay.
    for (string* add = new_list; add; add = add->next) {
        string* last = old_list;
        int found = 0;
        for (string* cur = old_list; cur; cur = cur->next) {
            last = cur;
            if (same_text(cur->str, add->str)) {
                found = 1;
                break;
            }
        }
        if (!found) {
            while (last->next) last = last->next;
            last->next = create_string_list(add->str);
        }
    }
    return old_list;
}

string_list* clone_string_list(string_list* list) {
    string_list* head = NULL;
    string_list* tail = NULL;
    // The parameter serves as the cursor; the kept tail makes the copy a single pass.
    for (; list; list = list->next) {
        list_link(head, tail, create_string_list(list->str));
    }
    return head;
}

// Null entries are skipped, so unlike in same_text a null never matches a null.
int string_list_has(string_list* list, const char* value) {
    if (!value) return 0;
    for (; list; list = list->next)
        if (list->str && strcmp(list->str, value) == 0) return 1;
    return 0;
}
