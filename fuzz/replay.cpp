// Runs one fuzz target once over each of its seeds (fuzz/SeedCorpus.h), without
// fuzzing, where libFuzzer is not at hand: the sanitizer build with gcc, whose
// test command (scripts/test) runs it as the test FuzzReplay.TARGET, so that a
// check that no longer holds on a seed fails the tests, not only a fuzz run.
// Built once per target with FUZZ_TARGET naming it; every seed runs in one
// process, as libFuzzer runs them. A broken check aborts the run with a message
// that names the seed; a sanitizer's report names none, but follows the line that
// starts its seed, after whatever the target printed for it. Standard output is
// closed, as scripts/fuzz closes it: the readers' warnings would bury those lines.
//
//     fuzz_replay_TARGET
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/SeedCorpus.h"

// libFuzzer's interface: the target defines the first; the second only if it
// needs a start-up step.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

int main(int argc, char** argv)
{
    std::string const regressions = std::string(EDITOR_SOURCE_DIR) + "/fuzz/regressions";
    if (!std::filesystem::is_directory(regressions)) {
        std::fprintf(stderr, "no regression folder %s\n", regressions.c_str());
        return 1;
    }
    std::vector<fuzz::Seed> const seeds = fuzz::seedsOf(FUZZ_TARGET, regressions);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds for the fuzz target %s (fuzz/SeedCorpus.cpp)\n", FUZZ_TARGET);
        return 1;
    }
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::perror("cannot close standard output");
        return 1;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (fuzz::Seed const& seed : seeds) {
        std::fprintf(stderr, "%s: seed %s, %zu bytes\n", FUZZ_TARGET, seed.name.c_str(), seed.bytes.size());
        fuzz::nameSeed(seed.name);
        // A buffer of the input's exact size, as libFuzzer hands it over: a read
        // past its end is AddressSanitizer's to report.
        std::unique_ptr<uint8_t[]> const input(new uint8_t[seed.bytes.size()]);
        std::memcpy(input.get(), seed.bytes.data(), seed.bytes.size());
        LLVMFuzzerTestOneInput(input.get(), seed.bytes.size());
    }
    std::fprintf(stderr, "%s: %zu seeds replayed\n", FUZZ_TARGET, seeds.size());
    return 0;
}
