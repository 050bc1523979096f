// Tag references: any reference splits into its fields without fault and is
// looked up in a small registry without fault.
#include <stdlib.h>

#include <string>

#include "engine/execute_input.h"
#include "fuzz_support.h"
#include "registry/plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string plugins = [] {
        fuzz::use_installation();
        std::string dir = fuzz::installation() + "/plugins";
        FILE* f = fopen((dir + "/data.xml").c_str(), "wb");
        if (!f) abort();
        // A small tree with different shapes to look up: a plain value, a value holding a #{...}
        // reference, and a nested item without a value.
        fputs("<?xml version=\"1.0\"?><extension point=\"dataDefinition\"><item name=\"a\" value=\"1\"/>"
              "<item name=\"b\" value=\"#{VOK_HOME}:x\"><item name=\"c\"/></item></extension>", f);
        fclose(f);
        return dir;
    }();
    // Must stand after plugins, whose initializer writes data.xml; the registry is loaded once and
    // shared by all inputs.
    static bool loaded = (initialize_plugins(&plugins[0]), true);
    (void)loaded;
    std::string value(reinterpret_cast<const char*>(data), size);
    // Cuts at the first zero byte, since the parser gets a C string: "ab\0c" becomes "ab". Without
    // one, find gives npos and the text stays whole.
    value = value.substr(0, value.find('\0'));
    execute_input input = {const_cast<char*>("tag"), &value[0], NULL};
    execute_tag_value* tv = parse_tag_value(&input);
    if (tv) {
        // attr and attr_value are passed on unchecked, so a reference without them is looked up
        // too.
        if (tv->id && tv->name && tv->find_attr) {
            char* found = search_tag(tv->id, tv->name, tv->attr, tv->attr_value, tv->find_attr);
            free(found);
        }
        remove_execute_tag_value(tv);
    }
    return 0;
}
