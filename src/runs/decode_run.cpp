#include "runs/decode_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/crc32.h"
#include "codec/line_codec.h"
#include "codec/uu_format.h"
#include "platform/line_reader.h"
#include "runs/texts.h"

namespace tavrel {

namespace {
// A begin line is taken whole up to this length; a longer one is not a begin line.
constexpr std::size_t kMaxBeginLine = 64 * 1024;
// Room in the output buffer for one line decoded the slow way.
constexpr std::size_t kLineOutput = 64;
// The bulk path looks at this much text at a time.
constexpr std::size_t kBulkPeek = 4096;
}  // namespace

void DecodeRun::LongBeginLine::Start(std::string_view piece) {
    text.assign(piece);
    first = piece.size();
    active = true;
    too_long = false;
    keyword = false;
}

void DecodeRun::LongBeginLine::Add(std::string_view piece) {
    if (text.size() + piece.size() > kMaxBeginLine) {
        too_long = true;
    } else if (!too_long) {
        text.append(piece);
    }
}

std::optional<BeginLine> DecodeRun::LongBeginLine::Finish() {
    active = false;
    if (too_long) return std::nullopt;
    return ReadBeginLine(LineText(text));
}

DecodeRun::DecodeRun(platform::ByteSource& input, std::uint64_t input_size,
                     std::string output_folder, LogSink& log, Progress& progress,
                     std::vector<platform::FileIdentity> protect, RunOptions options)
    : RunBase(input, input_size, std::move(output_folder), log, progress, std::move(protect),
              options) {}

void DecodeRun::Log(std::string line) {
    m_message = line;
    m_log.AddLogLine(std::move(line));
}

bool DecodeRun::FinishSection(const char* cause) {
    std::optional<std::string> why;
    if (cause) why = cause;
    if (!cause && !m_yenc && m_shortLine != 0 && (m_zeroAsGrave || !m_zeroAsBlank)) {
        // Only a text that writes 0 as a blank has trailing blanks to lose: a short line in any
        // other lost characters of its own. (A section already incomplete says so anyway.)
        why = DamagedLineReason(m_shortLine);
    }
    return FinishSectionAs(std::move(why));
}

bool DecodeRun::FinishSectionAs(std::optional<std::string> why) {
    m_inside = false;
    if (!m_output.Finish(why.has_value())) return false;
    if (why) m_result.incomplete = true;
    Finished done{m_output.Name(),
                  m_output.AskedName(),
                  m_output.KeptBeside(),
                  std::move(why),
                  m_output.LastHeld(),
                  m_output.Outcome(),
                  {}};
    // Once an output is held back, the sections after it wait too, so that the log keeps the
    // order in which they were decoded.
    if (done.held || !m_waiting.empty()) {
        m_waiting.push_back(std::move(done));
    } else {
        LogFinished(done);
    }
    return true;
}

void DecodeRun::LogFinished(const Finished& done, const char* beside_reason) {
    if (done.outcome == NameOutcome::kSkipped) {
        m_log.AddLogLine(NameOutcomeLine(done.outcome, done.name, done.asked));
        return;
    }
    Log(texts::kDecodeCreated + done.name);
    if (done.outcome != NameOutcome::kFree)
        m_log.AddLogLine(NameOutcomeLine(done.outcome, done.name, done.asked));
    if (beside_reason && done.kept_beside) {
        m_log.AddLogLine(KeptBesideWarning(done.name, done.asked, beside_reason));
    }
    if (done.why) {
        std::string warning = IncompleteDecodeWarning(*done.why, done.name);
        std::string reason = IncompleteDecodeReason(*done.why);
        if (done.kept_beside) {
            warning.pop_back();
            warning += LeftAsItIs(done.asked) + ".";
            reason += LeftAsItIs(done.asked);
        }
        m_log.AddLogLine(std::move(warning));
        m_result.shortfalls.push_back(
            {Shortfall::Kind::kIncomplete, m_output.Shown(done.name), std::move(reason)});
    }
}

// The outputs held back until the text was read: they replace the files that have their
// names only when the whole text was read and decoded and its checks found nothing amiss, and
// are kept beside them otherwise. A text that could not be read whole gives none of them.
void DecodeRun::SettleHeld(bool read_failed, bool stopped) {
    if (m_waiting.empty()) return;
    std::vector<RunOutput::Settled> settled;
    const char* reason = nullptr;
    if (read_failed) {
        m_output.DropHeld();
    } else {
        const bool amiss = m_observer && m_observer->FoundAmiss(m_result);
        const bool whole = !stopped && !m_result.cancelled && !m_result.error;
        reason = amiss ? texts::kJoinAmiss : texts::kJoinNotDecodedToEnd;
        settled = m_output.SettleHeld(whole && !amiss);
    }
    auto next = settled.begin();
    for (Finished& done : m_waiting) {
        bool created = true;
        if (done.held) {
            // Dropped, or not given its name (the error says why): no line of its own.
            if (next != settled.end()) {
                created = next->created || next->outcome == NameOutcome::kSkipped;
                done.name = next->name;
                done.kept_beside = next->kept_beside;
                done.outcome = next->outcome;
                ++next;
            } else {
                created = false;
            }
        }
        if (created) LogFinished(done, done.held ? reason : nullptr);
        for (std::string& line : done.then) m_log.AddLogLine(std::move(line));
    }
    m_waiting.clear();
}

bool DecodeRun::IsSectionsOwnFailure(const RunError& error) {
    const int code = error.file.code;
    return code == 0 || code == ENAMETOOLONG || code == EISDIR || code == ELOOP;
}

namespace {
// The first line of a saved news article: a status code of three digits, then a blank or the
// line's end ("222 0 <id>").
bool IsNewsStatusLine(std::string_view line) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && digit(line[1]) &&
           digit(line[2]) && (line.size() == 3 || line[3] == ' ');
}
}  // namespace

