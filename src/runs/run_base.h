// What a decode run and an encode run are made of alike: the input they read, the log and the
// progress they report to, their options, and the result that their output records into. The
// options are put into effect here once for both: a chunk of at least one line, and the
// ledger, the named target and the replace question handed to the output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "runs/log_sink.h"
#include "runs/progress.h"
#include "runs/run_options.h"
#include "runs/run_output.h"
#include "runs/run_result.h"

namespace tavrel {

class RunBase {
  protected:
    RunBase(platform::ByteSource& input, std::uint64_t input_size, std::string output_folder,
            LogSink& log, Progress& progress, std::vector<platform::FileIdentity> protect,
            RunOptions options)
        : m_input(input),
          m_inputSize(input_size),
          m_log(log),
          m_progress(progress),
          m_options(options),
          m_output(std::move(output_folder), std::move(protect), m_result) {
        m_options.chunk_lines = std::max<std::size_t>(m_options.chunk_lines, 1);
        m_output.SetLedger(m_options.ledger);
        m_output.SetTarget(m_options.target);
        m_output.SetReplaceQuestion(m_options.replace_question);
    }
    ~RunBase() = default;
    RunBase(const RunBase&) = delete;
    RunBase& operator=(const RunBase&) = delete;

    platform::ByteSource& m_input;
    std::uint64_t m_inputSize;
    LogSink& m_log;
    Progress& m_progress;
    RunOptions m_options;
    RunResult m_result;
    RunOutput m_output;
};

}  // namespace tavrel
