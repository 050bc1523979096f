// Descriptor loading: any bytes as a descriptor file (beside a valid
// rootstrap and toolchain) load into the registry and the catalogues and are
// released again without fault.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "catalogue/catalogue_load.h"
#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "fuzz_support.h"

// Writes the bytes over whatever the file held; a file that can't be opened aborts the run, so a
// broken setup does not pass as a good input.
static void put(const std::string& path, const char* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs on the first input; the folder and its two sound descriptors then serve the whole
    // process, while fuzzed.xml changes with each input.
    static std::string plugins = [] {
        setenv("VOK_NO_CATALOGUE_CACHE", "1", 1);
        fuzz::use_installation();
        std::string dir = fuzz::installation() + "/plugins";
        // The pair below is made to match: supportToolchainType and toolchainType are both "g",
        // and both architectures are "x".
        const std::string r = "<?xml version=\"1.0\"?><extension point=\"rootstrapDefinition\"><rootstrap id=\"r1\" "
                              "version=\"1\" architecture=\"x\" supportToolchainType=\"g\"/></extension>";
        const std::string t = "<?xml version=\"1.0\"?><extension point=\"toolchainDefinition\"><toolchain id=\"t1\" "
                              "name=\"T\" architecture=\"x\" toolchainType=\"g\"/></extension>";
        put(dir + "/r1.xml", r.data(), r.size());
        put(dir + "/t1.xml", t.data(), t.size());
        return dir;
    }();
    put(plugins + "/fuzzed.xml", reinterpret_cast<const char*>(data), size);
    initialize_catalogues(&plugins[0], NULL);
    string_list* ids = get_all_available_target_ids();
    // Building the list is the test here; it is released before ids is reused for the toolchains.
    remove_string_list(ids);
    ids = get_all_available_toolchain_ids();
    for (string_list* e = ids; e; e = e->next) display_toolchain_info(e->str);
    remove_string_list(ids);
    display_rootstrap_list(1);
    // Undoes this run's initialize_catalogues, so that the next input starts with a load of its
    // own.
    finalize_catalogues();
    return 0;
}