// A begin line opens its section. One inside a section ends that section first: a section cut
// before its end line (a prose line of the begin line's form, a text cut short) never takes
// the next section's lines. False when the run must stop.
bool DecodeRun::TakeBeginLine(const std::optional<BeginLine>& begin) {
    if (!begin) return true;
    if (!EndSectionForNext(texts::kBeginBeforeEnd)) return false;
    return StartSection(*begin);
}

bool DecodeRun::EndSectionForNext(const char* why) {
    if (!m_inside) return true;
    if (m_refused) {
        m_inside = false;
        m_refused = false;
        return true;
    }
    if (m_yenc) return EndYencEarly(why);
    return FinishSection(why);
}

bool DecodeRun::LeaveFurtherSection(const std::string& name) {
    std::string warning = FurtherSectionWarning(name, m_output.Name());
    // After the lines of the sections before it, even when they wait.
    if (m_waiting.empty()) {
        m_log.AddLogLine(std::move(warning));
    } else {
        m_waiting.back().then.push_back(std::move(warning));
    }
    m_result.sections_left = true;
    return true;
}

bool DecodeRun::StartSection(const BeginLine& begin) {
    // One output was asked for, and the first section had it.
    if (m_output.HasTarget() && m_status != 0) return LeaveFurtherSection(begin.name);
    m_yenc = false;
    m_base64 = begin.kind == BeginLine::Kind::kBase64;
    m_base64Decoder = Base64Decoder();
    m_zeroAsGrave = false;
    m_zeroAsBlank = false;
    m_shortLine = 0;
    m_alphabet = Alphabet::kUndecided;
    if (!IsUsableName(begin.name)) {
        Refuse(
            RunError{FileAction::kOpen, platform::FileError{begin.stated, 0, texts::kNamesNoFile}});
        return true;
    }
    if (!m_output.Open(begin.name, begin.mode)) {
        if (m_output.HasTarget() || !IsSectionsOwnFailure(*m_result.error)) return false;
        RunError refused = std::move(*m_result.error);
        m_result.error.reset();
        Refuse(std::move(refused));
        return true;
    }
    m_status = 1;
    m_inside = true;
    return true;
}

// A section whose output can't be made: it says why, and its lines are passed over up to its
// end line or the next begin line.
void DecodeRun::Refuse(RunError error) {
    m_result.refused.push_back(std::move(error));
    m_status = 1;
    m_inside = true;
    m_refused = true;
}

