#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>

namespace tavrel::platform {

namespace {
constexpr std::size_t kLineLimit = 80;
// Enough for a whole piece and the two characters of a line end after it.
constexpr std::size_t kLineWindow = kLineLimit + 2;
}  // namespace

// A page for the bytes kept from before a refill, a page in which the next read starts at its
// offset's place, and the block (at least a page, so that a short block still reaches `want`).
LineReader::LineReader(ByteSource& source, std::size_t block_size)
    : source_(source),
      block_(std::max<std::size_t>(block_size, 1)),
      buffer_(3 * kPage + std::max(block_, kPage)) {}

void LineReader::Fill(std::size_t want) {
    if (end_ - pos_ >= want || eof_) return;
    // Fewer than want <= kPage bytes are kept; they move to just before the place of the next
    // read, which lies in [kPage, 2 * kPage).
    const std::size_t keep = end_ - pos_;
    const std::size_t start = kPage + static_cast<std::size_t>(read_total_ % kPage);
    std::memmove(buffer_.data() + start - keep, buffer_.data() + pos_, keep);
    pos_ = start - keep;
    end_ = start;
    // end_ stays below pos_ + want <= 3 * kPage before each read, so there is always room.
    while (end_ - pos_ < want && !eof_) {
        const std::size_t room = std::min(buffer_.size() - end_, block_);
        const std::size_t got = source_.Read(buffer_.data() + end_, room, error_);
        if (got == 0) {
            eof_ = true;  // the end, or a read error that Error() reports
            break;
        }
        end_ += got;
        read_total_ += got;
    }
}

bool LineReader::AtEnd() {
    Fill(1);
    return pos_ == end_;
}

bool LineReader::ReadLine(std::string_view& line) {
    Fill(kLineWindow);
    if (pos_ == end_) return false;
    const char* start = buffer_.data() + pos_;
    const std::size_t avail = end_ - pos_;
    const std::size_t limit = std::min(avail, kLineLimit);
    // The line ends at the first line feed or carriage return within the limit.
    const auto* feed = static_cast<const char*>(std::memchr(start, '\n', limit));
    const std::size_t before_feed = feed ? static_cast<std::size_t>(feed - start) : limit;
    const auto* carriage = static_cast<const char*>(std::memchr(start, '\r', before_feed));
    const std::size_t len = carriage ? static_cast<std::size_t>(carriage - start) : before_feed;
    line = std::string_view(start, len);
    last_cut_ = false;
    if (len == kLineLimit) {
        pos_ += len;  // 80 characters taken; what follows, even a line end, is the next piece
        last_cut_ = true;
    } else if (len < avail) {
        if (start[len] == '\n') {
            pos_ += len + 1;
        } else if (start[len] == '\r') {
            pos_ += len + 1;
            if (len + 1 < avail && start[len + 1] == '\n') ++pos_;
        }
    } else {
        pos_ += len;  // the text ends here
    }
    return true;
}

bool LineReader::ReadRestOfLine(std::string& out, std::size_t cap) {
    bool whole = true;
    for (;;) {
        Fill(1);
        if (pos_ == end_) return whole;
        const char* start = buffer_.data() + pos_;
        const std::size_t avail = end_ - pos_;
        std::size_t len = 0;
        while (len < avail && start[len] != '\n' && start[len] != '\r') ++len;
        const std::size_t keep = std::min(len, cap - std::min(cap, out.size()));
        out.append(start, keep);
        if (keep < len) whole = false;
        pos_ += len;
        if (len < avail) {
            // A line end: take it, and a line feed right after a carriage return.
            const bool carriage_return = buffer_.data()[pos_] == '\r';
            ++pos_;
            if (carriage_return) {
                Fill(1);
                if (pos_ < end_ && buffer_.data()[pos_] == '\n') ++pos_;
            }
            return whole;
        }
    }
}

std::string_view LineReader::Peek(std::size_t want) {
    Fill(std::min({want, block_, kPage}));
    return std::string_view(buffer_.data() + pos_, end_ - pos_);
}

void LineReader::Advance(std::size_t count) {
    pos_ += std::min(count, end_ - pos_);
}

}  // namespace tavrel::platform
