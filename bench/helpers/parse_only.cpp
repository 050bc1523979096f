// The least a start-up can do with a plugin folder: list it, then parse and
// free every *.xml file in it. Linked like the commands, so that the two
// compare as whole processes. Argument: the folder.
#include <libxml/parser.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::vector<std::string> names;
    if (plat_list_dir(argv[1], &names) != 0) return 1;
    int parsed = 0;
    for (const std::string& n : names) {
        if (n.size() < 4 || n.compare(n.size() - 4, 4, ".xml") != 0) continue;
        std::string path = std::string(argv[1]) + "/" + n;
        xmlDoc* doc = xmlReadFile(path.c_str(), NULL, 0);
        if (doc) ++parsed;
        xmlFreeDoc(doc);
    }
    std::printf("%d\n", parsed);
    return 0;
}
