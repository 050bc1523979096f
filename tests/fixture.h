// Fixture installations for end-to-end tests of the built commands: an SDK
// root, its installation folder with bin/ and plugins/ (rootstrap, toolchain
// and target descriptors), a workspace of projects, and a runner that starts
// a command in a chosen folder and collects its standard output and status.
//
//   Installation inst;                       // or Installation inst("My SDK")
//   inst.add_rootstrap({{"id", "r1"}, {"version", "2.4"}, {"architecture", "i386"},
//                       {"supportToolchainType", "gcc"}});
//   inst.add_toolchain({{"id", "t1"}, {"name", "GCC-4.9"}, {"architecture", "i386"},
//                       {"toolchainType", "gcc"}}, {{"PROJECT_TYPE", artefact_type("app")}});
//   inst.install_command("vok_make");        // the built command, linked or copied
//   inst.install_recorder("vok");            // argrec as bin/vok
//   std::string debug = inst.add_project("app", manifest_xml("org.example.app"));
//   RunResult r = run_in(debug, {inst.bin("vok_make"), "-v", "2.4", ...});
//   auto runs = read_argrec(inst.argrec_log());
#ifndef VOK_TEST_FIXTURE_H
#define VOK_TEST_FIXTURE_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "test_install.h"
#include "test_util.h"

namespace vt {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// ` name="value"` for each attribute, in the order given.
inline std::string xml_attrs(const Attrs& attrs) {
    std::string out;
    for (const auto& a : attrs) out += " " + a.first + "=\"" + xml_escape(a.second) + "\"";
    return out;
}

// The key a toolchain's PROJECT_TYPE holds for a project type.
inline std::string artefact_type(const std::string& project_type) {
    return "org.zavri.nativecore.buildArtefactType." + project_type;
}

// A manifest with one ui-application element (no appid attribute when empty).
inline std::string manifest_xml(const std::string& appid) {
    return "<?xml version=\"1.0\"?>\n<manifest>\n  <ui-application" +
           (appid.empty() ? std::string() : xml_attrs({{"appid", appid}})) + "/>\n</manifest>\n";
}

// One word of a command line, quoted by the Windows argument rules when needed.
inline std::string quote_arg(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

struct RunResult {
    int status;
    std::string out;
};

// Runs the words as one command in folder dir through the platform runner
// (no shell or command processor between) and returns its exit status and
// standard output, collected in a file, with CR LF line ends read as LF. The
// built commands release nothing at exit by design, so leak detection is off
// for them.
inline RunResult run_in(const std::string& dir, const std::vector<std::string>& words) {
    set_env("ASAN_OPTIONS", "detect_leaks=0");
    std::string line;
    for (const auto& w : words) line += (line.empty() ? "" : " ") + quote_arg(w);
    RunResult r{-1, ""};
    TempDir out_dir;
    const std::string out_file = out_dir.sub("stdout");
    char saved_cwd[4096] = {0};
    if (plat_getcwd(saved_cwd, sizeof saved_cwd) != 0 || plat_chdir(dir.c_str()) != 0) return r;
    FILE* out = std::fopen(out_file.c_str(), "wb");
    if (out) {
        std::fflush(stdout);
#ifdef _WIN32  // the C runtime's names for the descriptor calls
        int saved_out = _dup(1);
        _dup2(_fileno(out), 1);
        r.status = plat_run(line.c_str());
        std::fflush(stdout);
        _dup2(saved_out, 1);
        _close(saved_out);
#else
        int saved_out = dup(1);
        dup2(fileno(out), 1);
        r.status = plat_run(line.c_str());
        std::fflush(stdout);
        dup2(saved_out, 1);
        close(saved_out);
#endif
        std::fclose(out);
    }
    plat_chdir(saved_cwd);
    const std::string raw = read_file(out_file);
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) r.out += raw[i];
    return r;
}

// True for the status of a program that ended with exit(-1).
inline bool is_status_minus_one(int status) { return status == -1 || status == 255; }

class Installation {
public:
    // sdk_name: the SDK root's folder name (may hold blanks).
    explicit Installation(const std::string& sdk_name = "sdk")
        : sdk_root_(tmp_.sub(sdk_name)),
          install_dir_(u8((u8(sdk_root_) / "tools" / "vok-cli").make_preferred())),
          workspace_(tmp_.sub("workspace")) {
        fs::create_directories(u8(install_dir_) / "bin");
        fs::create_directories(u8(install_dir_) / "plugins");
        fs::create_directories(u8(workspace_));
        set_env("ARGREC_LOG", argrec_log().c_str());
        set_env("ARGREC_STATUS", "0");
    }

    const std::string& root() const { return tmp_.path(); }
    const std::string& sdk_root() const { return sdk_root_; }
    const std::string& install_dir() const { return install_dir_; }
    const std::string& workspace() const { return workspace_; }
    std::string plugin_dir() const { return join(install_dir_, "plugins"); }
    std::string plugin_file(const std::string& id) const { return join(plugin_dir(), id + ".xml"); }
    // Path of a program in bin/ (".exe" added on Windows).
    std::string bin(const std::string& name) const {
        return join(join(install_dir_, "bin"), fs::path(command_path(name)).filename().string());
    }
    std::string argrec_log() const { return join(tmp_.path(), "argrec.log"); }

    // The settings file with its default keys (vok_make writes it itself when
    // missing; in-process tests need it before the first levelled message).
    void write_settings(int print_level = 1) const { write_settings_file(install_dir_, print_level); }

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
};

}  // namespace vt

#endif
