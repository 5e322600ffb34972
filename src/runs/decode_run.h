// The decode run: one uuencoded text back into the file (or files) that its begin lines name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/base64_codec.h"
#include "codec/uu_format.h"
#include "codec/yenc_codec.h"
#include "codec/yenc_format.h"
#include "mail/message_scanner.h"
#include "mail/quoted_printable.h"
#include "platform/file.h"
#include "runs/decode_line_observer.h"
#include "runs/log_sink.h"
#include "runs/progress.h"
#include "runs/run_base.h"
#include "runs/run_options.h"
#include "runs/run_output.h"
#include "runs/run_result.h"

namespace tavrel {

struct LineCodec;
namespace platform {
class LineReader;
}

class DecodeRun : private RunBase {
  public:
    // `input` is read from where it stands to its end; `input_size` (0 when unknown) sizes the
    // progress range. Outputs go into `output_folder` ("" is the current folder). `protect`
    // names the files being read, which no output may replace. The run logs a "Created file :"
    // line for every section it finishes, a "Warning : " line for one it could not finish, and
    // the not-uuencoded notice when the text holds no section.
    DecodeRun(platform::ByteSource& input, std::uint64_t input_size, std::string output_folder,
              LogSink& log, Progress& progress, std::vector<platform::FileIdentity> protect = {},
              RunOptions options = {});

    // Runs the whole decode; returns what came of it (Result() keeps it; m_status tells how far
    // the last section got).
    const RunResult& RunDecode();

    const RunResult& Result() const { return m_result; }

    // Tells `observer` (null: nobody) where each line starts and what it holds, as it is taken.
    // A run watched so holds back every output that would replace a file it did not make until
    // the text is read, and lets it replace that file only if the observer found nothing amiss.
    void SetLineObserver(DecodeLineObserver* observer) {
        m_observer = observer;
        if (observer) m_output.HoldReplacements();
    }

    // The name of the text, after which the parts of a message that name no file are named
    // ("message" unless set).
    void SetInputName(std::string name) { m_inputName = std::move(name); }

    // 0: no begin line met; 1: inside a section at the end; 2: the last section's end met.
    int m_status = 0;
    // The last line logged of the result: "Created file :NAME" or the not-uuencoded notice.
    std::string m_message;

  private:
    // A begin line longer than one piece of the reader, gathered piece by piece.
    struct LongBeginLine {
        std::string text;
        std::size_t first = 0;  // the size of its first piece
        bool active = false;    // the next piece continues it
        bool too_long = false;  // it passed the limit, so it is not a begin line
        bool keyword = false;   // it is a yEnc keyword line ("=y..."), not a begin line
        void Start(std::string_view piece);
        void Add(std::string_view piece);
        std::optional<BeginLine> Finish();
    };

