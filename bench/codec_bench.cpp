// Every line codec path this machine supports, classic and base64, against memcpy, on a buffer
// that stays in the caches (64 KiB) and one that does not (64 MiB). Bytes per second count the
// input: the file's bytes for encode, the text's characters (line ends included) for decode.
// The base64 decode runs on GNU's full lines (LF and CR LF) and on 76-character lines, which
// take the paths' search for the line end.
//
// Every buffer starts on a page boundary: glibc's memcpy of a few KiB and more uses a string
// instruction that runs at a twentieth of its speed on this processor when source and
// destination sit 1..31 bytes apart within a page, which separate heap blocks easily do.
//
// Run with --benchmark_repetitions=N: besides the mean and median, the "max" row gives the
// best repetition's rate, the fairer figure on a machine shared with other work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/base64_codec.h"
#include "codec/line_codec.h"
#include "codec/uu_format.h"
#include "codec/yenc_codec.h"
#include "platform/page_buffer.h"

namespace {

using tavrel::kBlockBytes;
using tavrel::kBodyLineBytes;

constexpr std::size_t kSmall = std::size_t{64} << 10;
constexpr std::size_t kLarge = std::size_t{64} << 20;

std::string SizeName(std::size_t size) {
    return size >= (std::size_t{1} << 20) ? std::to_string(size >> 20) + "MiB"
                                          : std::to_string(size >> 10) + "KiB";
}

using Buffer = tavrel::platform::PageBuffer;

Buffer RandomBytes(std::size_t size) {
    std::mt19937_64 gen(42);
    Buffer bytes(size);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = gen();
        std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    return bytes;
}

// A buffer of `size` bytes, each page written once so that no first touch falls in the timing.
Buffer Touched(std::size_t size) {
    Buffer buffer(size);
    std::memset(buffer.data(), 0, size);
    return buffer;
}

const unsigned char* Bytes(const Buffer& buffer) {
    return reinterpret_cast<const unsigned char*>(buffer.data());
}

void Encode(benchmark::State& state, const tavrel::LineCodec* codec, std::size_t size) {
    const std::size_t blocks = size / kBlockBytes;
    const Buffer src = RandomBytes(blocks * kBlockBytes);
    const Buffer dst = Touched(blocks * kBodyLineBytes);
    for (auto _ : state) {
        codec->encode_blocks(Bytes(src), blocks, dst.data());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void Decode(benchmark::State& state, const tavrel::LineCodec* codec, std::size_t size, bool crlf) {
    const std::size_t line_size = kBodyLineBytes + (crlf ? 1 : 0);
    const std::size_t lines = size / line_size;
    const Buffer bytes = RandomBytes(lines * kBlockBytes);
    const Buffer encoded(lines * kBodyLineBytes);
    tavrel::ScalarLineCodec().encode_blocks(Bytes(bytes), lines, encoded.data());
    const Buffer text(lines * line_size);
    for (std::size_t i = 0; i < lines; ++i) {
        char* line = text.data() + i * line_size;
        std::memcpy(line, encoded.data() + i * kBodyLineBytes, kBodyLineBytes - 1);
        if (crlf) line[kBodyLineBytes - 1] = '\r';
        line[line_size - 1] = '\n';
    }
    const Buffer dst = Touched(lines * kBlockBytes);
    auto* out = reinterpret_cast<unsigned char*>(dst.data());
    for (auto _ : state) {
        std::size_t consumed = 0;
        const std::size_t done =
            codec->decode_lines(text.data(), text.size(), lines, out, &consumed);
        if (done != lines) state.SkipWithError("a line was not decoded");
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Base64Encode(benchmark::State& state, const tavrel::Base64Codec* codec, std::size_t size) {
    const std::size_t blocks = size / tavrel::kBase64BlockBytes;
    const Buffer src = RandomBytes(blocks * tavrel::kBase64BlockBytes);
    const Buffer dst = Touched(blocks * tavrel::kBase64LineBytes);
    for (auto _ : state) {
        codec->encode_blocks(Bytes(src), blocks, dst.data());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

// `chars` characters a line (a multiple of 4), then "\n" or "\r\n".
void Base64Decode(benchmark::State& state, const tavrel::Base64Codec* codec, std::size_t size,
                  std::size_t chars, bool crlf) {
    const std::size_t line_size = chars + (crlf ? 2 : 1);
    const std::size_t lines = size / line_size;
    const std::size_t line_bytes = chars / 4 * 3;
    // Encode the bytes as one stream of full lines, then cut its characters into lines of
    // `chars`.
    const Buffer bytes = RandomBytes(lines * line_bytes);
    const std::size_t blocks = bytes.size() / tavrel::kBase64BlockBytes + 1;
    const Buffer encoded(tavrel::Base64BodySize(blocks * tavrel::kBase64BlockBytes));
    tavrel::EncodeBase64Body(tavrel::ScalarBase64Codec(), Bytes(bytes), bytes.size(),
                             encoded.data());
    const Buffer text(lines * line_size);
    std::size_t from = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        char* line = text.data() + i * line_size;
        for (std::size_t k = 0; k < chars; ++from) {
            if (encoded.data()[from] != '\n') line[k++] = encoded.data()[from];
        }
        if (crlf) line[chars] = '\r';
        line[line_size - 1] = '\n';
    }
    const Buffer dst = Touched(lines * line_bytes);
    auto* out = reinterpret_cast<unsigned char*>(dst.data());
    for (auto _ : state) {
        const tavrel::Base64LinesDone done =
            codec->decode_lines(text.data(), text.size(), lines, out);
        if (done.lines != lines) state.SkipWithError("a line was not decoded");
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// yEnc of random bytes, whose text has an escape in about every 64 characters: the file's
// bytes encoded in one call, as 128-character CR LF lines.
void YencEncode(benchmark::State& state, const tavrel::YencCodec* codec, std::size_t size) {
    const Buffer src = RandomBytes(size);
    const Buffer dst = Touched(tavrel::YencEncodeBound(size));
    for (auto _ : state) {
        tavrel::YencEncodeState column;
        benchmark::DoNotOptimize(codec->encode(Bytes(src), size, dst.data(), column, true));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void YencDecode(benchmark::State& state, const tavrel::YencCodec* codec, std::size_t size) {
    // About `size` characters of text: random bytes encoded by the reference.
    const Buffer bytes = RandomBytes(size / 103 * 100);
    const Buffer encoded(tavrel::YencEncodeBound(bytes.size()));
    tavrel::YencEncodeState column;
    const std::size_t chars =
        tavrel::ScalarYencCodec().encode(Bytes(bytes), bytes.size(), encoded.data(), column, true);
    const Buffer dst = Touched(chars);
    auto* out = reinterpret_cast<unsigned char*>(dst.data());
    for (auto _ : state) {
        const tavrel::YencLinesDone done =
            codec->decode_lines(encoded.data(), chars, SIZE_MAX, out);
        if (done.consumed != chars) state.SkipWithError("a line was not decoded");
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chars));
}

void Memcpy(benchmark::State& state, std::size_t size) {
    const Buffer src = RandomBytes(size);
    const Buffer dst = Touched(size);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), size);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

double Largest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

void Register(const std::string& name, auto function, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(), function, args...)
        ->ComputeStatistics("max", Largest);
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::size_t size : {kSmall, kLarge}) {
        const std::string at = "/" + SizeName(size);
        Register("memcpy" + at, Memcpy, size);
        for (const tavrel::LineCodec* codec : tavrel::AllLineCodecs()) {
            if (!codec->supported()) continue;
            const std::string name = codec->name;
            Register("encode/" + name + at, Encode, codec, size);
            Register("decode_lf/" + name + at, Decode, codec, size, false);
            Register("decode_crlf/" + name + at, Decode, codec, size, true);
        }
        for (const tavrel::Base64Codec* codec : tavrel::AllBase64Codecs()) {
            if (!codec->supported()) continue;
            const std::string name = codec->name;
            Register("b64_encode/" + name + at, Base64Encode, codec, size);
            Register("b64_decode_lf/" + name + at, Base64Decode, codec, size, 60, false);
            Register("b64_decode_crlf/" + name + at, Base64Decode, codec, size, 60, true);
            Register("b64_decode_76/" + name + at, Base64Decode, codec, size, 76, false);
        }
        for (const tavrel::YencCodec* codec : tavrel::AllYencCodecs()) {
            if (!codec->supported()) continue;
            const std::string name = codec->name;
            Register("yenc_encode/" + name + at, YencEncode, codec, size);
            Register("yenc_decode/" + name + at, YencDecode, codec, size);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
