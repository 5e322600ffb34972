// The encode run: one file into one uuencoded text, or into a numbered series of part files
// cut between whole lines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/output_file.h"
#include "platform/write_buffer.h"
#include "runs/log_sink.h"
#include "runs/progress.h"
#include "runs/run_options.h"

namespace tavrel {

struct LineCodec;

// The largest part size in kilobytes whose byte count fits a signed 32-bit number.
inline constexpr std::int64_t kMaxPartSizeKB = 2097151;

// Why a part size can't be used, or nothing when it can (0 means one output file).
std::optional<std::string> CheckPartSize(std::int64_t part_size_kb);

// The output name for a source path: its file name less the extension, then the part number
// (at least two digits) when part_number > 0, then ".uue". The extension is the last full
// stop and what follows it, except that full stops leading the name are part of the name.
std::string EncodeOutputName(const std::string& source_path, int part_number);

class EncodeRun {
  public:
    // `input` is read from where it stands to its end; `input_size` is what it holds from there
    // (0 when unknown): it sizes the progress range, and an input that ends before it was cut
    // short while it was read, which the run reports.
    // `source_path` names the outputs and the begin line. Outputs go into `output_folder`
    // ("" is the current folder); `protect` names the files being read, which no output may
    // replace. The part size must have passed CheckPartSize.
    EncodeRun(platform::ByteSource& input, std::uint64_t input_size, int part_size_kb,
              std::string source_path, LogSink& log, Progress& progress, std::string output_folder,
              std::vector<platform::FileIdentity> protect = {}, RunOptions options = {});

    void RunEncode();

    std::string m_sourcePath;
    std::string m_outputName;  // the name of the current output file
    int m_partNumber = 0;      // 0 before the first part
    int m_partSizeKB = 0;      // 0: one output file
    int m_linesPerPart = 0;    // multipart only
    // Set when the run stopped on a file error: the text for the user, naming file and reason.
    std::string m_errorText;
    std::optional<platform::FileError> m_error;
    std::vector<std::string> m_created;  // outputs given their names, in order (folder/name)
    bool m_cancelled = false;

  private:
    bool OpenNextPart();
    bool OpenOutput(const std::string& name);
    bool WriteOut(const char* data, std::size_t size);
    // Writes what the output buffer holds, with one call.
    bool Flush();
    // Puts bytes into the output buffer, flushing it first when they don't fit.
    bool Append(const char* data, std::size_t size);
    // Encodes `have` bytes (whole blocks and perhaps one short last block) into the output,
    // moving to the next part file wherever the current one is full.
    bool EncodePiece(const LineCodec& codec, const unsigned char* data, std::size_t have,
                     std::int64_t& lines_in_part);
    bool FinishOutput();
    void Fail(const char* what, platform::FileError error);

    platform::ByteSource& m_input;
    std::uint64_t m_inputSize;
    LogSink& m_log;
    Progress& m_progress;
    std::string m_outputFolder;
    std::vector<platform::FileIdentity> m_protect;
    RunOptions m_options;
    platform::OutputFile m_output;
    std::unique_ptr<platform::WriteBuffer> m_outBuffer;  // for the length of RunEncode
};

}  // namespace tavrel
