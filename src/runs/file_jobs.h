// The per-file work of the four commands, shared by the window and the command line: open each
// input (reporting one that can't be opened and going on), log what is done, run it with a
// progress from the host, report a run's error, and for Decode Multipart read the parts as one
// text. The front ends only choose the files and show what the host is asked to show.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "runs/encode_form.h"
#include "runs/log_sink.h"
#include "runs/output_ledger.h"
#include "runs/output_target.h"
#include "runs/progress.h"
#include "runs/replace_question.h"
#include "runs/run_options.h"
#include "runs/run_result.h"

namespace tavrel {

class JoinChecks;
class PartsSource;
struct FoundSet;
struct SetSurvey;
struct YencJoinPlan;

// What a front end gives the jobs: a progress for each run, and a way to show a failure.
class JobHost {
  public:
    virtual ~JobHost() = default;
    // A progress for one run ("Decoding" or "Encoding") over `input_bytes` (0 when unknown);
    // the job lets go of it once the run is over and its lines are logged, before any error
    // is shown.
    virtual std::unique_ptr<Progress> StartRun(RunKind kind, std::uint64_t input_bytes) = 0;
    // A failure the user must see: an input that can't be opened, a run's file error.
    virtual void ShowError(const RunError& error) = 0;
    // Whether the whole job must end after the run under way (the command line's SIGINT and
    // SIGTERM); a run's own Cancel ends only that run.
    virtual bool StopRequested() { return false; }
    // What a run did, once its lines are logged and before its error is shown: a front end
    // that keeps where the created files went takes it here.
    virtual void RunFinished(const RunResult& /*result*/) {}
    // Why a file was not done completely though nothing failed (an output incomplete, a join's
    // warning, sections left, an input with nothing to decode), after the log has told it in
    // its own words: a front end that reports by exit status tells it beside the log.
    virtual void ShowShortfall(const Shortfall& /*shortfall*/) {}
    // What becomes of a finished output whose name is taken by the file `path`, which the
    // command did not make. By default it is replaced (and the log says so).
    virtual ReplaceAnswer AskReplace(const std::string& /*path*/) { return {}; }
};

struct JobOptions {
    // The folder for every output; when unset, each output goes beside its input (Decode
    // Multipart: beside the first part).
    std::optional<std::string> output_folder;
    // Whether "-" names standard input (the command line's convention).
    bool dash_is_stdin = false;
    // The one output the user named (see OutputTarget): a decode's first section or an
    // encode's text goes there instead of to files named by the runs.
    std::optional<std::string> output_path;
    // The name an encode states in its begin line (default: the input's file name; needed for
    // standard input).
    std::optional<std::string> begin_name;
    // The form of text Encode writes.
    EncodeForm form = EncodeForm::kUuencode;
    // Inputs must be regular files, opened without ever blocking (the window: a FIFO chosen in
    // a file chooser must not freeze it).
    bool regular_inputs_only = false;
    // Decode All: a set whose parts are not all there is decoded from those that are and kept
    // as incomplete, instead of not being created.
    bool keep_incomplete = false;
    RunOptions run;
};

class FileJobs final : private ReplaceQuestion {
  public:
    FileJobs(LogSink& log, JobHost& host, JobOptions options = {});

    // Each returns true when every file was done completely.
    bool DecodeFiles(const std::vector<std::string>& paths);
    // `part_size_kb` has passed CheckPartSize (0: one output per file).
    bool EncodeFiles(const std::vector<std::string>& paths, int part_size_kb);
    // The parts, in the order given, decoded as one text. A part that can't be opened, or that
    // is given twice, stops the job before anything is decoded. Signs of parts out of order,
    // missing or foreign add warnings to the log and make the job incomplete.
    bool DecodeParts(const std::vector<std::string>& parts);
    // Decode All: sets[i] is decoded when chosen[i]; one progress over all and one Cancel.
    // Complete sets are joined in the order of their parts, with the join's checks; an
    // incomplete one is told and not created unless JobOptions::keep_incomplete.
    bool DecodeSets(const SetSurvey& survey, const std::vector<bool>& chosen);

