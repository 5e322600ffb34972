// The decode run: one uuencoded text back into the file (or files) that its begin lines name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/output_file.h"
#include "platform/write_buffer.h"
#include "runs/progress.h"
#include "runs/run_options.h"

namespace tavrel {

class DecodeRun {
  public:
    // `input` is read from where it stands to its end; `input_size` (0 when unknown) sizes the
    // progress range. Outputs go into `output_folder` ("" is the current folder). `protect`
    // names the files being read, which no output may replace.
    DecodeRun(platform::ByteSource& input, std::uint64_t input_size, std::string output_folder,
              Progress& progress, std::vector<platform::FileIdentity> protect = {},
              RunOptions options = {});

    // Runs the whole decode; returns m_status.
    int RunDecode();

    // 0: no begin line met; 1: inside a section at the end; 2: the last section's end met.
    int m_status = 0;
    // The result for the log: "Created file :NAME" or the not-uuencoded notice. Empty when the
    // run stopped on an error before any section was finished.
    std::string m_message;
    // A "Warning : ..." line when the last output is incomplete (text ended early, Cancel,
    // input read error); empty otherwise.
    std::string m_warning;
    // Set when the run stopped on a file error: the text for the user, naming file and reason.
    std::string m_errorText;
    std::optional<platform::FileError> m_error;
    // The outputs given their names, in order (folder/name).
    std::vector<std::string> m_created;
    bool m_cancelled = false;

  private:
    bool StartSection(const std::optional<std::string>& name);
    bool ProcessLine(std::string_view piece);
    bool OpenOutput(const std::string& name);
    bool FlushOutput();
    bool FinishOutput();
    void Fail(const char* what, platform::FileError error);

    platform::ByteSource& m_input;
    std::uint64_t m_inputSize;
    std::string m_outputFolder;
    Progress& m_progress;
    std::vector<platform::FileIdentity> m_protect;
    RunOptions m_options;

    platform::OutputFile m_output;
    std::string m_outputName;
    bool m_inside = false;
    std::unique_ptr<platform::WriteBuffer> m_outBuffer;  // for the length of RunDecode
};

}  // namespace tavrel