// A line inside a base64 section: its end, or a piece of the stream. A character that is not
// base64 ends the section there, keeping the bytes before it.
bool DecodeRun::ProcessBase64Line(std::string_view line) {
    // GNU's rule: a line that begins with "====" ends the section ('=' can't begin a group).
    if (line.substr(0, kBase64EndLine.size()) == kBase64EndLine) {
        // A group left unfinished (a writer that leaves out the padding) still gives the bytes
        // its characters carry whole; a lone character carries none, so something is missing.
        if (m_output.Room() < 2 && !m_output.Flush()) return false;
        m_output.Advance(
            m_base64Decoder.Unfinished(reinterpret_cast<unsigned char*>(m_output.Tail())));
        const bool lone = m_base64Decoder.Finish() == 1;
        m_status = 2;
        return FinishSection(lone ? texts::kBase64EndedInGroup : nullptr);
    }
    if (m_output.Room() < 3 * (line.size() / 4 + 1) && !m_output.Flush()) return false;
    const Base64Decoder::LineResult done =
        m_base64Decoder.DecodeLine(line, reinterpret_cast<unsigned char*>(m_output.Tail()));
    m_output.Advance(done.written);
    if (!done.bad) return true;
    return FinishSection(texts::kNotBase64Character);
}

// A line inside a section: the end marker, a body line, or one to skip.
bool DecodeRun::ProcessLine(std::string_view piece) {
    const std::string_view line = LineText(piece);
    if (m_refused) {
        if (m_base64 ? line.substr(0, kBase64EndLine.size()) == kBase64EndLine
                     : IsEndMarker(line) || IsXxEndMarker(line)) {
            m_inside = false;
            m_refused = false;
            m_status = 2;
        }
        return true;
    }
    if (m_base64) return ProcessBase64Line(line);
    if (m_alphabet != Alphabet::kClassic) {
        bool taken = false;
        if (!ProcessXxLine(line, taken)) return false;
        if (taken) return true;
    }
    if (IsEndMarker(line)) {
        m_status = 2;
        return FinishSection();
    }
    if (m_output.Room() < kLineOutput && !m_output.Flush()) return false;
    auto* out = reinterpret_cast<unsigned char*>(m_output.Tail());
    int n = DecodeBodyLine(line, out);
    // A line of the format's characters that is shorter than its count character says lost
    // its trailing blanks (a mailer strips them) where the text writes 0 as a blank, and is
    // damaged where it writes 0 as a grave accent: the first is restored, the second makes the
    // output incomplete. Other lines (mail headers, prose) are skipped as ever.
    const int promised = n < 0 && m_lineStart ? ShortBodyLineCount(line) : -1;
    if (n >= 0 || promised > 0) {
        // How the text writes 0, as far as its body lines have shown (the count character
        // never is a group's).
        const std::string_view groups = line.substr(1);
        m_zeroAsGrave = m_zeroAsGrave || groups.find('`') != std::string_view::npos;
        m_zeroAsBlank = m_zeroAsBlank || groups.find(' ') != std::string_view::npos;
    }
    if (promised > 0) {
        if (m_shortLine == 0) m_shortLine = m_lineNumber;
        if (m_zeroAsBlank && !m_zeroAsGrave) {
            char whole[1 + 4 * 20];  // the longest line a count of 60 asks for
            const std::size_t size = 1 + 4 * ((static_cast<std::size_t>(promised) + 2) / 3);
            std::memset(whole, ' ', size);
            std::memcpy(whole, line.data(), line.size());
            n = DecodeBodyLine(std::string_view(whole, size), out);
        }
    }
    if (n > 0) m_output.Advance(static_cast<std::size_t>(n));
    return true;
}

bool DecodeRun::ProcessXxLine(std::string_view line, bool& taken) {
    // The first line that is a body line (or an end marker) of one alphabet decides; no line is
    // a body line of both. Lines of neither (mail headers, prose) are skipped as ever.
    const int count = XxBodyLineCount(line);
    if (m_alphabet == Alphabet::kUndecided) {
        if (count >= 0) {
            m_alphabet = Alphabet::kXx;
        } else if (IsEndMarker(line) || BodyLineCount(line) >= 0 ||
                   (m_lineStart && ShortBodyLineCount(line) > 0)) {
            // A classic line that lost its trailing blanks (or is damaged) decides too.
            m_alphabet = Alphabet::kClassic;
        }
    }
    if (m_alphabet != Alphabet::kXx) return true;
    taken = true;
    if (IsXxEndMarker(line)) {
        m_status = 2;
        return FinishSection();
    }
    if (count <= 0) return true;
    if (m_output.Room() < kLineOutput && !m_output.Flush()) return false;
    const int n = DecodeXxBodyLine(line, reinterpret_cast<unsigned char*>(m_output.Tail()));
    m_output.Advance(static_cast<std::size_t>(n));
    return true;
}

