#pragma once
// The entry points of the fuzz targets: one per place where bytes from outside become
// values. Each fuzz program calls one of them for every input; the replay test calls the
// same ones for the kept findings and the seed corpus, so a mended fault stays mended in
// the normal test run.
//
// An entry must not throw what the code under test is allowed to throw for bad input (it
// catches that); it throws `Finding` for a broken promise of the code under test (a value
// that does not read back, a result outside its contract). Crashes, hangs, leaks and
// undefined behaviour are left to the sanitizers and the fuzzer.
//
// Entries keep what they need between calls (a scratch data folder, a signing key) in
// function-local statics, so every call starts from the same state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::fuzz {

using Entry = void (*)(std::string_view input);

struct Target {
    std::string_view name; // also the folder name of its corpus and regressions
    Entry run;
};

/// Every target, in a fixed order.
const std::vector<Target>& targets();
/// The target of that name, or nullptr.
const Target* target(std::string_view name);

/// A broken promise of the code under test. Deliberately not a std::exception, so no
/// catch-all of the code under test can swallow it.
struct Finding {
    std::string what;
};

[[noreturn]] void fail(std::string what);
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

/// The input cut at NUL bytes; `count` pieces at most (the last keeps the rest, NULs included).
std::vector<std::string_view> pieces(std::string_view input, std::size_t count);

// The entries, by target.
void ruleFile(std::string_view input);
void setupJson(std::string_view input);
void ruleJson(std::string_view input);
void lessons(std::string_view input);
void updateManifest(std::string_view input);
void appLink(std::string_view input);
void folderPattern(std::string_view input);
void glob(std::string_view input);
void learnerPattern(std::string_view input);
void archive(std::string_view input);
void journalRows(std::string_view input);
void settings(std::string_view input);
void date(std::string_view input);
void uuid(std::string_view input);
void base64(std::string_view input);

} // namespace sorv::fuzz