    // Decodes lines until a chunk's worth is done or the text ends; `lines` counts them. False
    // when a file error ended the run.
    bool DecodeChunk(platform::LineReader& reader, const LineCodec& codec, std::size_t& lines);
    void ObserveLine(std::uint64_t line_start, std::string_view piece);
    bool FinishLongBeginLine();
    // What the end of the text (`read_failed`: it could not be read to its end; `stopped`: a
    // file error ended the run) means for the section under way, the held outputs and the log.
    void EndRun(bool read_failed, bool stopped);
    // One piece of text that the bulk path did not take (`cut`: its line goes on in the next
    // piece). False when the run must stop.
    bool TakeLine(std::string_view piece, bool cut);
    // A piece of text to search for sections: its place in its line is followed here.
    bool FeedText(std::string_view piece, bool cut);
    // What the message scanner found. False when the run must stop.
    bool TakeStep(const mail::ScanStep& step);
    // A part of a message begins (`header` null: text of no part of its own).
    bool StartLeaf(const mail::PartHeader* header, int number);
    // A piece of the body of a part that becomes a file.
    bool TakeFilePiece(const mail::ScanStep& step);
    // A piece of the body of a text part whose transfer encoding is undone first.
    bool TakeEncodedTextPiece(const mail::ScanStep& step);
    // Base64 text of a part into `out` (a character that is not base64 is passed over and
    // noted); returns the bytes written, at most 3 * (text.size() / 4 + 1).
    std::size_t DecodeLeafBase64(std::string_view text, unsigned char* out);
    // A quoted-printable line gathered so long that it is decoded before its end.
    void DecodeLongQpLine(std::string& out);
    // The decoded text of a text part handed to the search line by line (`last`: the part
    // ended, so what is left is its last line).
    bool FeedDecodedText(bool last);
    // The part under way ended; `why` (null: it ended well) says why its file is incomplete.
    bool EndLeaf(const char* why, bool at_boundary);
    // Full base64 lines of a part that becomes a file, many at a time.
    std::int64_t DecodeLeafBulk(platform::LineReader& reader, std::size_t most);
    // Whether the lines of the text pass to the search as they stand.
    bool RawText() const {
        return m_leaf == Leaf::kNone || (m_leaf == Leaf::kText && !m_leafDecoded);
    }
    // Decodes a run of standard body lines inside a section, at most `most` of them. Returns
    // the lines done (0: the next line needs the line-by-line path), or -1 on a write failure.
    std::int64_t DecodeBulk(platform::LineReader& reader, const LineCodec& codec, std::size_t most);
    // The same for a base64 section.
    std::int64_t DecodeBase64Bulk(platform::LineReader& reader, std::size_t most);
    // Decodes the whole base64 lines in the reader's view, at most `most`, into the output, tells
    // the observer of them and moves the reader past them. Returns the lines done, 0 when the
    // output has no room for them, or -1 on a write failure. For a base64 section and for a
    // message's base64 part alike.
    std::int64_t Base64LinesToOutput(platform::LineReader& reader, std::size_t most);
    bool TakeBeginLine(const std::optional<BeginLine>& begin);
    // A whole line that begins "=y" (`first`: its first piece, as a section not of yEnc takes
    // it). False when the run must stop.
    bool TakeYencKeywordLine(std::string_view line, std::string_view first);
    // Ends the section under way, if any, because a line opens the next one.
    bool EndSectionForNext(const char* why);
    // A further section when one output was asked for and the first had it: told, and left.
    bool LeaveFurtherSection(const std::string& name);
    bool StartYencSection(const YencBegin& begin);
    // A piece of a body line of a yEnc section (`goes_on`: its line goes on in the next piece).
    bool ProcessYencPiece(std::string_view piece, bool goes_on);
    // A keyword line inside a yEnc section: =ypart, =yend, or another passed over.
    bool ProcessYencKeyword(std::string_view line);
    // =yend: the section's sizes and CRC-32 checked, and its output finished.
    bool FinishYencSection(const YencEnd& end);
    // =yend of a part of a join: the part's checks told, and the join's output kept open.
    bool FinishYencPart(const YencEnd& end);
    // The part's bytes counted in the join, and its CRC-32 in the join's.
    void AddPartToJoin();
    // Bulk decoding of whole yEnc body lines; as DecodeBulk.
    std::int64_t DecodeYencBulk(platform::LineReader& reader, std::size_t most);
    // Whether a whole line ends a saved news article (a lone '.'), and what that does.
    bool EndArticle();
    // A yEnc section ended before its =yend (`why`): its output finished, or in a join of
    // parts, the part told and the join's output kept open.
    bool EndYencEarly(const char* why);
    // The output of a join of yEnc parts, finished with what its parts and its whole showed.
    bool FinishYencJoin();
    bool StartSection(const BeginLine& begin);
    // Whether a failure to open a section's output is that section's own (its name), so that
    // the text goes on with its next section; any other failure (the folder's) ends the run.
    static bool IsSectionsOwnFailure(const RunError& error);
    void Refuse(RunError error);
    bool ProcessLine(std::string_view piece);
    bool ProcessBase64Line(std::string_view line);
    // A line of a begin section whose alphabet is xx or not yet known; true with `taken` set
    // when the line was the xx form's, false when writing failed.
    bool ProcessXxLine(std::string_view line, bool& taken);
    // A finished section's output, as the log tells it.
    struct Finished {
        std::string name;
        std::string asked;
        bool kept_beside = false;
        std::optional<std::string> why;  // why it is incomplete (none: complete)
        bool held = false;               // held back by the output until the run's end
        NameOutcome outcome = NameOutcome::kFree;
        std::vector<std::string> then;  // lines logged after it
    };
    // Gives the section's output its name; `why` says why it is incomplete (null: complete).
    bool FinishSection(const char* why = nullptr);
    bool FinishSectionAs(std::optional<std::string> why);
    // The section's "Created file :" line and its warnings; `beside_reason` says why a held
    // output was kept beside the file that has its name.
    void LogFinished(const Finished& done, const char* beside_reason = nullptr);
    void SettleHeld(bool read_failed, bool stopped);
    void Log(std::string line);

