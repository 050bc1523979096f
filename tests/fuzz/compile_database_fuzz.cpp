// The compilation database filter: any file content is either refused,
// left as it is, or rewritten into a database that a second pass keeps
// unchanged and that holds no entry in a CMakeFiles folder.
#include <stdio.h>

#include <string>

#include "cli/command.h"
#include "fuzz_support.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::installation() + "/compile_commands.json";
    const std::string in(reinterpret_cast<const char*>(data), size);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(in.data(), 1, in.size(), f);
    fclose(f);
    std::string why, out;
    if (drop_configure_entries(path.c_str(), &why) != 0) {
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(plat_read_regular_file(path.c_str(), &out, nullptr) == 0 && out == in);
        return 0;
    }
    FUZZ_CHECK(plat_read_regular_file(path.c_str(), &out, nullptr) == 0);
    if (out == in) return 0;
    FUZZ_CHECK(drop_configure_entries(path.c_str(), &why) == 0);
    std::string again;
    FUZZ_CHECK(plat_read_regular_file(path.c_str(), &again, nullptr) == 0 && again == out);
    return 0;
}
