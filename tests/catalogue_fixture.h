// Fixture for the registry and catalogue tests: a temporary installation
// whose plugin folder the test fills with descriptors before start-up.
#ifndef VOK_CATALOGUE_FIXTURE_H
#define VOK_CATALOGUE_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "common/vok_types.h"
#include "config/layout.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "registry/plugin.h"
#include "test_install.h"
#include "test_util.h"

namespace vt {

// Takes a fresh string out of the library; nullopt for none.
inline std::optional<std::string> take(char* s) {
    if (!s) return std::nullopt;
    std::string out(s);
    free(s);
    return out;
}

// Standard output printed while fn runs.
inline std::string printed(const std::function<void()>& fn) {
    testing::internal::CaptureStdout();
    fn();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

inline std::string rootstrap_xml(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<extension point=\"rootstrapDefinition\">" + body +
           "</extension>\n";
}
inline std::string toolchain_xml(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<extension point=\"toolchainDefinition\">" + body +
           "</extension>\n";
}
inline std::string target_xml(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<extension point=\"targetDefinition\">" + body +
           "</extension>\n";
}

// The library pointed at an installation whose plugin folder each test
// fills before start().
class CatalogueTest : public ::testing::Test {
protected:
    Installation inst;
    std::string plugin_dir;

    void SetUp() override {
        inst.use(1);
        get_print_level();  // settings load once per process, from a file that exists
        plugin_dir = get_plugin_base_dir();
    }

    void TearDown() override {
        unload_catalogues();
    }

    // Path of a file in the plugin folder.
    std::string plugin_file(const std::string& name) const {
        return plugin_dir + PLAT_SEP_STR + name;
    }
    void put(const std::string& name, const std::string& content) const {
        write_file(plugin_file(name), content);
    }

    // The given file names of the plugin folder in the order that the registry
    // (and so every catalogue) loads them: by name, in byte order.
    std::vector<std::string> in_listing_order(const std::vector<std::string>& files) const {
        std::vector<std::string> names, out;
        plat_list_dir(plugin_dir.c_str(), &names);
        std::sort(names.begin(), names.end());
        for (const auto& n : names)
            if (std::find(files.begin(), files.end(), n) != files.end()) out.push_back(n);
        return out;
    }

    // The start-up sequence of both commands.
    void start() {
        load_catalogues(plugin_dir.data());
    }
};

}  // namespace vt

#endif
