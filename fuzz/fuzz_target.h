// How a fuzz target is declared and how it reports a finding.
//
// Each target is an ordinary function, TavrelFuzz_<name>, kept in one library with the code
// the targets share. A libFuzzer program is that library and a one-line entry point that
// hands its inputs to one target (fuzz_entry.cpp); the replay test calls every target over
// its fixtures. So a build that makes both compiles each target once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tavrel::fuzz {

using TargetFunction = int (*)(const std::uint8_t* data, std::size_t size);

// A finding: the fuzzer records the input that caused it, the replay test fails.
[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace tavrel::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::tavrel::fuzz::Fail(__FILE__, __LINE__, #condition))

// Declares the target `name`; TAVREL_FUZZ_TARGET(name)(const std::uint8_t* data,
// std::size_t size) { ... } defines it.
#define TAVREL_FUZZ_DECLARE(name) \
    extern "C" int TavrelFuzz_##name(const std::uint8_t* data, std::size_t size)
#define TAVREL_FUZZ_TARGET(name) extern "C" int TavrelFuzz_##name
