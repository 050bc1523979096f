// Reader of the project's own XML files (zavri-manifest.xml, unittest.xml):
// the values of elements or attributes of one name, found anywhere below the
// root.
// Ownership: results go into the caller's buffer; the document read is freed
// before returning.
#ifndef REGISTRY_MANIFEST_H
#define REGISTRY_MANIFEST_H

#include "registry/plugin.h"

// Longest value read from a project file.
#define CLI_XML_VALUE_MAX 512

// Appends the found values to name (CLI_XML_VALUE_MAX + 1 bytes, empty at the
// start). 1 when the file parsed; 0 when it is missing, no regular file or
// does not parse; XML_FILE_TOO_LARGE when it is larger than VOK_FILE_READ_MAX
// (not read); XML_VALUE_TOO_LONG, with name emptied, when the values found
// do not fit.
enum { XML_FILE_TOO_LARGE = -1, XML_VALUE_TOO_LONG = -2 };
int get_attr_from_xml(char* xmlfile_path, char* attr, char* prop, char* name);
// The search itself over a chain of sibling elements (the name callers of
// this interface have always used).
void _get_attr_from_xml(  // NOLINT(bugprone-reserved-identifier)
    plugin_tag* a_node, char* attr, char* prop, char* name);

#endif
