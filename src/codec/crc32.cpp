#include "codec/crc32.h"

#if !defined(TAVREL_CRC32_FROM_ZLIB)
#include <libdeflate.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tavrel {

std::uint32_t Crc32(const void* data, std::size_t n, std::uint32_t crc) {
#if defined(TAVREL_CRC32_FROM_ZLIB)
    // zlib takes at most a 32-bit length at a time.
    constexpr std::size_t kMost = std::numeric_limits<uInt>::max();
    const auto* bytes = static_cast<const Bytef*>(data);
    uLong sum = crc;
    while (n > 0) {
        const std::size_t piece = std::min(n, kMost);
        sum = crc32(sum, bytes, static_cast<uInt>(piece));
        bytes += piece;
        n -= piece;
    }
    return static_cast<std::uint32_t>(sum);
#else
    return libdeflate_crc32(crc, data, n);
#endif
}

std::uint32_t Crc32Combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t length_b) {
    // zlib's joining is linear: combine(a, b, n) moves a past n bytes and adds b. Where its
    // length type is narrower than 64 bits, a is moved in steps (combining with 0 only moves).
    constexpr std::uint64_t kStep = static_cast<std::uint64_t>(std::numeric_limits<z_off_t>::max());
    uLong crc = crc_a;
    while (length_b > kStep) {
        crc = crc32_combine(crc, 0, static_cast<z_off_t>(kStep));
        length_b -= kStep;
    }
    return static_cast<std::uint32_t>(crc32_combine(crc, crc_b, static_cast<z_off_t>(length_b)));
}

}  // namespace tavrel
