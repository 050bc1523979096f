// The argument environment and its escapes: any words give an environment
// without fault, and every value goes onto a step's command line as one word
// that splits back into exactly the text the program is meant to receive.
#include <string>
#include <vector>

#include "common/vok_types.h"
#include "engine/execute_command.h"
#include "engine/execute_env.h"
#include "fuzz_support.h"
#include "platform/command_words.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (fuzz::use_installation(), true);
    (void)ready;
    string_list* arguments = NULL;
    for (const std::string& w : fuzz::words_of(data, size))
        arguments = arguments ? append_string_to_list(arguments, w.c_str()) : create_string_list(w.c_str());
    execute_env* env = parse_execute_env(arguments);
    std::string line = "prog";
    std::vector<std::string> texts{"prog"};
    for (execute_env* e = env; e; e = e->next) {
        line += " " + execute_value_word(e->value);
        texts.push_back(execute_value_text(e->value));
    }
    std::vector<std::string> words;
    plat_split_command_line(line.c_str(), &words);
    FUZZ_CHECK(words == texts);
    remove_execute_env(env);
    remove_string_list(arguments);
    return 0;
}
