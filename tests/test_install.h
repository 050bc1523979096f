// A temporary installation: SDK root, installation folder two levels below
// it (tools/vok) with bin/ and plugins/, and a settings file at a given print
// level. The library is pointed at it and its settings are reloaded. Also
// the settings writer and the catalogue start-up that other fixtures share.
#ifndef VOK_TEST_INSTALL_H
#define VOK_TEST_INSTALL_H

#include <string>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "config/layout.h"
#include "config/settings.h"
#include "registry/plugin.h"
#include "test_util.h"

namespace vt {

// Line end of files written in text mode.
#ifdef _WIN32  // the C runtime stores a line end as CR LF there
inline const std::string text_eol = "\r\n";
#else
inline const std::string text_eol = "\n";
#endif

// The path with every backslash turned into "/", as folder variables give it.
inline std::string forward_slashes(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Writes the settings file of installation folder install_dir with its
// default keys at the given print level.
inline void write_settings_file(const std::string& install_dir, int print_level) {
    write_file(install_dir + "/vok.cfg",
               "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=" + std::to_string(print_level) + "\n");
}

// The commands' start-up sequence: the registry of plugin_dir, then the
// rootstrap, toolchain and target catalogues (the registry keeps the
// pointer, so plugin_dir must outlive them); and its undoing.
inline void load_catalogues(char* plugin_dir) {
    initialize_plugins(plugin_dir);
    initialize_rootstrap_mgt();
    initialize_toolchain_mgt();
    initialize_target_mgt();
}
inline void unload_catalogues() {
    finalize_target_mgt();
    finalize_toolchain_mgt();
    finalize_rootstrap_mgt();
    finalize_plugins();
}

class TestInstall {
public:
    explicit TestInstall(int print_level = 1) {
        dir_ = root_.sub("tools/vok");
        fs::create_directories(dir_ + "/bin");
        fs::create_directories(fs::path(dir_) / "plugins");
        set_print_level(print_level);
        std::string copy = dir_;
        set_install_base_dir(&copy[0]);
    }
    ~TestInstall() {
        char empty[] = "";
        set_install_base_dir(empty);
        unload_vok_config();
    }
    TestInstall(const TestInstall&) = delete;
    TestInstall& operator=(const TestInstall&) = delete;

    // Rewrites the settings file and makes the next query load it.
    void set_print_level(int level) {
        write_settings_file(dir_, level);
        unload_vok_config();
    }
    const std::string& dir() const { return dir_; }          // installation folder
    const std::string& sdk_root() const { return root_.path(); }
    std::string cfg() const { return dir_ + "/vok.cfg"; }

private:
    TempDir root_;
    std::string dir_;
};

}  // namespace vt

#endif
