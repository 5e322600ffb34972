// Every line codec path this machine supports, against memcpy, on a buffer that stays in the
// caches (64 KiB) and one that does not (64 MiB). Bytes per second count the input: the
// file's bytes for encode, the text's characters (line ends included) for decode.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/line_codec.h"
#include "codec/uu_format.h"

namespace {

using tavrel::kBlockBytes;
using tavrel::kBodyLineBytes;

constexpr std::size_t kSmall = std::size_t{64} << 10;
constexpr std::size_t kLarge = std::size_t{64} << 20;

std::string SizeName(std::size_t size) {
    return size >= (std::size_t{1} << 20) ? std::to_string(size >> 20) + "MiB"
                                          : std::to_string(size >> 10) + "KiB";
}

std::vector<unsigned char> RandomBytes(std::size_t size) {
    std::mt19937_64 gen(42);
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = gen();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

void Encode(benchmark::State& state, const tavrel::LineCodec* codec, std::size_t size) {
    const std::size_t blocks = size / kBlockBytes;
    const std::vector<unsigned char> src = RandomBytes(blocks * kBlockBytes);
    std::vector<char> dst(blocks * kBodyLineBytes);
    for (auto _ : state) {
        codec->encode_blocks(src.data(), blocks, dst.data());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void Decode(benchmark::State& state, const tavrel::LineCodec* codec, std::size_t size, bool crlf) {
    const std::size_t line_size = kBodyLineBytes + (crlf ? 1 : 0);
    const std::size_t lines = size / line_size;
    const std::vector<unsigned char> bytes = RandomBytes(lines * kBlockBytes);
    std::string text(lines * line_size, '\0');
    std::vector<char> encoded(lines * kBodyLineBytes);
    tavrel::ScalarLineCodec().encode_blocks(bytes.data(), lines, encoded.data());
    for (std::size_t i = 0; i < lines; ++i) {
        std::memcpy(&text[i * line_size], &encoded[i * kBodyLineBytes], kBodyLineBytes - 1);
        if (crlf) text[i * line_size + kBodyLineBytes - 1] = '\r';
        text[(i + 1) * line_size - 1] = '\n';
    }
    std::vector<unsigned char> dst(lines * kBlockBytes);
    for (auto _ : state) {
        std::size_t consumed = 0;
        const std::size_t done =
            codec->decode_lines(text.data(), text.size(), lines, dst.data(), &consumed);
        if (done != lines) state.SkipWithError("a line was not decoded");
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Memcpy(benchmark::State& state, std::size_t size) {
    const std::vector<unsigned char> src = RandomBytes(size);
    std::vector<unsigned char> dst(size);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), size);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::size_t size : {kSmall, kLarge}) {
        const std::string at = "/" + SizeName(size);
        benchmark::RegisterBenchmark(("memcpy" + at).c_str(), Memcpy, size);
        for (const tavrel::LineCodec* codec : tavrel::AllLineCodecs()) {
            if (!codec->supported()) continue;
            const std::string name = codec->name;
            benchmark::RegisterBenchmark(("encode/" + name + at).c_str(), Encode, codec, size);
            benchmark::RegisterBenchmark(("decode_lf/" + name + at).c_str(), Decode, codec, size,
                                         false);
            benchmark::RegisterBenchmark(("decode_crlf/" + name + at).c_str(), Decode, codec, size,
                                         true);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