bool DecodeRun::TakeLine(std::string_view piece, bool cut) {
    if (m_beginLine.active) {
        // The rest of a long begin line comes piece by piece, each counted as a line, so that
        // Cancel is asked for however long the line is.
        m_beginLine.Add(piece);
        if (cut) return true;
        return FinishLongBeginLine();
    }
    const std::string_view line = LineText(piece);
    if (m_lineStart) {
        if (m_articleMayStart) {
            m_articleMayStart = false;
            m_article = IsNewsStatusLine(line);
        }
        if (m_article && !cut && line == ".") {
            m_article = false;
            m_articleMayStart = true;
            if (m_inside && m_yenc) return EndArticle();
        }
        if (IsYencKeywordLine(line)) {
            if (cut) {
                // A keyword line is read whole, however long its name.
                m_beginLine.Start(piece);
                m_beginLine.keyword = true;
                return true;
            }
            return TakeYencKeywordLine(line, piece);
        }
    }
    if (m_inside && m_yenc) return m_refused || ProcessYencPiece(piece, cut);
    if (BeginLineKind(line)) {
        if (cut) {
            // A begin line is read whole, however long its name.
            m_beginLine.Start(piece);
            return true;
        }
        const std::optional<BeginLine> begin = ReadBeginLine(line);
        if (begin || !m_inside) return TakeBeginLine(begin);
    }
    if (!m_inside) return true;
    return ProcessLine(piece);
}

bool DecodeRun::TakeYencKeywordLine(std::string_view line, std::string_view first) {
    if (const std::optional<YencBegin> begin = ReadYencBegin(line)) {
        if (!EndSectionForNext(m_yenc ? texts::kYbeginBeforeYend : texts::kBeginBeforeEnd))
            return false;
        return StartYencSection(*begin);
    }
    if (m_inside && m_yenc) {
        if (!m_refused) return ProcessYencKeyword(line);
        if (ReadYencEnd(line)) {
            m_inside = false;
            m_refused = false;
            m_status = 2;
        }
        return true;
    }
    // In a section of another kind it is one of its lines; outside one it opens nothing.
    return !m_inside || ProcessLine(first);
}

bool DecodeRun::StartYencSection(const YencBegin& begin) {
    if (m_output.HasTarget() && m_status != 0) {
        return LeaveFurtherSection(begin.stated.empty()
                                       ? texts::kYencSectionAtLine + std::to_string(m_lineNumber)
                                       : begin.name);
    }
    if (m_join.open) {
        // The next part of the file under way goes on in its output; another file ends it.
        if (begin.fault == YencFault::kNone && begin.name == m_join.name &&
            begin.size == m_join.size) {
            m_yencSection = YencSection{};
            m_yencSection.begin = begin;
            m_yencSection.expect_part = true;
            m_output.StartCrc();
            m_status = 1;
            m_inside = true;
            return true;
        }
        if (!FinishYencJoin()) return false;
    }
    m_base64 = false;
    m_yenc = true;
    m_yencSection = YencSection{};
    m_yencSection.begin = begin;
    // A =ypart line may follow (a writer may leave part= out of a part's =ybegin).
    m_yencSection.expect_part = true;
    if (begin.fault != YencFault::kNone) {
        // A header that can't be trusted gives no file: its sizes would decide nothing safely.
        const std::string where = begin.stated.empty()
                                      ? texts::kYencSectionAtLine + std::to_string(m_lineNumber)
                                      : begin.stated;
        Refuse(RunError{
            FileAction::kOpen,
            platform::FileError{where, 0, YencHeaderReason(begin.fault, begin.field, begin.size)}});
        return true;
    }
    if (!m_output.Open(begin.name)) {
        if (m_output.HasTarget() || !IsSectionsOwnFailure(*m_result.error)) return false;
        RunError refused = std::move(*m_result.error);
        m_result.error.reset();
        Refuse(std::move(refused));
        return true;
    }
    if (m_options.join_yenc_parts) {
        m_join = YencJoin{};
        m_join.open = true;
        m_join.name = begin.name;
        m_join.size = begin.size;
    }
    m_output.StartCrc();
    m_status = 1;
    m_inside = true;
    return true;
}

