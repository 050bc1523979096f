// vok_make: builds the project whose folder is the parent of the working
// directory, for a platform, architecture, toolchain and project type, by
// finding (or creating) the target and running "<installation>/bin/vok action".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/explanation.h"
#include "cli/inspection.h"
#include "cli/make_options.h"
#include "cli/resolution.h"
#include "cli/startup.h"
#include "common/text.h"
#include "config/layout.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "registry/plugin.h"

namespace {

const size_t FIELD_MAX = VOK_PATH_SIZE - 1;
const size_t OPS_MAX = VOK_CMD_SIZE - 1;

const char USAGE_TEXT[] =
    "\tvok_make\t[-v|--version]\t\t\t*platform version\n"
    "\t\t\t[-n|--name]\t\t\tplatform name\n"
    "\t\t\t[-r|--root_id]\t\t\t*rootstrap id\n"
    "\t\t\t[-a|--arch]\t\t\t*architecture\n"
    "\t\t\t[-t|--toolchain]\t\t*toolchain\n"
    "\t\t\t[-p|--project_type]\t\t*project type (app/sharedLib/staticLib)\n"
    "\t\t\t[-c|--configuration]\t\tbuild configuration (Debug/Release)\n"
    "\t\t\tmake option";

const char EXAMPLES_TEXT[] =
    "\n\t$ vok_make -v \"Mobile 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" all"
    "\n\t$ vok_make -v \"Mobile 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" clean"
    "\n\t$ vok_make -v \"Mobile 2.4\" -a \"armel\" -t \"GCC-4.9\" -p \"sharedLib\" all -j4"
    "\n\t$ vok_make -v \"Mobile 2.4\" -n \"Zavri Emulator 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" all"
    "\n\t$ vok_make -r \"mobile-2.4-emulator.core\" -a \"armel\" -t \"GCC-4.9\" -p \"sharedLib\" all -j4";

void print_usage_and_examples(void) {
    print_cli_usage(USAGE_TEXT);
    printf("\n");
    print_cli_example(EXAMPLES_TEXT);
}

// A label, every value followed by ", ", and a line end; releases the list.
void print_value_list(const char* label, string_list* list) {
    printf("%s", label);
    for (string_list* it = list; it; it = it->next) printf("%s, ", it->str ? it->str : "(null)");
    printf("\n");
    remove_string_list(list);
}

void print_help(void) {
    print_usage_and_examples();
    printf("\n");
    print_value_list("Platform Versions:\t", get_rootstrap_versions());
    print_value_list("Toolchains:\t\t", get_toolchain_names());
    print_value_list("Architectures:\t\t", get_toolchain_archs());
    print_sdk_section();
}

void print_too_long(const char* what, size_t max) {
    char msg[256];
    snprintf(msg, sizeof msg, "%s longer than %zu characters.", what, max);
    print_cli_error(msg);
}

void set_field(char* field, const char* value) { snprintf(field, FIELD_MAX + 1, "%s", value); }

}  // namespace

