// The keyword lines of a yEnc section, taken apart strictly:
//   =ybegin part=N total=T line=L size=S name=NAME   (name= last: the rest of the line)
//   =ypart begin=B end=E                             (1-based and inclusive)
//   =yend size=N part=N pcrc32=HHHHHHHH crc32=HHHHHHHH
// Fields are "key=value" items between blanks; a number is decimal digits alone, at most what
// a signed 64-bit value holds; a CRC is hexadecimal. A field of another key is passed over.
// Pure functions; no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// What makes a keyword line unusable, if anything.
enum class YencFault {
    kNone,
    kBadNumber,  // a number field that is not decimal digits, or is too large (`field` says which)
    kNoSize,     // =ypart without begin= or end=
    kNoName,     // =ybegin with no name=, or one empty once its folders are dropped
    kBadPart,    // part= 0, or greater than total=
    kBadRange,   // =ypart begin= 0, end= before begin=, or end= past the =ybegin size=
};

struct YencBegin {
    std::optional<std::uint64_t> part;
    std::optional<std::uint64_t> total;
    std::uint64_t size = 0;
    // The name kept from name= (its last component, as a begin line's), and as stated.
    std::string name;
    std::string stated;
    YencFault fault = YencFault::kNone;
    std::string field;  // the field at fault, as "size=-1000"
};

struct YencPart {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    YencFault fault = YencFault::kNone;
    std::string field;
};

// A CRC field: absent, readable (its value), or present but unreadable (its text).
struct YencCrc {
    bool present = false;
    std::optional<std::uint32_t> value;
    std::string text;
};

struct YencEnd {
    std::optional<std::uint64_t> size;  // none when absent or unreadable (see size_text)
    std::string size_text;              // as written, when present
    std::optional<std::uint64_t> part;
    YencCrc pcrc32;
    YencCrc crc32;
};

// Whether a line (without its line end) starts a yEnc section: "=ybegin", a blank and fields
// among which size= (every writer states it). "=ybegin" without it opens nothing.
bool IsYencBeginLine(std::string_view line);

// The =ybegin line taken apart (nothing when it is not one; see IsYencBeginLine). A line of
// the form whose fields can't be used says why in `fault`.
std::optional<YencBegin> ReadYencBegin(std::string_view line);

// "=ypart " and its fields, for a part whose =ybegin states `size`; nothing for another line.
std::optional<YencPart> ReadYencPart(std::string_view line, std::uint64_t size);

// "=yend" and its fields; nothing for another line.
std::optional<YencEnd> ReadYencEnd(std::string_view line);

// A CRC as written: 1 to 8 hexadecimal digits, or up to 16 whose first ones are all 0 or all
// f (writers that print a 64-bit value), trailing blanks ignored.
std::optional<std::uint32_t> ParseYencCrc(std::string_view text);

}  // namespace tavrel