bool DecodeRun::ProcessYencPiece(std::string_view piece, bool goes_on) {
    YencSection& section = m_yencSection;
    section.expect_part = false;
    // An article doubles a dot that begins a line.
    if (m_article && m_lineStart && piece.substr(0, 2) == "..") piece.remove_prefix(1);
    if (m_output.Room() < piece.size() && !m_output.Flush()) return false;
    auto* out = reinterpret_cast<unsigned char*>(m_output.Tail());
    const std::size_t n = section.decoder.DecodePiece(piece, out, goes_on);
    section.written += n;
    m_output.Advance(n);
    return true;
}

bool DecodeRun::ProcessYencKeyword(std::string_view line) {
    YencSection& section = m_yencSection;
    if (const std::optional<YencEnd> end = ReadYencEnd(line)) return FinishYencSection(*end);
    if (!section.expect_part) return true;  // another keyword: not body
    const std::optional<YencPart> part = ReadYencPart(line, section.begin.size);
    if (!part) return true;
    section.expect_part = false;
    if (part->fault != YencFault::kNone) {
        // A range outside the file, or reversed: nothing of the part is written.
        m_output.Discard();
        Refuse(RunError{
            FileAction::kOpen,
            platform::FileError{section.begin.stated, 0,
                                YencHeaderReason(part->fault, part->field, section.begin.size)}});
        return true;
    }
    section.part = *part;
    return true;
}

namespace {
// The =yend line's size against the bytes the section gave.
void CheckYendSize(const YencEnd& end, std::uint64_t written, std::vector<std::string>& why) {
    if (!end.size) {
        why.push_back(end.size_text.empty() ? std::string(texts::kYendWithoutSize)
                                            : YencEndSizeUnreadableReason(end.size_text));
    } else if (*end.size != written) {
        why.push_back(YencSizeReason("its =yend line states", *end.size, written));
    }
}

// A CRC-32 that a keyword line states (`field` names it) against the one of the bytes.
void CheckStatedCrc(const YencCrc& crc, const char* field, std::uint32_t actual,
                    std::vector<std::string>& why) {
    if (!crc.present) return;
    if (!crc.value) {
        why.push_back(YencCrcUnreadableReason(field, crc.text));
    } else if (*crc.value != actual) {
        why.push_back(YencCrcReason(field, *crc.value, actual));
    }
}

// The reasons an output is incomplete, as one warning; none when there are none.
std::optional<std::string> JoinReasons(const std::vector<std::string>& why) {
    if (why.empty()) return std::nullopt;
    std::string joined = why.front();
    for (std::size_t i = 1; i < why.size(); ++i) joined += "; " + why[i];
    return joined;
}
}  // namespace

bool DecodeRun::FinishYencSection(const YencEnd& end) {
    if (m_join.open) return FinishYencPart(end);
    const YencSection& section = m_yencSection;
    const YencBegin& begin = section.begin;
    // The whole file: no part stated, a part whose range is all of it, or the one part of one.
    const bool whole =
        (!begin.part && !section.part) ||
        (section.part && section.part->begin == 1 && section.part->end == begin.size) ||
        (!section.part && begin.total && *begin.total == 1);
    std::vector<std::string> why;
    if (!whole) {
        why.push_back(YencPartAloneReason(begin.part.value_or(0), begin.total.value_or(0),
                                          section.part ? section.part->begin : 0,
                                          section.part ? section.part->end : 0, begin.size));
    }
    CheckYendSize(end, section.written, why);
    // The header's own count, unless =yend stated the same one (and was told already).
    std::optional<std::uint64_t> held;
    const char* holder = nullptr;
    if (section.part) {
        held = section.part->end - section.part->begin + 1;
        holder = "its =ypart range holds";
    } else if (whole) {
        held = begin.size;
        holder = "its =ybegin line states";
    }
    if (held && *held != section.written && end.size != held)
        why.push_back(YencSizeReason(holder, *held, section.written));
    const std::uint32_t crc = m_output.Crc();
    CheckStatedCrc(end.pcrc32, "=yend pcrc32=", crc, why);
    // The whole file's CRC-32 can be checked only against the whole file.
    if (whole) CheckStatedCrc(end.crc32, "=yend crc32=", crc, why);
    m_status = 2;
    return FinishSectionAs(JoinReasons(why));
}

