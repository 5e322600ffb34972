// The codec paths in memory, timed by a plain clock: the same figures as codec_bench's for the
// builds that have no benchmark library (the Windows build, run under Wine), and for Linux,
// so that the two can be set side by side. Every codec path the processor supports, classic,
// base64 and yEnc, against memcpy, on 64 KiB and 64 MiB; each figure is the median and the
// best of ROUNDS rounds (15, or the first argument), a round repeating the work for at least
// 50 ms. GB/s count the input: the file's bytes for encode, the text's characters for decode.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "codec/base64_codec.h"
#include "codec/line_codec.h"
#include "codec/uu_format.h"
#include "codec/yenc_codec.h"

namespace {

using tavrel::kBlockBytes;
using tavrel::kBodyLineBytes;

constexpr std::size_t kPage = 4096;

// Bytes that start on a page boundary, as codec_bench's buffers do, written once so that no
// first touch of a page falls in the timing.
class Buffer {
  public:
    explicit Buffer(std::size_t size)
        : m_size(size),
          m_data(static_cast<char*>(::operator new(size + 1, std::align_val_t(kPage)))) {
        std::memset(m_data.get(), 0, size + 1);
    }
    char* data() const { return m_data.get(); }
    const unsigned char* bytes() const {
        return reinterpret_cast<const unsigned char*>(m_data.get());
    }
    unsigned char* out() const { return reinterpret_cast<unsigned char*>(m_data.get()); }
    std::size_t size() const { return m_size; }

  private:
    struct Free {
        void operator()(char* p) const { ::operator delete(p, std::align_val_t(kPage)); }
    };
    std::size_t m_size;
    std::unique_ptr<char, Free> m_data;
};

Buffer RandomBytes(std::size_t size) {
    std::mt19937_64 gen(42);
    Buffer bytes(size);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = gen();
        std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    return bytes;
}

int g_rounds = 15;
// Read by every timed loop, so that the work is not dropped as unused.
volatile std::size_t g_sink = 0;

// Times `work` (which handles `bytes` bytes a call) and prints its median and best GB/s.
void Measure(const std::string& name, std::size_t bytes, const std::function<std::size_t()>& work) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> rates;
    for (int round = 0; round < g_rounds; ++round) {
        std::size_t calls = 0;
        const auto start = Clock::now();
        auto now = start;
        do {
            g_sink = g_sink + work();
            ++calls;
            now = Clock::now();
        } while (now - start < std::chrono::milliseconds(50));
        const double seconds = std::chrono::duration<double>(now - start).count();
        rates.push_back(static_cast<double>(bytes) * static_cast<double>(calls) / seconds / 1e9);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("%-28s %7.2f %7.2f\n", name.c_str(), rates[rates.size() / 2], rates.back());
    std::fflush(stdout);
}

void LineCodecs(std::size_t size, const std::string& at) {
    for (const tavrel::LineCodec* codec : tavrel::AllLineCodecs()) {
        if (!codec->supported()) continue;
        const std::size_t blocks = size / kBlockBytes;
        const Buffer src = RandomBytes(blocks * kBlockBytes);
        const Buffer lines(blocks * kBodyLineBytes);
        Measure(std::string("encode/") + codec->name + at, src.size(), [&] {
            codec->encode_blocks(src.bytes(), blocks, lines.data());
            return static_cast<std::size_t>(lines.data()[0]);
        });
        // The same lines, each ended by "\n" (the encode's last character of a line).
        const Buffer text(blocks * kBodyLineBytes);
        tavrel::ScalarLineCodec().encode_blocks(src.bytes(), blocks, text.data());
        for (std::size_t i = 0; i < blocks; ++i)
            text.data()[i * kBodyLineBytes + kBodyLineBytes - 1] = '\n';
        const Buffer dst(blocks * kBlockBytes);
        Measure(std::string("decode_lf/") + codec->name + at, text.size(), [&] {
            std::size_t consumed = 0;
            return codec->decode_lines(text.data(), text.size(), blocks, dst.out(), &consumed);
        });
    }
}

void Base64Codecs(std::size_t size, const std::string& at) {
    for (const tavrel::Base64Codec* codec : tavrel::AllBase64Codecs()) {
        if (!codec->supported()) continue;
        const std::size_t blocks = size / tavrel::kBase64BlockBytes;
        const Buffer src = RandomBytes(blocks * tavrel::kBase64BlockBytes);
        const Buffer text(blocks * tavrel::kBase64LineBytes);
        Measure(std::string("b64_encode/") + codec->name + at, src.size(), [&] {
            codec->encode_blocks(src.bytes(), blocks, text.data());
            return static_cast<std::size_t>(text.data()[0]);
        });
        const Buffer dst(src.size());
        Measure(std::string("b64_decode_lf/") + codec->name + at, text.size(), [&] {
            return codec->decode_lines(text.data(), text.size(), blocks, dst.out()).lines;
        });
    }
}

void YencCodecs(std::size_t size, const std::string& at) {
    for (const tavrel::YencCodec* codec : tavrel::AllYencCodecs()) {
        if (!codec->supported()) continue;
        const Buffer src = RandomBytes(size);
        const Buffer text(tavrel::YencEncodeBound(size));
        Measure(std::string("yenc_encode/") + codec->name + at, size, [&] {
            tavrel::YencEncodeState column;
            return codec->encode(src.bytes(), size, text.data(), column, true);
        });
        tavrel::YencEncodeState column;
        const std::size_t chars =
            tavrel::ScalarYencCodec().encode(src.bytes(), size, text.data(), column, true);
        const Buffer dst(chars);
        Measure(std::string("yenc_decode/") + codec->name + at, chars, [&] {
            return codec->decode_lines(text.data(), chars, SIZE_MAX, dst.out()).consumed;
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_rounds = std::max(1, std::atoi(argv[1]));
    std::printf("%-28s %7s %7s   (GB/s, %d rounds)\n", "", "median", "best", g_rounds);
    for (const std::size_t size : {std::size_t{64} << 10, std::size_t{64} << 20}) {
        const std::string at = size >= (std::size_t{1} << 20) ? "/64MiB" : "/64KiB";
        const Buffer src = RandomBytes(size);
        const Buffer dst(size);
        Measure("memcpy" + at, size, [&] {
            std::memcpy(dst.data(), src.data(), size);
            return static_cast<std::size_t>(dst.data()[size - 1]);
        });
        LineCodecs(size, at);
        Base64Codecs(size, at);
        YencCodecs(size, at);
    }
    return 0;
}