    JobOptions& Options() { return m_options; }

    // The commands run between BeginGroup and EndGroup count as one (the files of one drop on
    // the window, decoded and encoded in turn): none of their outputs replaces an output that
    // another of the group's files gave, nor any of the group's `inputs`.
    void BeginGroup(const std::vector<std::string>& inputs = {});
    void EndGroup() { m_grouped = false; }

  private:
    // Opens an input and checks that its outputs have somewhere to go. Reports a failure.
    bool OpenInput(const std::string& path, platform::File& file);
    // Opens an input of Decode or Encode, refuses it when it is also the user's output, and
    // starts it in the log (`caption` before its name) and the ledger. Reports a failure.
    bool BeginFile(const std::string& path, const std::string& caption, platform::File& input);
    // The options of this command's runs: the ledger, which learns the command's `inputs`, and
    // the user's output when named. False (reported) when that output can't be opened.
    bool StartCommand(RunOptions& options, const std::vector<std::string>& inputs);
    // The ledger learns the files that `paths` name, so that no output replaces them.
    void AddInputs(const std::vector<std::string>& paths);
    // What a run of `input` must never replace: every input of the command, and `input` itself.
    std::vector<platform::FileIdentity> ProtectedFor(const platform::File& input) const;
    void EndCommand();
    // The error that refuses an input which is also the file the user's output is written
    // straight into (standard output appended to an input, `>> bundle` or `1<> x`): the run
    // would read its own output back, or write over what it has yet to read.
    std::optional<RunError> InputIsTarget(const std::string& path,
                                          const std::vector<platform::FileIdentity>& input) const;
    std::string OutputFolderFor(const std::string& input) const;
    // `checks` (null: none) watch the lines; their warnings make the job incomplete.
    // `name` names the text as the user gave it. `noted`: what was found amiss in the parts
    // before the run (each logged as a warning after it, and making the job incomplete).
    bool Decode(platform::ByteSource& input, std::uint64_t size, const std::string& name,
                const std::string& folder, std::vector<platform::FileIdentity> protect,
                const RunOptions& options, JoinChecks* checks = nullptr,
                std::vector<Shortfall> noted = {});
    // Decodes the `given` parts in the order `plan` places them, each of its findings noted
    // as a warning; false (reported) when a part can't be read again.
    bool DecodeYencParts(const std::vector<std::string>& parts, const YencJoinPlan& plan,
                         const PartsSource& given, RunOptions options);
    // One set of Decode All, its progress the one over all of them; `noted` as for Decode.
    bool DecodeSet(const FoundSet& set, RunOptions options, std::vector<Shortfall> noted);
    // Tells the host what came of a run of `input` (as the user named it), and any `findings`
    // of a join's checks; true when the run was complete.
    bool Report(const RunResult& result, const std::string& input,
                const std::vector<Shortfall>& findings = {});
    // What the host is told; held back while Decode All's one progress is out, and told in
    // order by TellDeferred once it is let go.
    void ShowError(const RunError& error);
    void ShowShortfall(const Shortfall& shortfall);
    void RunFinished(const RunResult& result);
    void TellDeferred();
    // Asks the host, once for the rest of the command when its answer says so.
    ReplaceChoice AskReplace(const std::string& path) override;

    LogSink& m_log;
    JobHost& m_host;
    JobOptions m_options;
    OutputLedger m_ledger;  // what the command under way has created, and from which input
    std::optional<OutputTarget> m_target;  // the output the user named, while a command runs
    bool m_grouped = false;                // the ledger spans the commands of a group
    std::optional<ReplaceChoice> m_replaceForAll;  // the answer for the rest of the command
    Progress* m_sharedProgress = nullptr;  // Decode All's runs: the one progress over all sets
    struct Told {
        enum Kind { kError, kShortfall, kFinished } kind;
        RunError error;
        Shortfall shortfall;
        RunResult result;
    };
    std::optional<std::vector<Told>> m_deferred;  // what the host is yet to be told
};

}  // namespace tavrel
