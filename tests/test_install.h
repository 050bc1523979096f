// The tests' one temporary installation, the settings writer and the
// catalogue start-up that the fixtures share.
#ifndef VOK_TEST_INSTALL_H
#define VOK_TEST_INSTALL_H

#include <string>
#include <utility>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "common/vok_types.h"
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

// Takes a string list out of the library: its texts, then frees it.
inline std::vector<std::string> take(string_list* list) {
    std::vector<std::string> out;
    for (string_list* e = list; e; e = e->next) out.push_back(e->str ? e->str : "(null)");
    if (list) remove_string_list(list);
    return out;
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

// ` name="value"` for each attribute, in the order given.
inline std::string xml_attrs(const Attrs& attrs) {
    std::string out;
    for (const auto& a : attrs) out += " " + a.first + "=\"" + xml_escape(a.second) + "\"";
    return out;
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

// The one temporary installation of the tests: an SDK root <tmp>/<sdk_name>,
// its installation folder tools/vok with bin/ and plugins/, and a workspace
// for projects. Commands run against it as they are (install_command); an
// in-process test points the library at it with a settings file, either
// through the print-level constructor or through use().
//
//   Installation inst;                       // or Installation inst("My SDK")
//   inst.add_rootstrap({{"id", "r1"}, {"version", "2.4"}, {"architecture", "i386"},
//                       {"supportToolchainType", "gcc"}});
//   inst.install_command("vok_make");        // the built command, linked or copied
//   inst.install_recorder("vok");            // argrec as bin/vok
//   std::string debug = inst.add_project("app", manifest_xml("org.example.app"));
//
//   Installation inst(2);                    // in-process, at print level 2
class Installation {
public:
    explicit Installation(const std::string& sdk_name = "sdk")
        : sdk_root_(tmp_.sub(sdk_name)),
          install_dir_(u8((u8(sdk_root_) / "tools" / "vok").make_preferred())),
          workspace_(tmp_.sub("workspace")) {
        fs::create_directories(u8(install_dir_) / "bin");
        fs::create_directories(u8(install_dir_) / "plugins");
        fs::create_directories(u8(workspace_));
        set_env("ARGREC_LOG", argrec_log().c_str());
        set_env("ARGREC_STATUS", "0");
    }
    explicit Installation(int print_level) : Installation() { use(print_level); }
    ~Installation() {
        if (!used_) return;
        char empty[] = "";
        set_install_base_dir(empty);
        unload_vok_config();
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // Writes the settings file at print_level and points the library at this
    // installation; the settings load again at the next query.
    void use(int print_level = 1) {
        used_ = true;
        set_print_level(print_level);
        std::string copy = install_dir_;
        set_install_base_dir(&copy[0]);
    }
    // Rewrites the settings file and makes the next query load it.
    void set_print_level(int level) {
        write_settings(level);
        unload_vok_config();
    }
    // The settings file with its default keys (vok_make writes it itself when
    // missing; in-process tests need it before the first levelled message).
    void write_settings(int print_level = 1) const { write_settings_file(install_dir_, print_level); }

    const std::string& root() const { return tmp_.path(); }
    const std::string& sdk_root() const { return sdk_root_; }
    const std::string& install_dir() const { return install_dir_; }
    const std::string& dir() const { return install_dir_; }  // the installation folder
    const std::string& workspace() const { return workspace_; }
    std::string cfg() const { return install_dir_ + "/vok.cfg"; }
    std::string plugin_dir() const { return join(install_dir_, "plugins"); }
    std::string plugin_file(const std::string& id) const { return join(plugin_dir(), id + ".xml"); }
    // Path of a program in bin/ (".exe" added on Windows).
    std::string bin(const std::string& name) const {
        return join(join(install_dir_, "bin"), fs::path(command_path(name)).filename().string());
    }
    std::string argrec_log() const { return join(tmp_.path(), "argrec.log"); }

    // A descriptor file <plugins>/<file_id>.xml holding body inside the
    // extension element of the given point.
    void add_descriptor(const std::string& file_id, const std::string& point, const std::string& body) const {
        write_file(plugin_file(file_id), "<?xml version=\"1.0\"?>\n<extension point=\"" + point + "\">\n" +
                                             body + "\n</extension>\n");
    }
    // Rootstrap descriptor named after its id (the attribute "id").
    void add_rootstrap(const Attrs& attrs) const {
        add_descriptor(attr(attrs, "id"), "rootstrapDefinition", "  <rootstrap" + xml_attrs(attrs) + "/>");
    }
    // Toolchain descriptor named after its id, with property key/value pairs.
    void add_toolchain(const Attrs& attrs, const Attrs& properties = {}) const {
        std::string body = "  <toolchain" + xml_attrs(attrs) + ">\n";
        for (const auto& p : properties) body += "    <property" + xml_attrs({{"key", p.first}, {"value", p.second}}) + "/>\n";
        add_descriptor(attr(attrs, "id"), "toolchainDefinition", body + "  </toolchain>");
    }
    void add_target(const std::string& id, const std::string& rootstrap_id, const std::string& toolchain_id) const {
        add_descriptor(id, "targetDefinition",
                       "  <target" + xml_attrs({{"id", id}, {"name", id}, {"rootstrapId", rootstrap_id},
                                                {"toolchainId", toolchain_id}}) + "/>");
    }

    // Puts a built command, or the argument recorder under a command's name,
    // into bin/. Never a symbolic link: the installation folder comes from the
    // real path of the executable, which a hard link keeps as its own.
    void install_command(const std::string& name) const { place_program(command_path(name), bin(name), true); }
    void install_recorder(const std::string& as_name) const { place_program(helper_path("argrec"), bin(as_name), false); }

    // A project folder <workspace>/<name> with a Debug folder and, when the
    // text is not empty, a zavri-manifest.xml. Returns the Debug folder.
    std::string add_project(const std::string& name, const std::string& manifest) const {
        std::string proj = join(workspace_, name);
        fs::create_directories(u8(proj) / "Debug");
        if (!manifest.empty()) write_file(join(proj, "zavri-manifest.xml"), manifest);
        return join(proj, "Debug");
    }

private:
    static std::string join(const std::string& a, const std::string& b) {
        return u8((u8(a) / u8(b)).make_preferred());
    }
    static std::string attr(const Attrs& attrs, const std::string& key) {
        for (const auto& a : attrs)
            if (a.first == key) return a.second;
        return "noid";
    }
    // A command may be a large static binary: it is hard-linked where the
    // file system allows, else copied. The old file goes first, so that
    // nothing is ever written through a link into the build's own binary.
    static void place_program(const std::string& from, const std::string& to, bool may_link) {
        fs::remove(u8(to));
#ifndef _WIN32  // the Windows build's commands are small; wine's links are not relied on
        std::error_code ec;
        if (may_link) {
            fs::create_hard_link(u8(from), u8(to), ec);
            if (!ec) return;
        }
#else
        (void)may_link;
#endif
        fs::copy_file(u8(from), u8(to));
        fs::permissions(u8(to), fs::perms::owner_all, fs::perm_options::add);
    }

    TempDir tmp_;
    std::string sdk_root_;
    std::string install_dir_;
    std::string workspace_;
    bool used_ = false;
};

}  // namespace vt

#endif
