// Operations on plugin records, and the only layer that touches the XML
// library: element lookup, element copies, attribute and text reads, queries
// and the text writer.
#include "registry/plugin.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/text.h"
#include "common/vok_types.h"
#include "common/vok_util.h"
#include "config/layout.h"
#include "platform/platform.h"
#include "registry/parse_memory.h"

#define PLUGIN_ID_MAX 1024

static const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Fresh heap copy of a library string, which is released here.
static char* take_xml_string(xmlChar* s) {
    if (!s) return NULL;
    char* copy = copy_text(reinterpret_cast<const char*>(s));
    xmlFree(s);
    return copy;
}

static int name_is(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// ---- records ----

// Messages the XML library printed this process: a start-up that drew any is not cached.
static int parse_messages = 0;

// The library's default message printer, counting.
static void print_and_count(void*, const char* fmt, ...) {
    ++parse_messages;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}

int plugin_parse_messages(void) { return parse_messages; }

// A descriptor's document from its bytes, parsed as the file itself would be
// (default options, the encoding it declares; messages name the file).
static xmlDoc* parse_descriptor(const char* file_name, const std::string& text) {
    if (text.size() > INT_MAX) return NULL;
    xmlSetGenericErrorFunc(NULL, print_and_count);
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), file_name, NULL, 0);
    xmlSetGenericErrorFunc(NULL, NULL);
    return doc;
}

plugin* create_plugin(const char* file_name) {
    std::string text;
    if (!file_name || plat_read_regular_file(file_name, &text, NULL, VOK_FILE_READ_MAX) != 0) return NULL;
    return create_plugin_from_text(file_name, text);
}

// Parses the record's file again for a released document: 0, or -1.
static int reload_plugin_doc(plugin* p) {
    if (!p || !p->id) return -1;
    if (p->doc) return 0;
    std::string text;
    if (plat_read_regular_file(p->id, &text, NULL, VOK_FILE_READ_MAX) != 0) return -1;
    parse_memory_outside kept;  // the document stays with its record
    p->doc = parse_descriptor(p->id, text);
    return p->doc ? 0 : -1;
}

plugin_doc* get_plugin_doc(plugin* p) { return reload_plugin_doc(p) == 0 ? p->doc : NULL; }

void release_plugin_doc(plugin* p) {
    if (!p || !p->doc) return;
    xmlFreeDoc(p->doc);
    p->doc = NULL;
}

plugin* create_plugin_from_text(const char* file_name, const std::string& text, const char** why) {
    if (!file_name) return NULL;
    xmlDoc* doc = parse_descriptor(file_name, text);
    plugin* p = create_plugin_from_doc(file_name, doc);
    if (!p && why) *why = doc ? "no extension point" : "not parsed";
    return p;
}

plugin* create_plugin_from_doc(const char* file_name, plugin_doc* parsed) {
    owned_plugin_doc doc(parsed);
    char* point = query_tag(doc.get(), "extension", NULL, NULL, "point");
    if (!point) return NULL;
    plugin* p = static_cast<plugin*>(must_alloc(sizeof(plugin)));
    size_t len = strlen(file_name);
    if (len > PLUGIN_ID_MAX) len = PLUGIN_ID_MAX;
    p->id = static_cast<char*>(must_alloc(len + 1));
    memcpy(p->id, file_name, len);
    p->id[len] = '\0';
    p->extension_id = point;
    p->doc = doc.release();
    return p;
}

plugin* append_plugin(plugin* list, plugin* src) {
    return list_append(list, src);
}

void remove_plugin(plugin* list) {
    while (list) {
        plugin* next = list->next;
        free(list->id);
        free(list->extension_id);
        if (list->doc) xmlFreeDoc(list->doc);
        free(list);
        list = next;
    }
}

// ---- element access ----

plugin_tag_list* create_plugin_tag_list(plugin_tag* tag, const char* tag_name) {
    plugin_tag_list* e = static_cast<plugin_tag_list*>(must_alloc(sizeof(plugin_tag_list)));
    e->tag_name = copy_or_null(tag_name);
    e->tag = tag ? xmlCopyNode(tag, 1) : NULL;
    return e;
}

plugin_tag_list* append_plugin_tag_list(plugin_tag_list* list, plugin_tag_list* src) {
    return list_append(list, src);
}

void remove_plugin_tag_list(plugin_tag_list* list) {
    while (list) {
        plugin_tag_list* next = list->next;
        if (list->tag) xmlFreeNodeList(list->tag);
        free(list->tag_name);
        free(list);
        list = next;
    }
}

// Pre-order walk over tag, its descendants, then its following siblings and
// theirs. Iterative, so that long sibling chains cannot exhaust the stack.
plugin_tag* search_plugin_first_tag(plugin_tag* tag, const char* tag_name) {
    if (!tag_name) return NULL;
    xmlNode* cur = tag;
    int depth = 0;  // levels below the starting one
    while (cur) {
        if (name_is(cur, tag_name)) return cur;
        xmlNode* child = cur->type == XML_ELEMENT_NODE ? xmlFirstElementChild(cur) : NULL;
        if (child) {
            cur = child;
            ++depth;
            continue;
        }
        while (cur && !xmlNextElementSibling(cur)) {
            if (depth == 0) return NULL;
            cur = cur->parent;
            --depth;
        }
        if (cur) cur = xmlNextElementSibling(cur);
    }
    return NULL;
}

plugin_tag* get_plugin_tag(plugin* plg, const char* tag_name) {
    if (!plg || !plg->doc) return NULL;
    xmlNode* root = xmlDocGetRootElement(plg->doc);
    return root ? search_plugin_first_tag(root, tag_name) : NULL;
}

