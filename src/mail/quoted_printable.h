// Quoted-printable bodies, decoded one line at a time as the body streams past.
#pragma once

#include <string>
#include <string_view>

namespace tavrel::mail {

class QuotedPrintableDecoder {
  public:
    // `line`: one body line without its line end; `line_end`: "\r\n", "\n" or "" (the last
    // line). Appends the line's bytes to `out`, then `line_end` unless the line ends in a soft
    // break ('=' after trailing blanks are dropped). Bad escapes are kept as they stand, as
    // Python's quopri does; `Damaged()` says whether any was met.
    void DecodeLine(std::string_view line, std::string_view line_end, std::string& out);
    bool Damaged() const { return m_damaged; }

  private:
    bool m_damaged = false;
};

}  // namespace tavrel::mail
