// The settings reader and select: any settings file reads without fault;
// select then stores the default target whole and keeps every key the file
// had, with its value.
#include <string>
#include <utility>
#include <vector>

#include "config/config_common.h"
#include "config/layout.h"
#include "config/settings.h"
#include "fuzz_support.h"

static std::vector<std::pair<std::string, std::string>> table() {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < get_config_size(); ++i) out.emplace_back(get_key_string(i), get_value_string(i));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last print level line wins: the run stays quiet.
    fuzz::use_installation(std::string(reinterpret_cast<const char*>(data), size) + "\nVOK_PRINT_LEVEL=0\n");
    const std::string cfg = get_vok_config_path();
    read_config_file(cfg.c_str());
    auto before = table();

    char target[] = "fuzz_target-1.x";
    set_default_target(target);
    read_config_file(cfg.c_str());
    FUZZ_CHECK(get_key_value_string("VOK_DEFAULT_TARGET") != NULL);
    FUZZ_CHECK(std::string(get_key_value_string("VOK_DEFAULT_TARGET")) == target);
    FUZZ_CHECK(get_key_value_string("VOK_PRINT_LEVEL") != NULL);
    auto after = table();
    for (const auto& kv : before) {
        if (kv.first == "VOK_DEFAULT_TARGET" || kv.first.empty()) continue;
        bool kept = false;
        for (const auto& now : after) kept = kept || now == kv;
        FUZZ_CHECK(kept);
    }
    return 0;
}
