// CRC-32 (the ISO-HDLC polynomial, as zlib, PNG and yEnc use it) of byte ranges, and the
// joining of two ranges' CRCs without their bytes. Both come from maintained libraries: the
// sums from libdeflate (accelerated with carry-less multiplication where the processor has
// it), the joining from zlib. The Windows build, which has no libdeflate, takes the sums from
// zlib as well.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrel {

// The CRC-32 of data[0, n) continued from `crc`, the CRC of what came before (0 to begin).
std::uint32_t Crc32(const void* data, std::size_t n, std::uint32_t crc = 0);

// The CRC-32 of A followed by B, given CRC(A), CRC(B) and B's length.
std::uint32_t Crc32Combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t length_b);

}  // namespace tavrel