int main(int argc, char** argv) {
    plat_init_main(&argc, &argv);
    char cmd[VOK_CMD_SIZE] = {0};
    char pwd[VOK_PATH_SIZE] = {0};
    char platform_ver[VOK_PATH_SIZE] = {0};
    char platform_name[VOK_PATH_SIZE] = {0};
    char root_id[VOK_PATH_SIZE] = {0};
    char build_configuration[VOK_PATH_SIZE] = {0};
    char arch[VOK_PATH_SIZE] = {0};
    char toolchain_arg[VOK_PATH_SIZE] = {0};
    char project_type[VOK_PATH_SIZE] = {0};
    // Room for the key prefix too, so that a long project type is never cut.
    char real_project_type[VOK_PATH_SIZE + sizeof(CLI_ARTEFACT_TYPE_PREFIX)] = {0};
    char ops[VOK_CMD_SIZE] = {0};
    char reference_proj_path[VOK_PATH_SIZE] = {0};
    char* pproj_path = NULL;
    char* psdk_path = NULL;
    char* app_id = NULL;
    char* ptarget_id = NULL;
    int ret = -1;

    start_up_commands();

    // In the order of the option table.
    char* const fields[MAKE_VALUE_OPTION_COUNT] = {
        arch, toolchain_arg, platform_ver, platform_name, build_configuration, project_type, root_id};

    std::vector<std::string> make_options;
    for (int arg_count = 1; arg_count < argc; ++arg_count) {
        const char* arg = argv[arg_count];
        int option = find_make_value_option(arg);
        if (option >= 0) {
            if (arg_count + 1 >= argc) {
                print_usage_and_examples();
                return -1;
            }
            set_field(fields[option], argv[++arg_count]);
        } else if (compare_str(arg, "--help") || compare_str(arg, "-h")) {
            print_help();
            return 0;
        } else {
            make_options.push_back(arg);
        }
    }
    // Each make option must reach make as the one word it is here.
    std::string joined_ops = join_make_options(make_options);

    if (is_empty(arch) || is_empty(toolchain_arg) || is_empty(project_type)) {
        print_cli_error("Toolchain, architecture and project_type should be set.");
        if (argc == 1) {
            print_cli_usage(USAGE_TEXT);
            printf("Run vok_make --help for the platforms, architectures and toolchains of this SDK.\n");
        }
        return -1;
    }
    if (is_empty(platform_ver) && is_empty(root_id)) {
        print_cli_error("Platform version or rootstrap ID should be set.");
        return -1;
    }
    if (joined_ops.size() > OPS_MAX) {
        print_too_long("Make options are", OPS_MAX);
        return -1;
    }
    memcpy(ops, joined_ops.c_str(), joined_ops.size() + 1);

    if (plat_getcwd(pwd, FIELD_MAX) != 0) {
        print_cli_error("Cannot read the working directory.");
        return -1;
    }
    pproj_path = get_project_path(pwd);
    psdk_path = get_sdk_path(pwd);
    owned_text proj_path_owner(pproj_path), sdk_path_owner(psdk_path);

    if (strncmp(project_type, "sharedLib", 9) == 0 || strncmp(project_type, "staticLib", 9) == 0) {
        app_id = copy_text("");
    } else {
        app_id = get_appid(pproj_path, reference_proj_path);
        if (!app_id) {
            print_cli_error("Error is occurred while getting ID from manifest.xml");
            return -1;
        }
    }

    owned_text app_id_owner(app_id);

    print_project_root_hint(pwd, pproj_path);

    if (is_empty(build_configuration)) set_field(build_configuration, "Debug");

    if (is_set_value(platform_ver)) printf("PLATFORM_VER\t: %s\n", platform_ver);
    if (is_set_value(platform_name)) printf("PLATFORM_NAME\t: %s\n", platform_name);
    if (is_set_value(root_id)) printf("ROOTSTRAP_ID\t: %s\n", root_id);
    printf("ARCHITECTURE\t: %s\n", arch);
    printf("TOOLCHAIN\t: %s\n", toolchain_arg);
    printf("BUILD_CONFIG\t: %s\n", build_configuration);
    printf("PROJECT_TYPE\t: %s\n", project_type);
    printf("PROJECT_PATH\t: %s\n", pproj_path);
    printf("SDK_PATH\t: %s\n", psdk_path);
    if (is_set_value(reference_proj_path)) printf("REFERENCE_PROJ\t: %s\n", reference_proj_path);
    printf("APPLICATION_ID\t: %s\n", app_id);

    snprintf(real_project_type, sizeof real_project_type, "%s.%s", CLI_ARTEFACT_TYPE_PREFIX, project_type);

    if (is_empty(root_id))
        ptarget_id = get_target(platform_name, platform_ver, arch, toolchain_arg, real_project_type);
    else
        ptarget_id = get_target_by_root_id(root_id, arch, toolchain_arg, real_project_type);
    if (!ptarget_id) {
        print_cli_error("Failed to create target.");
        const cli_request request = {platform_ver, platform_name, root_id, arch, toolchain_arg, project_type};
        explain_unresolved_request(&request);
        return -1;
    }
    owned_text target_id_owner(ptarget_id);

    // Target creation was the last XML work of the run.
    release_xml_parser();

    int composed = compose_make_command(cmd, sizeof cmd, get_install_dir(), ptarget_id, ops, pproj_path,
                                        psdk_path, app_id, build_configuration);
    if (composed == -2) {
        print_cli_error("The installation folder holds a double quote: vok cannot be run from it.");
        return -1;
    }
    if (composed != 0) {
        print_too_long("The build command is", OPS_MAX);
        return -1;
    }

    // Our lines must reach the console before the build's own.
    fflush(stdout);
    ret = plat_run(cmd);
    if (ret != 0) {
        char msg[64];
        snprintf(msg, sizeof msg, "The build failed (status %d).", ret);
        print_cli_error(msg);
    }

    return ret == 0 ? 0 : -1;
}
