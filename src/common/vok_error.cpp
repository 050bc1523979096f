// The numbered error catalogue and the usage texts.
#include "common/vok_error.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "common/output.h"

// Turns error numbers into printed reports and usage texts, and ends the process with status 1
// where asked. A message's position in this table is its number, so the order must match
// vok_error_number. vok_error formats and prints the message, runs the registered listing, then
// calls the quit hook before it exits. For error 2 it hands over to print_usage, which comes back
// to vok_error when it has no text for the type. Listings, hook and report count are process-wide
// and unlocked, and a listing or hook must be set before the report that needs it.
static const char* const messages[] = {
    NULL,
    "ERR001: Target already exists\n",
    "ERR002: Invalid command options. See next usage.\n",
    "ERR003: The target rootstrap \"%s\" does not exist. See following avaiable target rootstraps.\n",
    "ERR004: The toolchain \"%s\" does not exist. See next avaiable toolchain names.\n",
    "ERR005: Invalid target rootstrap configuration. Upgrade is needed.\n",
    "ERR006: Invalid toolchain configuration. Upgrade is needed.\n",
    "ERR007: The target \"%s\" does not exist. See next avaiable target names.\n",
    "ERR008: No default target is selected.\n",
    "ERR009: Invalid execution path used.\n",
    "ERR010: Invalild project path.\n",
    "ERR011: Project must be configured first.\n",
    "ERR012: Package does not exist in the target.\n",
    "ERR013: Excutable files does not exist.\n",
    "ERR014: Invalid mode is used. Use \"emulate\" or \"build\"\n",
    "ERR015: Tool plugin type can't support Rootstrap plugin type\n",
    "ERR016: Target name must start with alphabet and name only include (alphabet, number, ., _, - )\n",
    "ERR017: Target \"%s\" generate is failed\n",
    "ERR018: Project name does not exist in .project file\n",
    "ERR019: %s file does not exist in parent director\n",
    "ERR020: %s file can not open\n",
    "ERR021: Plugin execution failed\n",
    "ERR022: %s Directory does not exist\n",
    "ERR023: %s file does not exist\n",
    "ERR024 : plugin \"%s\" is not exist\n",
    "WARNING : arguments start with '-' character. (%s)\n",
    "WARNING : \"%s\" option does not have value.\n",
    "WARNING : this action needs \"%s\" argument.\n",
    "WARNING : \"%s\" input type is not supported.\n",
    "ERR029 : \"%s\" action is not defined.\n",
    "WARNING : there is an action tag which does not have \"name\" attribute.\n",
    "ERR031: Target \"%s\" belongs to the SDK installation, which this user cannot change; only the user's own targets can be removed.\n",
};
static const int message_count = (int)(sizeof messages / sizeof messages[0]);

static const char create_usage[] =
    "vok create -root <rootstrap-plugin-id> -tool <toolchain-plugin-id> <target-plugin-id>";
static const char remove_usage[] = "vok remove {all|<target-plugin-id>}";
static const char select_usage[] = "vok select <target-plugin-id>";
static const char list_usage[] = "vok list [target|tool|root|*all]";
static const char show_usage[] =
    "vok show [<target-plugin-id>|target <target-plugin-id>|tool <toolchain-plugin-id>|root "
    "<rootstrap-plugin-id>]";
static const char action_usage[] = "vok action <target-plugin-id> -- <action-name> <arguments>";
static const char query_usage[] = "vok query <target-plugin-id> <action-name>";

// Listings after errors 3, 4 and 7, by error number.
static error_listing listings[ERR_NO_TARGET + 1] = {};

// Guards the index into listings, which has slots 0 to 7 only: a number such as ERR_INTERNAL (99)
// must be turned away here before the array is touched.
static bool has_listing(int no) {
    return no == ERR_NO_ROOTSTRAP || no == ERR_NO_TOOLCHAIN || no == ERR_NO_TARGET;
}

// Numbers without a listing slot are ignored without a report. A second registration for the same
// number replaces the first.
void set_error_listing(int no, error_listing listing) {
    if (has_listing(no)) listings[no] = listing;
}

// Ties the arg of error 2 to a usage type. vok_error compares with strcmp, so the case must match
// exactly.
static const struct {
    const char* name;
    USAGE_TYPE type;
} usage_names[] = {
    {"all", USAGE_ALL},   {"create", USAGE_CREATE}, {"remove", USAGE_REMOVE},
    {"list", USAGE_LIST}, {"select", USAGE_SELECT}, {"show", USAGE_SHOW},
    {"action", USAGE_ACTION}, {"query", USAGE_QUERY},
};

