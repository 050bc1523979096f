// SDK variable expansion: any text, with any ids of a running action,
// expands without fault and never grows past its limit.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/expansion.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (fuzz::use_installation(), true);
    (void)ready;
    auto words = fuzz::words_of(data, size);
    while (words.size() < 4) words.emplace_back();
    set_target_id(&words[1][0]);
    set_toolchain_id(&words[2][0]);
    set_rootstrap_id(&words[3][0]);
    char* out = tag_checker(&words[0][0]);
    FUZZ_CHECK(out != NULL);
    size_t len = strlen(out);
    FUZZ_CHECK(len <= words[0].size() || len <= VOK_CMD_SIZE - 1);
    free(out);
    free_target_id();
    free_toolchain_id();
    free_rootstrap_id();
    return 0;
}