bool DecodeRun::FinishYencPart(const YencEnd& end) {
    // A part of the join: its own checks, then the output waits for the next part.
    const YencSection& section = m_yencSection;
    std::vector<std::string> why;
    const std::uint64_t first = section.part ? section.part->begin : 1;
    if (first != m_join.next) {
        why.push_back(YencRangeReason(section.part ? section.part->begin : 0,
                                      section.part ? section.part->end : 0, m_join.next));
    }
    CheckYendSize(end, section.written, why);
    if (section.part) {
        const std::uint64_t held = section.part->end - section.part->begin + 1;
        if (held != section.written && end.size != held)
            why.push_back(YencSizeReason("its =ypart range holds", held, section.written));
    }
    CheckStatedCrc(end.pcrc32, "=yend pcrc32=", m_output.Crc(), why);
    if (end.crc32.present && !m_join.stated) m_join.stated = end.crc32;
    for (const std::string& reason : why)
        m_join.why.push_back(YencPartReason(section.begin.part.value_or(0), reason));
    AddPartToJoin();
    m_status = 2;
    return true;
}

void DecodeRun::AddPartToJoin() {
    const YencSection& section = m_yencSection;
    m_join.crc = Crc32Combine(m_join.crc, m_output.Crc(), section.written);
    m_join.next += section.written;
    m_inside = false;
}

bool DecodeRun::EndArticle() {
    if (m_refused) {
        m_inside = false;
        m_refused = false;
        return true;
    }
    return EndYencEarly(texts::kArticleEndedBeforeYend);
}

bool DecodeRun::EndYencEarly(const char* why) {
    if (!m_join.open) return FinishSection(why);
    m_join.why.push_back(YencPartReason(m_yencSection.begin.part.value_or(0), why));
    AddPartToJoin();
    return true;
}

bool DecodeRun::FinishYencJoin() {
    m_join.open = false;
    std::vector<std::string> why = std::move(m_join.why);
    const std::uint64_t held = m_join.next - 1;
    if (held != m_join.size) {
        why.push_back(YencSizeReason("its =ybegin line states", m_join.size, held));
    } else if (m_join.stated) {
        CheckStatedCrc(*m_join.stated, "=yend crc32=", m_join.crc, why);
    }
    return FinishSectionAs(JoinReasons(why));
}

std::int64_t DecodeRun::DecodeYencBulk(platform::LineReader& reader, std::size_t most) {
    // Only from a line's start, and once a part's range has had its chance to come.
    if (m_continues || m_yencSection.expect_part) return 0;
    if (m_output.Room() < kBulkPeek && !m_output.Flush()) return -1;
    std::string_view text = reader.Peek(kBulkPeek);
    // A line decodes to no more bytes than it has characters.
    text = text.substr(0, std::min(text.size(), m_output.Room()));
    auto* out = reinterpret_cast<unsigned char*>(m_output.Tail());
    const YencLinesDone done = m_yencCodec->decode_lines(text.data(), text.size(), most, out);
    m_yencSection.written += done.written;
    m_output.Advance(done.written);
    reader.Advance(done.consumed);
    return static_cast<std::int64_t>(done.lines);
}

std::int64_t DecodeRun::DecodeBase64Bulk(platform::LineReader& reader, std::size_t most) {
    if (!m_base64Decoder.Aligned()) return 0;
    return Base64LinesToOutput(reader, most);
}

std::int64_t DecodeRun::Base64LinesToOutput(platform::LineReader& reader, std::size_t most) {
    const std::string_view text = reader.Peek(kBulkPeek);
    // The lines in view decode to at most three bytes for every four characters.
    const std::size_t most_bytes = 3 * (text.size() / 4);
    if (m_output.Room() < most_bytes && !m_output.Flush()) return -1;
    if (m_output.Room() < most_bytes) return 0;
    const Base64LinesDone done = m_base64Codec->decode_lines(
        text.data(), text.size(), most, reinterpret_cast<unsigned char*>(m_output.Tail()));
    m_output.Advance(done.written);
    if (done.lines == 0) return 0;
    // A join's checks see these lines as lines of the format.
    if (m_observer) m_observer->OnBase64Lines(reader.Offset(), text.substr(0, done.consumed));
    reader.Advance(done.consumed);
    return static_cast<std::int64_t>(done.lines);
}

