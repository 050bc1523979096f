// Reader of the project's own XML files.
#include "registry/manifest.h"

#include <string.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

// Appends as much of value as fits the CLI_XML_VALUE_MAX characters of name.
void append_value(char* name, const char* value) {
    size_t len = strlen(name);
    if (len >= CLI_XML_VALUE_MAX) return;
    size_t n = strlen(value);
    if (n > CLI_XML_VALUE_MAX - len) n = CLI_XML_VALUE_MAX - len;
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
    owned_plugin_doc doc(xmlReadFile(xmlfile_path, NULL, 0));
    if (!doc) return 0;
    _get_attr_from_xml(xmlDocGetRootElement(doc.get()), attr, prop, name);
    return 1;
}
