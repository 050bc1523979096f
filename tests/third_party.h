// The third-party projects built through the sample SDK by the end-to-end
// tests and the benchmarks: where their fetched sources are
// (scripts/third-party puts them in build/third-party/) and what a lua
// project adds on the make include.
#ifndef VOK_THIRD_PARTY_H
#define VOK_THIRD_PARTY_H

#include <filesystem>
#include <string>

namespace vt {

// What a lua project adds: lua's src/Makefile run in the output folder, on
// links to its sources, with the target's tools and flags.
const char kLuaMakefile[] =
    "# Lua's own src/Makefile, run in the target's output folder on links to its sources.\n"
    "include $(VOK_MK)\n"
    "all:\n"
    "\tmkdir -p $(OUT) && ln -sf $(CURDIR)/src/* $(OUT)/\n"
    "\t$(MAKE) -C $(OUT) linux CC=\"$(CC) -std=gnu99\" AR=\"$(AR) rc\" RANLIB=$(RANLIB) \\\n"
    "\t  MYCFLAGS=\"$(CONFIG_CFLAGS) $(SDK_CFLAGS)\" MYLDFLAGS=\"$(SDK_LDFLAGS)\"\n"
    "clean:\n"
    "\t$(MAKE) -C $(OUT) clean\n";

// A lua script and the start of what it prints.
const char kLuaScript[] =
    "local squares = {}\n"
    "for i = 1, 5 do squares[#squares + 1] = i * i end\n"
    "print(table.concat(squares, \" \"), string.format(\"%.1f\", math.sqrt(2)), _VERSION)\n";
const char kLuaScriptPrints[] = "1 4 9 16 25\t1.4\tLua 5.";

// The fetched source tree of a project (zlib, lua) below the source folder
// source_root; empty when it was not fetched.
inline std::string third_party_dir(const std::string& source_root, const std::string& name) {
    std::string dir = source_root + "/build/third-party/" + name;
    std::error_code ec;
    return std::filesystem::exists(dir, ec) ? dir : "";
}

}  // namespace vt

#endif