    bool m_inside = false;
    bool m_base64 = false;           // the section under way is a base64 one
    bool m_refused = false;          // the section under way was refused: its lines are passed over
    std::uint64_t m_lineNumber = 0;  // of the line under way, from 1
    bool m_continues = false;        // the next piece continues the line of the last one
    bool m_lineStart = false;        // the piece under way starts its line
    // Of the classic section under way: whether its body lines write the value 0 as a grave
    // accent, or as a blank, and its first line shorter than its count character says (0:
    // none).
    bool m_zeroAsGrave = false;
    bool m_zeroAsBlank = false;
    std::uint64_t m_shortLine = 0;
    // The alphabet of the classic section under way, which its first body line decides: the
    // classic one, or xx (the same lines in "+-0-9A-Za-z").
    enum class Alphabet { kUndecided, kClassic, kXx };
    Alphabet m_alphabet = Alphabet::kUndecided;
    Base64Decoder m_base64Decoder;
    // Of the yEnc section under way: its header and what was decoded so far. The output sums
    // the CRC-32 of its bytes (RunOutput::StartCrc at its start).
    struct YencSection {
        YencBegin begin;
        std::optional<YencPart> part;
        bool expect_part = false;  // part= was stated and no =ypart line has come yet
        std::uint64_t written = 0;
        YencDecoder decoder;
    };
    bool m_yenc = false;  // the section under way is a yEnc one
    // A join of yEnc parts (RunOptions::join_yenc_parts): its output stays open from part to
    // part; what the parts showed amiss is gathered for its warning.
    struct YencJoin {
        bool open = false;
        std::string name;
        std::uint64_t size = 0;
        std::uint64_t next = 1;         // the byte the next part must begin with
        std::uint32_t crc = 0;          // of bytes 1 to next - 1, joined from the parts' CRCs
        std::optional<YencCrc> stated;  // the whole file's crc32, as a part stated it
        std::vector<std::string> why;
    };
    YencJoin m_join;
    YencSection m_yencSection;
    const YencCodec* m_yencCodec = nullptr;
    // A saved news article: its first line is a status line, and its lines that begin with a
    // '.' have a second one in front, up to a line of a lone '.', which ends it.
    bool m_article = false;
    bool m_articleMayStart = true;  // the next line may be an article's status line
    const Base64Codec* m_base64Codec = nullptr;
    LongBeginLine m_beginLine;
    DecodeLineObserver* m_observer = nullptr;
    std::vector<Finished> m_waiting;  // sections not yet logged, from the first held one on

    // A saved message, mailbox or article: its structure, and the part under way.
    mail::MessageScanner m_scanner;
    std::vector<mail::ScanStep> m_steps;
    std::string m_inputName = "message";
    bool m_feedContinues = false;  // the next piece searched continues the line of the last one
    bool m_afterMessage = false;   // pieces of a message were searched
    enum class Leaf { kNone, kText, kFile, kSkipped };
    Leaf m_leaf = Leaf::kNone;
    mail::TransferEncoding m_leafEncoding = mail::TransferEncoding::kSevenBit;
    bool m_leafDecoded = false;    // a text part whose transfer encoding is undone first
    bool m_leafContinues = false;  // the next piece of the part continues the line of the last
    bool m_leafBadBase64 = false;  // a character that is not base64 was passed over
    std::string m_leafProblems;    // what its header could not give
    Base64Decoder m_leafBase64;
    mail::QuotedPrintableDecoder m_leafQp;
    std::string m_leafLine;     // a quoted-printable line gathered from its pieces
    std::string m_leafText;     // decoded text of a text part not yet searched
    std::string m_leafLineEnd;  // the last line's end, written once another line follows
};

}  // namespace tavrel