std::int64_t DecodeRun::DecodeBulk(platform::LineReader& reader, const LineCodec& codec,
                                   std::size_t most) {
    if (m_yenc) return DecodeYencBulk(reader, most);
    if (m_base64) return DecodeBase64Bulk(reader, most);
    if (m_alphabet == Alphabet::kXx) return 0;
    // A full buffer is written out first; afterwards it has room for many lines.
    if (m_output.Room() < kBlockBytes && !m_output.Flush()) return -1;
    most = std::min(most, m_output.Room() / kBlockBytes);
    const std::string_view text = reader.Peek(kBulkPeek);
    if (text.size() < kBodyLineBytes) return 0;
    std::size_t consumed = 0;
    const std::size_t done =
        codec.decode_lines(text.data(), text.size(), most,
                           reinterpret_cast<unsigned char*>(m_output.Tail()), &consumed);
    m_output.Advance(done * kBlockBytes);
    // Full classic lines decide the alphabet (no full line is an xx body line).
    if (done > 0) m_alphabet = Alphabet::kClassic;
    // How the text writes 0, looked for until it matters no more: once a grave accent is seen,
    // a short line is damaged whatever else the text holds.
    if (!m_zeroAsGrave && done > 0) {
        m_zeroAsGrave = std::memchr(text.data(), '`', consumed) != nullptr;
        if (!m_zeroAsBlank && !m_zeroAsGrave)
            m_zeroAsBlank = std::memchr(text.data(), ' ', consumed) != nullptr;
    }
    if (m_observer && done > 0)
        m_observer->OnFullBodyLines(reader.Offset(), text.substr(0, consumed));
    reader.Advance(consumed);
    return static_cast<std::int64_t>(done);
}

// A line read the line-by-line way, as the observer is told of it.
void DecodeRun::ObserveLine(std::uint64_t line_start, std::string_view piece) {
    if (!m_observer || m_beginLine.active) return;
    if (m_inside && m_yenc) return;
    const std::string_view line = LineText(piece);
    if (m_inside && m_base64 && !BeginLineKind(line)) {
        if (!line.empty()) m_observer->OnBase64Line(line_start, line);
    } else {
        m_observer->OnLine(line_start, line, m_inside);
    }
}

bool DecodeRun::DecodeChunk(platform::LineReader& reader, const LineCodec& codec,
                            std::size_t& lines) {
    while (lines < m_options.chunk_lines) {
        const bool plain = m_scanner.Plain();
        std::int64_t done = 0;
        if (!plain && m_leaf == Leaf::kFile && m_scanner.InBody()) {
            done = DecodeLeafBulk(reader, m_options.chunk_lines - lines);
        } else if (m_inside && !m_refused && !m_beginLine.active &&
                   (plain || (m_scanner.InBody() && RawText() && !m_yenc))) {
            // Runs of standard body lines go through the bulk path (never the rest of a long
            // begin line, which is read whole). In a message a yEnc line may be a boundary or
            // a separator line, which the line-by-line path looks at.
            done = DecodeBulk(reader, codec, m_options.chunk_lines - lines);
        }
        if (done < 0) return false;
        if (done > 0) {
            lines += static_cast<std::size_t>(done);
            m_lineNumber += static_cast<std::uint64_t>(done);
            m_continues = false;
            m_feedContinues = false;
            continue;
        }
        std::string_view piece;
        const std::uint64_t line_start = reader.Offset();
        if (!reader.ReadLine(piece)) break;
        ++lines;
        m_lineStart = !m_continues;
        if (m_lineStart) ++m_lineNumber;
        m_continues = reader.LastLineWasCut();
        ObserveLine(line_start, piece);
        if (plain) {
            m_feedContinues = m_continues;
            if (!TakeLine(piece, m_continues)) return false;
            continue;
        }
        m_scanner.Take(piece, m_continues, reader.LastLineEnd(), m_steps);
        for (const mail::ScanStep& step : m_steps)
            if (!TakeStep(step)) return false;
    }
    return true;
}

// A long begin or keyword line read to its end (or to the end of the text).
bool DecodeRun::FinishLongBeginLine() {
    const std::string_view first = std::string_view(m_beginLine.text).substr(0, m_beginLine.first);
    if (m_beginLine.keyword) {
        m_beginLine.active = false;
        if (!m_beginLine.too_long) return TakeYencKeywordLine(LineText(m_beginLine.text), first);
        // Too long to be a keyword line: never body either.
        return !m_inside || m_yenc || ProcessLine(first);
    }
    const std::optional<BeginLine> begin = m_beginLine.Finish();
    if (begin || !m_inside) return TakeBeginLine(begin);
    // Not a begin line after all: a line of the section, as its first piece shows it.
    return ProcessLine(first);
}

