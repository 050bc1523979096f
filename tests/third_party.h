// The third-party projects that end-to-end tests build through the sample
// SDK: their fetched sources (scripts/third-party, into build/third-party/)
// and what a lua project adds on the make include. POSIX only, like the
// sample SDK's toolchains.
#ifndef VOK_THIRD_PARTY_H
#define VOK_THIRD_PARTY_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sdk_fixture.h"
#include "test_util.h"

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

class ThirdPartyTest : public SdkTest {
protected:
    // The fetched source tree of a project; empty when it was not fetched,
    // which fails the test when VOK_REQUIRE_THIRD_PARTY is set (scripts/test
    // sets it) and otherwise skips it.
    std::string source(const std::string& name) {
        std::string dir = std::string(VOK_SOURCE_DIR) + "/build/third-party/" + name;
        if (exists(dir)) return dir;
        if (std::getenv("VOK_REQUIRE_THIRD_PARTY")) ADD_FAILURE() << dir << " is missing";
        return "";
    }

    // A copy of lua's sources as a project on the make include.
    std::string lua_project(const std::string& src) {
        std::string proj = copy_project(src, "lua");
        write_file(proj + "/GNUmakefile", kLuaMakefile);
        return proj;
    }

    // Runs the lua interpreter built for arch on kLuaScript.
    RunResult run_lua(const std::string& arch, const std::string& lua) {
        std::string script = tmp_.sub("squares.lua");
        write_file(script, kLuaScript);
        return run_program(arch, {lua, script});
    }
};

}  // namespace vt

#endif