plugin_tag* next_plugin_subtag(plugin_tag* tag, const char* tag_name) {
    if (!tag || !tag_name) return NULL;
    xmlNode* c = xmlNextElementSibling(tag);
    while (c && !name_is(c, tag_name)) c = xmlNextElementSibling(c);
    return c;
}

plugin_tag* first_plugin_subtag(plugin_tag* parent_tag, const char* tag_name) {
    if (!parent_tag || !tag_name) return NULL;
    xmlNode* c = xmlFirstElementChild(parent_tag);
    return c && !name_is(c, tag_name) ? next_plugin_subtag(c, tag_name) : c;
}

plugin_tag_list* get_plugin_subtag_list(plugin_tag* parent_tag, const char* tag_name) {
    plugin_tag_list* head = NULL;
    plugin_tag_list* tail = NULL;
    for (xmlNode* c = first_plugin_subtag(parent_tag, tag_name); c;
         c = next_plugin_subtag(c, tag_name)) {
        plugin_tag_list* e = create_plugin_tag_list(c, tag_name);
        list_link(head, tail, e);
    }
    return head;
}

char* get_plugin_tag_attribute(plugin_tag* ptag, const char* attr) {
    if (!ptag || !attr) return NULL;
    // The usual attribute, one text node, is copied straight from the tree;
    // anything else (entity references, a default from a DTD) goes the long way.
    xmlAttr* a = xmlHasProp(ptag, X(attr));
    if (a && a->type == XML_ATTRIBUTE_NODE && a->children && !a->children->next &&
        a->children->type == XML_TEXT_NODE && a->children->content)
        return copy_text(reinterpret_cast<const char*>(a->children->content));
    return take_xml_string(xmlGetProp(ptag, X(attr)));
}

char* get_plugin_tag_value(plugin_tag* ptag) {
    if (!ptag) return NULL;
    return take_xml_string(xmlNodeGetContent(ptag));
}

plugin_tag* get_plugin_sub_tags(plugin_tag* ptag) {
    return ptag ? xmlFirstElementChild(ptag) : NULL;
}

// An element name of NULL matches nothing; so does an attribute filter that
// lacks either its attribute name or its value.
static int query_matches(xmlNode* node, const char* name, const char* attr, const char* attr_value) {
    if (!name || !name_is(node, name)) return 0;
    if (!attr && !attr_value) return 1;
    if (!attr || !attr_value) return 0;
    xmlChar* v = xmlGetProp(node, X(attr));
    int same = v && strcmp(reinterpret_cast<const char*>(v), attr_value) == 0;
    if (v) xmlFree(v);
    return same;
}

// Walks node, then (for a non-matching element) its children, then its
// following siblings: the document order from node on. Stops at the first match.
static char* query_tag_loop(xmlNode* node, const char* name, const char* attr,
                            const char* attr_value, const char* find_attr) {
    xmlNode* stop = node ? node->parent : NULL;
    xmlNode* cur = node;
    while (cur) {
        if (cur->type == XML_ELEMENT_NODE) {
            if (query_matches(cur, name, attr, attr_value))
                return find_attr ? take_xml_string(xmlGetProp(cur, X(find_attr))) : NULL;
            if (cur->children) {
                cur = cur->children;
                continue;
            }
        }
        while (cur && !cur->next) {
            cur = cur->parent;
            if (cur == stop) return NULL;
        }
        if (cur) cur = cur->next;
    }
    return NULL;
}

char* query_tag(plugin_doc* doc, const char* name, const char* attr, const char* attr_value,
                const char* find_attr) {
    if (!doc) return NULL;
    xmlNode* root = xmlDocGetRootElement(doc);
    return root ? query_tag_loop(root, name, attr, attr_value, find_attr) : NULL;
}

// ---- writing ----

plugin_writer* create_writer(plugin_doc** doc) {
    return doc ? xmlNewTextWriterDoc(doc, 0) : NULL;
}

int start_write_doc(plugin_writer* writer) {
    return writer ? xmlTextWriterStartDocument(writer, NULL, NULL, NULL) : -1;
}

int start_write_elm(plugin_writer* writer, const char* name) {
    return writer && name ? xmlTextWriterStartElement(writer, X(name)) : -1;
}

int write_attr(plugin_writer* writer, const char* name, const char* constant) {
    return writer && name && constant ? xmlTextWriterWriteAttribute(writer, X(name), X(constant)) : -1;
}

int write_string(plugin_writer* writer, const char* content) {
    return writer && content ? xmlTextWriterWriteString(writer, X(content)) : -1;
}

int end_write_elm(plugin_writer* writer) {
    return writer ? xmlTextWriterEndElement(writer) : -1;
}

int end_write_doc(plugin_writer* writer) {
    return writer ? xmlTextWriterEndDocument(writer) : -1;
}

void free_writer(plugin_writer* writer) {
    if (writer) xmlFreeTextWriter(writer);
}

void free_doc(plugin_doc* doc) {
    if (doc) xmlFreeDoc(doc);
}

int save_doc_file(plugin_doc* doc, const char* filename, std::string* why) {
    if (!doc || !filename) return -1;
    xmlChar* text = NULL;
    int len = 0;
    xmlDocDumpMemory(doc, &text, &len);
    if (!text || len <= 0) {
        if (text) xmlFree(text);
        if (why) *why = "the document could not be serialised";
        return -1;
    }
    int replaced = plat_replace_file(filename, reinterpret_cast<const char*>(text), (size_t)len, 0, why);
    xmlFree(text);
    return replaced == 0 ? len : -1;
}

void release_xml_parser(void) { xmlCleanupParser(); }
