// How a fuzz target is declared and how it reports a finding.
//
// Built with libFuzzer, each target file defines LLVMFuzzerTestOneInput. Built for the replay
// test (TAVREL_FUZZ_REPLAY), every target becomes an ordinary function registered under its
// name, so one regular test program can run all of them over their fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tavrel::fuzz {

using TargetFunction = int (*)(const std::uint8_t* data, std::size_t size);

#ifdef TAVREL_FUZZ_REPLAY
bool RegisterTarget(const char* name, TargetFunction function);
TargetFunction FindTarget(const char* name);
#endif

// A finding: the fuzzer records the input that caused it, the replay test fails.
[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace tavrel::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::tavrel::fuzz::Fail(__FILE__, __LINE__, #condition))

#ifdef TAVREL_FUZZ_REPLAY
#define TAVREL_FUZZ_TARGET(name)                                         \
    static int name##_entry(const std::uint8_t* data, std::size_t size); \
    [[maybe_unused]] static const bool name##_registered =               \
        ::tavrel::fuzz::RegisterTarget(#name, name##_entry);             \
    static int name##_entry
#else
#define TAVREL_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput
#endif
