// The libFuzzer program of one target (SORV_FUZZ_TARGET names it); every input goes to the
// target's entry, which the replay test calls too.
#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const sorv::fuzz::Target* target = sorv::fuzz::target(SORV_FUZZ_TARGET);
    if (!target) std::abort();
    try {
        target->run(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const sorv::fuzz::Finding& finding) {
        std::fprintf(stderr, "finding in %s: %s\n", SORV_FUZZ_TARGET, finding.what.c_str());
        std::abort();
    }
    return 0;
}
