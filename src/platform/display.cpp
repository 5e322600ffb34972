#include "platform/display.h"

namespace tavrel::platform {

namespace {

void AppendOctal(std::string& out, unsigned char byte) {
    out += '\\';
    out += static_cast<char>('0' + ((byte >> 6) & 7));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// The lead byte of the UTF-8 form of U+0080-U+00BF, and the range of the second byte that
// makes it a C1 control character.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;

// The length of the well-formed UTF-8 sequence of two or more bytes that starts at `at`, or 0
// where none does (an ASCII byte, a stray continuation byte, a cut or overlong sequence).
std::size_t MultiByteSequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // not overlong
        if (lead == 0xED) high = 0x9F;  // not a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // not overlong
        if (lead == 0xF4) high = 0x8F;  // not past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

std::string Escape(std::string_view text, bool stray_bytes) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\a':
                out += "\\a";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            AppendOctal(out, byte);
            continue;
        }
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            continue;
        }
        const std::size_t length = MultiByteSequenceAt(text, i);
        if (length == 0) {
            // A byte of no character: one of 0x80-0x9F is a C1 control (0x9B starts a control
            // sequence) for a terminal that reads bytes as they come; a display of characters
            // has no way to show any of them but this.
            if (byte <= kC1Last || stray_bytes) {
                AppendOctal(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
            continue;
        }
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (byte == kC1Lead && next >= kC1First && next <= kC1Last) {
            AppendOctal(out, byte);
            AppendOctal(out, next);
        } else {
            out.append(text.substr(i, length));
        }
        i += length - 1;
    }
    return out;
}

}  // namespace

std::string EscapeControlChars(std::string_view text) {
    return Escape(text, false);
}

std::string EscapeControlCharsAndStrayBytes(std::string_view text) {
    return Escape(text, true);
}

}  // namespace tavrel::platform