void DecodeRun::EndRun(bool read_failed, bool stopped) {
    if (!stopped && !m_scanner.Plain()) {
        // What the message scanner still held, and the end of the part under way.
        m_scanner.Finish(m_steps);
        const char* why = m_result.cancelled ? texts::kDecodingCancelled
                          : read_failed      ? texts::kTextNotReadToEnd
                                             : nullptr;
        for (const mail::ScanStep& step : m_steps) {
            const bool ok = step.kind == mail::ScanStep::Kind::kPartEnd && why ? EndLeaf(why, false)
                                                                               : TakeStep(step);
            if (!ok) {
                stopped = true;
                break;
            }
        }
    }
    if (m_refused) {
        m_inside = false;
        m_refused = false;
    }
    if (m_join.open && !stopped) {
        if (m_inside) {
            EndYencEarly(m_result.cancelled ? texts::kDecodingCancelled
                         : read_failed      ? texts::kTextNotReadToEnd
                                            : texts::kTextEndedBeforeYend);
        }
        FinishYencJoin();
    } else if (m_inside && !stopped) {
        // The text ended, or the user cancelled, inside a section: keep what was decoded and
        // say that it is incomplete.
        FinishSection(m_result.cancelled ? texts::kDecodingCancelled
                      : read_failed      ? texts::kTextNotReadToEnd
                      : m_yenc           ? texts::kTextEndedBeforeYend
                                         : texts::kTextEndedBeforeEnd);
    }
    SettleHeld(read_failed, stopped);
    m_output.Release();
    if (m_status == 0 && m_result.cancelled) {
        // Nothing was found because the user stopped the run, not because the text has nothing.
        Log(texts::kCancelledBeforeSection);
    } else if (m_status == 0 && !m_result.error) {
        m_result.not_uuencoded = true;
        Log(texts::kNotUuencoded);
    }
}

const RunResult& DecodeRun::RunDecode() {
    m_status = 0;
    m_inside = false;
    m_refused = false;
    m_lineNumber = 0;
    m_continues = false;
    m_yenc = false;
    m_join = YencJoin{};
    m_article = false;
    m_articleMayStart = true;
    m_scanner = mail::MessageScanner();
    m_feedContinues = false;
    m_afterMessage = false;
    m_leaf = Leaf::kNone;
    const std::size_t block = IoBlockBytes(m_options, m_inputSize);
    platform::LineReader reader(m_input, block);
    const LineCodec& codec = m_options.line_codec ? *m_options.line_codec : ActiveLineCodec();
    m_base64Codec = m_options.base64_codec ? m_options.base64_codec : &ActiveBase64Codec();
    m_yencCodec = m_options.yenc_codec ? m_options.yenc_codec : &ActiveYencCodec();
    // Big enough for a chunk of bulk-decoded lines between flushes, bounded for huge chunks.
    m_output.Reserve(std::clamp<std::size_t>(block, 4096, std::size_t{1} << 20));
    const std::int64_t total = ProgressSteps(RunKind::kDecode, m_inputSize);
    m_progress.SetRange(1, total);

    bool stopped = false;  // a file error ended the run
    while (!stopped && !reader.AtEnd()) {
        if (m_progress.IsCancelRequested()) {
            m_result.cancelled = true;
            break;
        }
        std::size_t lines = 0;
        stopped = !DecodeChunk(reader, codec, lines);
        m_progress.StepIt(static_cast<std::int64_t>(lines));
    }
    if (m_beginLine.active && !stopped && !m_result.cancelled) stopped = !FinishLongBeginLine();
    // A file cut short by another program while it was read fails as an unreadable one would.
    std::optional<platform::FileError> read_error = reader.Error();
    if (!read_error && reader.ShrankFile())
        read_error = platform::FileError{*reader.ShrankFile(), 0, texts::kFileShrank};
    // A read that the process's stop ended (a signal while the writer was silent) is a Cancel,
    // not a fault of the text.
    const bool read_failed = read_error && !platform::StoppedWhileWaiting(*read_error);
    if (read_error && !read_failed) m_result.cancelled = true;
    if (!stopped && read_failed) {
        m_result.error = RunError{FileAction::kRead, *read_error};
    }
    if (read_failed && !m_options.keep_section_on_read_error) stopped = true;
    EndRun(read_failed, stopped);
    if (!stopped && !m_result.cancelled && !read_failed) m_progress.SetPos(total);
    return m_result;
}

}  // namespace tavrel
