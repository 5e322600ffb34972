// The command line's adapter over the shared file jobs: the log goes to standard output,
// errors to standard error as "tavrel-cli: NAME: reason", progress to a terminal line.
// Argument parsing lives in main.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runs/encode_form.h"

namespace tavrel::cli {

// Exit statuses, as listed in --help; a run stopped by a signal ends with 128 + its number.
// When several apply to one command, a failure wins over an incomplete output, which wins over
// an input with nothing to decode.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      // an input unreadable, an output not made or written
inline constexpr int kExitUsage = 2;       // the command line is wrong
inline constexpr int kExitNothing = 3;     // an input held nothing to decode
inline constexpr int kExitIncomplete = 4;  // an output incomplete, a join's checks warned

struct CommonOptions {
    std::optional<std::string> output_dir;  // else each output beside its input
    bool progress = false;                  // draw a progress line on standard error
    bool quiet = false;                     // no log lines; reasons are still written
    std::optional<std::string> output;      // -o: the one output ("-": standard output)
    std::optional<std::string> name;        // --name: the begin line's name (encode)
    tavrel::EncodeForm form = tavrel::EncodeForm::kUuencode;  // --base64, --yenc (encode)
};

// Each returns the command's exit status.
int DecodeFiles(const std::vector<std::string>& files, const CommonOptions& options);
int EncodeFiles(const std::vector<std::string>& files, int part_size_kb,
                const CommonOptions& options);
// `by_evidence`: the parts are put in the order their evidence gives (yEnc headers, Subjects,
// numbered names, begin and end lines), those without any after them in natural order of
// their names; what disagrees and the numbers missing are told as warnings.
int DecodeMultipart(const std::vector<std::string>& parts, const CommonOptions& options,
                    bool by_evidence = false);
// Decode All: the sets found in `paths` (files, folders, mailboxes) decoded, or with `list`
// one line per set printed and nothing decoded.
int DecodeAll(const std::vector<std::string>& paths, bool list, bool keep_incomplete,
              const CommonOptions& options);

}  // namespace tavrel::cli
