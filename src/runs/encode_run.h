// The encode run: one file into one uuencoded text, or into a numbered series of part files
// cut between whole lines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/uu_format.h"
#include "platform/file.h"
#include "runs/encode_form.h"
#include "runs/log_sink.h"
#include "runs/part_size.h"
#include "runs/progress.h"
#include "runs/run_base.h"
#include "runs/run_options.h"
#include "runs/run_output.h"
#include "runs/run_result.h"

namespace tavrel {

struct LineCodec;

// The output name for a source path: its file name less the extension, then the part number
// when part_number > 0, then the form's extension (".uue", ".yenc"). The number has leading zeros
// up to at least two digits, and up to as many as `last_part` has, so that the names of a set sort
// in order. The extension is the last full stop and what follows it, except that full stops leading
// the name are part of the name.
std::string EncodeOutputName(const std::string& source_path, int part_number,
                             std::int64_t last_part = 0, EncodeForm form = EncodeForm::kUuencode);

// How many part files Encode Multipart cuts from an input of `input_size` bytes: the begin
// line and the body lines, so many to a part, the end lines going with the last body line.
// 0 when `part_size_kb` is 0 (one output, no number).
// `line_bytes` is a full line's size in the text's form (62 classic, 61 base64).
std::int64_t EncodePartCount(std::uint64_t input_size, int part_size_kb,
                             std::size_t line_bytes = kBodyLineBytes);

class EncodeRun : private RunBase {
  public:
    // `input` is read from where it stands to its end; `input_size` is what it holds from there
    // (0 when unknown): it sizes the progress range, and an input that ends before it was cut
    // short while it was read, which the run reports.
    // `source_path` names the outputs and the begin line. Outputs go into `output_folder`
    // ("" is the current folder); `protect` names the files being read, which no output may
    // replace. The part size must have passed CheckPartSize. The run logs a "Created file : "
    // line for every output it finishes, and a "Warning : " line when it stopped early.
    EncodeRun(platform::ByteSource& input, std::uint64_t input_size, int part_size_kb,
              std::string source_path, LogSink& log, Progress& progress, std::string output_folder,
              std::vector<platform::FileIdentity> protect = {}, RunOptions options = {});

    // The name and the permission bits that the begin line states: by default the source's
    // file name and 644.
    void SetBeginLine(std::string name, unsigned mode) {
        m_beginName = std::move(name);
        m_beginMode = mode;
    }
    // The form of the text. base64 ("begin-base64", base64 lines, "====") cuts its parts by
    // the classic rule, counted in base64 lines. yEnc ("=ybegin" ... "=yend", .yenc) states the
    // file's size in its first line, so its input must be a regular file; its parts are cut as
    // PlanYencParts says, and the whole file's CRC-32 is stated where it is known: in a single
    // text, and in the last part of a set.
    void SetForm(EncodeForm form) { m_form = form; }

    const RunResult& RunEncode();
    const RunResult& Result() const { return m_result; }

  private:
    std::string m_sourcePath;
    std::string m_outputName;  // the name of the current output file
    int m_partNumber = 0;      // 0 before the first part
    int m_partSizeKB = 0;      // 0: one output file
    int m_linesPerPart = 0;    // multipart only

    void Encode();
    bool OpenNextPart();
    bool OpenOutput(const std::string& name);
    // Encodes `have` bytes (whole blocks and perhaps one short last block) into the output,
    // moving to the next part file wherever the current one is full.
    struct TextForm;
    // Opens the (first) output and writes the begin line; `piece` is the blocks encoded between
    // two writes. False when that failed.
    bool StartText(const TextForm& form, std::size_t piece);
    // Reads the input to its end, a Cancel or a read error, and encodes it piece by piece.
    // False when writing failed.
    bool EncodeInput(const TextForm& form, std::size_t piece, std::int64_t& lines_in_part);
    // What was read of a piece, and the read error that ended it early, if one did.
    struct Piece {
        std::size_t have = 0;
        std::optional<platform::FileError> error;
    };
    Piece ReadPiece(unsigned char* data, std::size_t want);
    // The end lines, or why the text stops without them, and the last output finished.
    void EndText(std::string_view end_lines, std::int64_t total);
    // The yEnc text or set, from the input's first byte to its end.
    void EncodeYenc();
    // Reads and encodes the `bytes` of one yEnc part (or of a single text), adding them to
    // the part's CRC. False when the run stopped early or writing failed (`stopped` tells which).
    bool EncodeYencBytes(std::uint64_t bytes, std::uint32_t& part_crc, bool& stopped);
    // After the stated size was read: a byte more means the file grew, a read error.
    void CheckInputGrew();
    bool EncodePiece(const TextForm& form, const unsigned char* data, std::size_t have,
                     std::int64_t& lines_in_part);
    // Finishes the current output (`incomplete`: the text stops before its end line) and logs
    // it, or lets it wait behind a part held back.
    bool FinishOutput(bool incomplete = false);
    // Gives the parts held back their names: over the files of their names when the set is
    // whole, beside them when the run stopped early, none when it failed. Logs what waited.
    void SettleParts();
    // An output's "Created file : " line, and the line that tells what became of a file that
    // had its name `asked` (see NameOutcomeLine).
    void LogCreated(const std::string& name, NameOutcome outcome = NameOutcome::kFree,
                    const std::string& asked = {});

    std::string m_beginName;
    unsigned m_beginMode = 0644;
    EncodeForm m_form = EncodeForm::kUuencode;
    std::int64_t m_yencParts = 0;  // the parts of a yEnc set

    // The parts finished in order, where one of them was held back (it replaces a file only
    // once the set is whole): their lines wait for the settling.
    struct Waiting {
        std::string name;
        bool held = false;
        NameOutcome outcome = NameOutcome::kFree;  // not held: how it took its name
        std::string asked;
    };
    std::vector<Waiting> m_waiting;
    enum class Settle { kDrop, kReplace, kKeepBeside };
    Settle m_settle = Settle::kDrop;
    // Why the run stopped before the end of its input (null: it did not), and whether its last
    // output was kept beside a file of its name.
    const char* m_stoppedWhy = nullptr;
    bool m_lastKeptBeside = false;
    std::uint64_t m_readOffset = 0;  // the bytes of the input read so far
    bool m_readFailed = false;       // reading the input failed
    std::string m_lastAsked;
};

}  // namespace tavrel
