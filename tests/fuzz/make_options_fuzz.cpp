// vok_make's reading of its words and the delegated command: any words read
// without fault, the last value of each option wins, every other word is a
// make option; the composed command splits back into exactly its words, and
// the action's program receives every value exactly as given, the make
// options each as the one word it was.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/make_options.h"
#include "engine/execute_command.h"
#include "engine/execute_env.h"
#include "fuzz_support.h"
#include "platform/command_words.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = fuzz::words_of(data, size);
    words.insert(words.begin(), "vok_make");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(&w[0]);
    std::string values[MAKE_VALUE_OPTION_COUNT];
    bool flags[MAKE_FLAG_OPTION_COUNT] = {};
    std::vector<std::string> make_options;
    int help_at = 0;
    make_reading r = read_make_words(static_cast<int>(argv.size()), argv.data(), values, flags, &make_options, &help_at);
    if (r != MAKE_READ_DONE) return 0;

    // What was read: the last value of each option, the rest in order.
    std::string want[MAKE_VALUE_OPTION_COUNT];
    std::vector<std::string> want_ops;
    for (size_t i = 1; i < words.size(); ++i) {
        int option = find_make_value_option(words[i].c_str());
        if (option >= 0)
            want[option] = words[++i];
        else if (find_make_flag_option(words[i].c_str()) < 0)
            want_ops.push_back(words[i]);
    }
    for (int o = 0; o < MAKE_VALUE_OPTION_COUNT; ++o) FUZZ_CHECK(values[o] == want[o]);
    FUZZ_CHECK(make_options == want_ops);

    std::string ops = plat_options_value(make_options);
    std::vector<std::string> ops_words = plat_options_words(ops);
    std::vector<std::string> non_empty;
    for (const auto& w : make_options)
        if (!w.empty()) non_empty.push_back(w);
    FUZZ_CHECK(ops_words == non_empty);

    char cmd[1 << 16];
    const std::string& config = values[MAKE_CONFIGURATION];
    const std::string& target = values[MAKE_ROOT_ID];
    if (compose_make_command(cmd, sizeof cmd,
                             make_command_words("/i", target.c_str(), ops.c_str(), values[MAKE_ARCH].c_str(),
                                                values[MAKE_VERSION].c_str(), values[MAKE_NAME].c_str(),
                                                config.c_str())) != 0)
        return 0;
    std::vector<std::string> line;
    plat_split_command_line(cmd, &line);
    FUZZ_CHECK(line.size() == 10);
    FUZZ_CHECK(line[0] == "/i/bin/vok" && line[1] == "action" && line[2] == target && line[3] == "--");
    // The action takes each "-key=value" word apart and decodes it: what its
    // program receives is each value exactly.
    const std::string expected[5] = {ops, values[MAKE_ARCH], values[MAKE_VERSION], values[MAKE_NAME], config};
    string_list* arguments = NULL;
    for (int i = 5; i < 10; ++i)
        arguments = arguments ? append_string_to_list(arguments, line[i].c_str()) : create_string_list(line[i].c_str());
    execute_env* env = parse_execute_env(arguments);
    int i = 0;
    for (execute_env* e = env; e; e = e->next, ++i) FUZZ_CHECK(i < 5 && execute_value_text(e->value) == expected[i]);
    FUZZ_CHECK(i == 5);
    remove_execute_env(env);
    remove_string_list(arguments);
    return 0;
}
