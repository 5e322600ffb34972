// The entry point of one libFuzzer program: every input goes to the target named by
// TAVREL_FUZZ_ENTRY (its TavrelFuzz_<name> function, in the targets' library).
#include <cstddef>
#include <cstdint>

extern "C" int TAVREL_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return TAVREL_FUZZ_ENTRY(data, size);
}
