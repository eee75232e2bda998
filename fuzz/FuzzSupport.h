// What every fuzz target shares: a quiet log, a private scratch folder, the repository's
// resources on the search path, a headless director, and a check that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Silences the log (every damaged input logs an error) unless DP_FUZZ_LOG is set, points the
// file utilities at the repository's resources and a scratch folder, and sets the design size.
// Safe to call on every input; the work is done once.
void setUp();

// The scratch folder of this process, with a trailing "/".
const std::string& scratchDir();

// Writes `bytes` to `name` in the scratch folder and returns its full path.
std::string writeScratch(const std::string& name, const std::string& bytes);

// The error lines logged since the last call.
size_t takeErrorCount();

// Reports a finding and aborts, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const std::string& detail = "");

inline std::string bytesOf(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz

#define FUZZ_CHECK(condition, detail)                         \
    do {                                                      \
        if (!(condition)) ::fuzz::fail(#condition, (detail)); \
    } while (0)
