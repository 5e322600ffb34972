/*
 * Picks a run's read and write block size from its options' block_bytes and the input's size.
 */
#include "runs/run_options.h"

#include <algorithm>

namespace tavrel {

std::size_t IoBlockBytes(const RunOptions& options, std::uint64_t input_size) {
    const std::size_t most = std::max<std::size_t>(options.block_bytes, 1);
    if (input_size == 0) return most;
    // Capping least at most keeps std::clamp's low bound from exceeding its high bound when
    // block_bytes is under 64 KiB.
    const std::size_t least = std::min<std::size_t>(most, std::size_t{64} << 10);
    // For example, with the default 1 MiB, a 4 MiB input gives 256 KiB, and a 512 KiB input gives
    // 32 KiB, raised to 64 KiB.
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(input_size / 16, least, most));
}

}  // namespace tavrel