// fmt (one "%s" at most) with text in its place.
static std::string formatted(const char* fmt, const char* text) {
    // The first pass only measures. "ERR020: %s file can not open\n" with "a.txt" gives n = 32;
    // the buffer gets 33 bytes because snprintf also writes a terminator, and the resize drops
    // that byte from the string again.
    int n = snprintf(NULL, 0, fmt, text);
    if (n <= 0) return std::string();
    std::string out((size_t)n + 1, '\0');
    snprintf(&out[0], out.size(), fmt, text);
    out.resize((size_t)n);
    return out;
}

// A report that ends the process is never silent: while the print level is
// not settled, or hides level 1, it goes to standard error.
static void print_ending_report(const char* report) {
    // The order matters: the level is read only once it is known to be settled.
    if (print_level_known() && current_print_level() >= 1)
        VOK_PRINTF(1, "%s", report);
    else
        fputs(report, stderr);
}

static quit_report_hook quit_hook = NULL;

// There is one hook at a time: a new one replaces the old, and NULL removes it.
void set_quit_report_hook(quit_report_hook hook) { quit_hook = hook; }

static int reports = 0;

int vok_error_reports(void) { return reports; }

void vok_error(int no, const char* arg, int quit) {
    // Counted before anything is printed, and for warnings and returning reports too. A direct
    // call of print_usage adds nothing unless it ends up in vok_error.
    ++reports;
    // printf of a null "%s" is undefined; show it as listings do.
    const char* text = arg ? arg : "(null)";
    // The quit argument plays no part here. A known name leaves through print_usage, which does
    // not return, so the lines after the loop are reached only for a null or unknown name.
    if (no == ERR_INVALID_OPTIONS) {
        for (const auto& u : usage_names) {
            if (arg && strcmp(arg, u.name) == 0) {
                // print_usage leaves the line on standard error when hidden.
                VOK_PRINTF(1, "%s", messages[ERR_INVALID_OPTIONS]);
                print_usage(u.type);
            }
        }
        print_ending_report("INTERNAL ERROR.\n");
        exit(1);
    }
    // Numbers outside 1 to 31, among them ERR_BAD_STEP and ERR_INTERNAL, share one format in which
    // arg is the only detail: 99 with "unknown usage" prints "INTERNAL ERROR unknown usage". A
    // message without "%s" ignores the text.
    const char* fmt = no >= 1 && no < message_count ? messages[no] : "INTERNAL ERROR %s\n";
    if (!quit) {
        VOK_PRINTF(1, fmt, text);
    } else {
        // A failure that ends the process is never silent: before the print
        // level is settled it goes to standard error. Asking for the level
        // may load the settings, and a failure there reports first, showing
        // this report too.
        static std::string pending;
        std::string report = formatted(fmt, text);
        // Not empty only when an earlier quitting report led to this one before it could exit.
        // pending must therefore be set before printing starts, so that a nested call finds the
        // outer report and shows it first.
        if (!pending.empty()) fputs(pending.c_str(), stderr);
        pending = report;
        print_ending_report(report.c_str());
    }
    // Runs for returning reports as well, after the message and before the hook, so the ids appear
    // below the error they belong to.
    if (has_listing(no) && listings[no]) listings[no]();
    // The text is a temporary that dies after this call; a hook that needs it later must copy it.
    if (quit && quit_hook) quit_hook(no, formatted(fmt, text).c_str());
    if (quit) exit(1);
}

// The results are static texts that the caller must not free.
const char* get_usage_text(USAGE_TYPE usage_type) {
    switch (usage_type) {
        case USAGE_CREATE: return create_usage;
        case USAGE_REMOVE: return remove_usage;
        case USAGE_SELECT: return select_usage;
        case USAGE_LIST: return list_usage;
        case USAGE_SHOW: return show_usage;
        case USAGE_ACTION: return action_usage;
        case USAGE_QUERY: return query_usage;
        default: return NULL;
    }
}

void print_usage(USAGE_TYPE usage_type) {
    const char* one = get_usage_text(usage_type);
    // Covers the case where level 1 output is hidden or unsettled. When it is visible, vok_error
    // has already printed this line before coming here.
    if (!(print_level_known() && current_print_level() >= 1)) fputs(messages[ERR_INVALID_OPTIONS], stderr);
    if (quit_hook) quit_hook(ERR_INVALID_OPTIONS, messages[ERR_INVALID_OPTIONS]);
    VOK_PRINTF(1, "usage\n");
    if (usage_type == USAGE_ALL) {
        // Kept by hand apart from get_usage_text: a text added there is not shown for USAGE_ALL
        // until it is listed here too.
        const char* all[] = {create_usage, remove_usage, select_usage,
                             list_usage,   show_usage,   action_usage};
        for (const char* text : all) VOK_PRINTF(1, "%s\n", text);
    } else if (one) {
        VOK_PRINTF(1, "%s\n", one);
    } else {
        // Quits inside vok_error, so the exit below serves the two branches that printed a usage.
        vok_error(ERR_INTERNAL, "unknown usage", VOK_ERROR_QUIT);
    }
    exit(1);
}
