// Reader of the project's own XML files.
#include "registry/manifest.h"

#include <limits.h>
#include <string.h>

#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "config/layout.h"
#include "platform/platform.h"

namespace {

bool value_cut = false;  // a value found since the last read did not fit

// Appends value to name when it fits the CLI_XML_VALUE_MAX characters of
// name; else notes that it did not.
void append_value(char* name, const char* value) {
    size_t len = strlen(name);
    size_t n = strlen(value);
    if (len > CLI_XML_VALUE_MAX || n > CLI_XML_VALUE_MAX - len) {
        value_cut = true;
        return;
    }
    memcpy(name + len, value, n);
    name[len + n] = '\0';
}

}  // namespace

void _get_attr_from_xml(plugin_tag* a_node, char* attr, char* prop, char* name) {
    for (xmlNode* cur = a_node; cur; cur = cur->next) {
        if (cur->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(cur->name), attr) == 0) {
            if (prop) {
                xmlChar* value = xmlGetProp(cur, reinterpret_cast<const xmlChar*>(prop));
                bool found = value && *value;
                if (found) append_value(name, reinterpret_cast<const char*>(value));
                if (value) xmlFree(value);
                if (found) return;
            } else {
                xmlNode* first = cur->children;
                if (first && first->type != XML_ELEMENT_NODE && first->content && *first->content) {
                    append_value(name, reinterpret_cast<const char*>(first->content));
                    return;
                }
            }
        }
        _get_attr_from_xml(cur->children, attr, prop, name);
    }
}

int get_attr_from_xml(char* xmlfile_path, char* attr, char* prop, char* name) {
    // Read as a regular file of bounded size first: a FIFO in its place
    // would make the parser wait for a writer.
    std::string text;
    int read = plat_read_regular_file(xmlfile_path, &text, NULL, VOK_FILE_READ_MAX);
    if (read == PLAT_READ_TOO_LARGE) return XML_FILE_TOO_LARGE;
    if (read != 0 || text.size() > INT_MAX) return 0;
    owned_plugin_doc doc(xmlReadMemory(text.data(), (int)text.size(), xmlfile_path, NULL, 0));
    if (!doc) return 0;
    value_cut = false;
    _get_attr_from_xml(xmlDocGetRootElement(doc.get()), attr, prop, name);
    if (!value_cut) return 1;
    name[0] = '\0';
    return XML_VALUE_TOO_LONG;
}
