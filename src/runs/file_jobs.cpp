#include "runs/file_jobs.h"

#include <algorithm>

#include "codec/uu_format.h"
#include "platform/paths.h"
#include "platform/temporaries.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/join_checks.h"
#include "runs/part_evidence.h"
#include "runs/part_join.h"
#include "runs/set_finder.h"
#include "runs/texts.h"
#include "runs/yenc_join.h"

namespace tavrel {

namespace {
// The lines of a run go unwatched; whether it was found amiss was known before it began.
class NotedAmiss final : public DecodeLineObserver {
  public:
    explicit NotedAmiss(bool amiss) : m_amiss(amiss) {}
    void OnLine(std::uint64_t, std::string_view, bool) override {}
    void OnFullBodyLines(std::uint64_t, std::string_view) override {}
    void OnBase64Line(std::uint64_t, std::string_view) override {}
    void OnBase64Lines(std::uint64_t, std::string_view) override {}
    bool FoundAmiss(const RunResult&) const override { return m_amiss; }

  private:
    bool m_amiss;
};

// The lines of a run watched by the join's checks, when more was found amiss before it began.
class AmissBeside final : public DecodeLineObserver {
  public:
    explicit AmissBeside(DecodeLineObserver& checks) : m_checks(checks) {}
    void OnLine(std::uint64_t offset, std::string_view line, bool inside) override {
        m_checks.OnLine(offset, line, inside);
    }
    void OnFullBodyLines(std::uint64_t offset, std::string_view lines) override {
        m_checks.OnFullBodyLines(offset, lines);
    }
    void OnBase64Line(std::uint64_t offset, std::string_view line) override {
        m_checks.OnBase64Line(offset, line);
    }
    void OnBase64Lines(std::uint64_t offset, std::string_view lines) override {
        m_checks.OnBase64Lines(offset, lines);
    }
    bool FoundAmiss(const RunResult&) const override { return true; }

  private:
    DecodeLineObserver& m_checks;
};

// The progress of one run of Decode All, on the one progress over all its sets: the run's
// positions count on from where the runs before it ended, and a Cancel ends them all.
class SetRunProgress final : public Progress {
  public:
    explicit SetRunProgress(Progress& whole) : m_whole(whole) {}
    // The next run starts at `base` of the whole.
    void Begin(std::int64_t base) {
        m_base = base;
        m_lower = 1;
        m_whole.SetPos(base);
    }
    void SetRange(std::int64_t lower, std::int64_t) override { m_lower = lower; }
    void StepIt(std::int64_t steps) override { m_whole.StepIt(steps); }
    void SetPos(std::int64_t position) override { m_whole.SetPos(m_base + position - m_lower); }
    bool IsCancelRequested() override {
        if (m_whole.IsCancelRequested()) m_cancelled = true;
        return m_cancelled;
    }
    bool Cancelled() const { return m_cancelled; }

  private:
    Progress& m_whole;
    std::int64_t m_base = 0;
    std::int64_t m_lower = 1;
    bool m_cancelled = false;
};

// The bytes a set's decode reads.
std::uint64_t SetBytes(const FoundSet& set) {
    std::uint64_t bytes = 0;
    for (const PartEvidence& part : set.parts) {
        const std::uint64_t skip = set.form == FoundSet::Form::kPartial ? part.body_offset : 0;
        bytes += part.place.length - std::min(part.place.length, skip);
    }
    return bytes;
}

// The refusal of an input beside which no output can go.
RunError NoFolderOfItsOwn(const std::string& path) {
    return RunError{FileAction::kOpen, platform::FileError{path, 0, texts::kNoFolderOfItsOwn}};
}

// How the parts join when any of them is of yEnc: placed by their ranges, whatever order they
// were given in. Nothing when none is.
std::optional<YencJoinPlan> YencPlanFor(const std::vector<std::string>& parts) {
    std::vector<YencPartHead> heads;
    std::vector<std::string> names;
    bool yenc = false;
    for (const std::string& part : parts) {
        heads.push_back(ReadYencPartHead(part));
        names.push_back(platform::FileNameOf(part));
        yenc = yenc || heads.back().begin.has_value();
    }
    if (!yenc) return std::nullopt;
    return PlanYencJoin(heads, names);
}

// What there is to read of an opened input, from where its reading starts: standard input may
// be a regular file that another program has read part way, and the run counts its parts, its
// progress and the end of its reading by what is left. 0 when that is not known before the end
// (a pipe, a device).
std::uint64_t BytesToRead(const platform::File& input) {
    const std::optional<platform::ByteSource::Extent> extent = input.RegularExtent();
    return extent ? extent->bytes_left : 0;
}

// The file an input names (following a symbolic link, as opening it does); nothing when there
// is none.
std::optional<platform::FileIdentity> InputIdentity(const std::string& path, bool dash_is_stdin) {
    if (dash_is_stdin && path == "-") return platform::File::StandardInput(path).Identity();
    return platform::IdentityOfTarget(path);
}
}  // namespace

FileJobs::FileJobs(LogSink& log, JobHost& host, JobOptions options)
    : m_log(log), m_host(host), m_options(std::move(options)) {}

bool FileJobs::OpenInput(const std::string& path, platform::File& file) {
    if (m_options.dash_is_stdin && path == "-") {
        file = platform::File::StandardInput("-");
        return true;
    }
    auto opened = m_options.regular_inputs_only ? platform::File::OpenRegular(path)
                                                : platform::File::OpenRead(path);
    if (!opened) {
        ShowError(RunError{FileAction::kOpen, opened.Error()});
        return false;
    }
    file = std::move(*opened);
    if (!m_options.output_folder && !m_options.output_path &&
        (!file.IsRegular() || !platform::HasFolderOfItsOwn(path))) {
        // No output path is made up from an input that is not a regular file of the user's
        // (/dev/stdin would give /dev/stdin.uue).
        ShowError(NoFolderOfItsOwn(path));
        return false;
    }
    return true;
}

bool FileJobs::BeginFile(const std::string& path, const std::string& caption,
                         platform::File& input) {
    if (!OpenInput(path, input)) return false;
    if (auto refused = InputIsTarget(path, platform::ProtectedIdentities(input))) {
        ShowError(*refused);
        return false;
    }
    m_log.AddLogLine(caption + path);
    m_ledger.BeginInput(path, input.Identity());
    return true;
}

void FileJobs::BeginGroup(const std::vector<std::string>& inputs) {
    m_ledger = OutputLedger();
    m_replaceForAll.reset();
    m_grouped = true;
    AddInputs(inputs);
}

void FileJobs::AddInputs(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (auto identity = InputIdentity(path, m_options.dash_is_stdin))
            m_ledger.AddInput(path, *identity);
    }
}

std::vector<platform::FileIdentity> FileJobs::ProtectedFor(const platform::File& input) const {
    std::vector<platform::FileIdentity> protect = m_ledger.InputIdentities();
    for (const platform::FileIdentity& identity : platform::ProtectedIdentities(input)) {
        if (std::find(protect.begin(), protect.end(), identity) == protect.end())
            protect.push_back(identity);
    }
    return protect;
}

bool FileJobs::StartCommand(RunOptions& options, const std::vector<std::string>& inputs) {
    if (!m_grouped) {
        m_ledger = OutputLedger();
        m_replaceForAll.reset();
    }
    AddInputs(inputs);
    options = m_options.run;
    options.ledger = &m_ledger;
    options.replace_question = this;
    if (!m_options.output_path) return true;
    auto target = OutputTarget::Open(*m_options.output_path);
    if (!target) {
        ShowError(RunError{FileAction::kOpen, target.Error()});
        return false;
    }
    m_target = std::move(*target);
    options.target = &*m_target;
    return true;
}

void FileJobs::EndCommand() {
    m_target.reset();
}

std::optional<RunError> FileJobs::InputIsTarget(
    const std::string& path, const std::vector<platform::FileIdentity>& input) const {
    // Only a target written straight through its descriptor: a named output file is never made
    // over an input (the output file refuses that itself).
    if (!m_target || !m_target->Direct() || !m_target->DirectFile().IsRegular())
        return std::nullopt;
    const std::optional<platform::FileIdentity> target = m_target->DirectFile().Identity();
    if (!target || std::find(input.begin(), input.end(), *target) == input.end())
        return std::nullopt;
    return RunError{FileAction::kOpen,
                    platform::FileError{path, 0, AlsoTheOutputReason(m_target->Shown())}};
}

std::string FileJobs::OutputFolderFor(const std::string& input) const {
    if (m_options.output_folder) return *m_options.output_folder;
    if (m_options.dash_is_stdin && input == "-") return {};
    return platform::FolderOf(input);
}

void FileJobs::ShowError(const RunError& error) {
    if (m_deferred) {
        m_deferred->push_back({Told::kError, error, {}, {}});
    } else {
        m_host.ShowError(error);
    }
}

void FileJobs::ShowShortfall(const Shortfall& shortfall) {
    if (m_deferred) {
        m_deferred->push_back({Told::kShortfall, {}, shortfall, {}});
    } else {
        m_host.ShowShortfall(shortfall);
    }
}

void FileJobs::RunFinished(const RunResult& result) {
    if (m_deferred) {
        m_deferred->push_back({Told::kFinished, {}, {}, result});
    } else {
        m_host.RunFinished(result);
    }
}

void FileJobs::TellDeferred() {
    if (!m_deferred) return;
    std::vector<Told> told = std::move(*m_deferred);
    m_deferred.reset();
    for (const Told& item : told) {
        switch (item.kind) {
            case Told::kError:
                m_host.ShowError(item.error);
                break;
            case Told::kShortfall:
                m_host.ShowShortfall(item.shortfall);
                break;
            case Told::kFinished:
                m_host.RunFinished(item.result);
                break;
        }
    }
}

ReplaceChoice FileJobs::AskReplace(const std::string& path) {
    if (m_replaceForAll) return *m_replaceForAll;
    const ReplaceAnswer answer = m_host.AskReplace(path);
    if (answer.apply_to_all) m_replaceForAll = answer.choice;
    return answer.choice;
}

bool FileJobs::Report(const RunResult& result, const std::string& input,
                      const std::vector<Shortfall>& findings) {
    RunFinished(result);
    for (const RunError& refused : result.refused) ShowError(refused);
    for (const Shortfall& shortfall : result.shortfalls) ShowShortfall(shortfall);
    for (const Shortfall& finding : findings) ShowShortfall(finding);
    if (result.sections_left) {
        ShowShortfall({Shortfall::Kind::kIncomplete, input,
                       FurtherSectionsLeftReason(m_target ? m_target->Shown() : std::string())});
    }
    if (result.cancelled && result.shortfalls.empty()) {
        ShowShortfall({Shortfall::Kind::kIncomplete, input, texts::kCancelledBeforeDone});
    }
    if (result.not_uuencoded && !result.cancelled) {
        ShowShortfall({Shortfall::Kind::kNothingToDecode, input, texts::kNothingDecoded});
    }
    if (result.error) ShowError(*result.error);
    return result.Complete();
}

bool FileJobs::Decode(platform::ByteSource& input, std::uint64_t size, const std::string& name,
                      const std::string& folder, std::vector<platform::FileIdentity> protect,
                      const RunOptions& options, JoinChecks* checks, std::vector<Shortfall> noted) {
    std::unique_ptr<Progress> progress;
    if (!m_sharedProgress) progress = m_host.StartRun(RunKind::kDecode, size);
    DecodeRun run(input, size, folder, m_log, m_sharedProgress ? *m_sharedProgress : *progress,
                  std::move(protect), options);
    // The parts of a message that name no file are named after the text (standard input:
    // the run's own word).
    if (!(m_options.dash_is_stdin && name == "-")) run.SetInputName(platform::FileNameOf(name));
    // What was noted amiss before the run keeps its outputs from replacing files, as the
    // checks' findings do.
    NotedAmiss amiss(!noted.empty());
    std::optional<AmissBeside> both;
    if (checks && !noted.empty()) {
        run.SetLineObserver(&both.emplace(*checks));
    } else if (checks) {
        run.SetLineObserver(checks);
    } else if (options.join_yenc_parts || !noted.empty()) {
        run.SetLineObserver(&amiss);
    }
    run.RunDecode();
    progress.reset();
    std::vector<Shortfall> findings;
    if (checks) {
        for (std::string& warning : checks->Warnings(run.Result()))
            m_log.AddLogLine(std::move(warning));
        findings = checks->Findings(run.Result());
    }
    for (Shortfall& note : noted) {
        m_log.AddLogLine(JoinCheckWarning(note.name, note.reason));
        findings.push_back(std::move(note));
    }
    return Report(run.Result(), name, findings) && findings.empty();
}

bool FileJobs::DecodeFiles(const std::vector<std::string>& paths) {
    RunOptions options;
    if (!StartCommand(options, paths)) return false;
    bool complete = true;
    for (const std::string& path : paths) {
        if (m_host.StopRequested()) break;
        platform::File input;
        if (!BeginFile(path, texts::kDecoding, input)) {
            complete = false;
            continue;
        }
        complete &= Decode(input, BytesToRead(input), path, OutputFolderFor(path),
                           ProtectedFor(input), options);
    }
    EndCommand();
    return complete && !m_host.StopRequested();
}

bool FileJobs::EncodeFiles(const std::vector<std::string>& paths, int part_size_kb) {
    RunOptions options;
    if (!StartCommand(options, paths)) return false;
    bool complete = true;
    for (const std::string& path : paths) {
        if (m_host.StopRequested()) break;
        const std::string name = m_options.begin_name.value_or(platform::FileNameOf(path));
        if (name.find_first_of("\n\r") != std::string::npos) {
            // The name goes into the begin line, where a line break would end it and start a
            // line of the name's choosing.
            ShowError(RunError{FileAction::kOpen,
                               platform::FileError{path, 0, texts::kNameHoldsLineBreak}});
            complete = false;
            continue;
        }
        if (const char* reason = NameNotKeptReason(name)) {
            // A decode would give the file another name; a name is never changed silently.
            ShowError(RunError{FileAction::kOpen,
                               platform::FileError{path, 0, NameNotStatedReason(reason)}});
            complete = false;
            continue;
        }
        platform::File input;
        if (!BeginFile(path, texts::kEncoding, input)) {
            complete = false;
            continue;
        }
        const std::uint64_t size = BytesToRead(input);
        std::unique_ptr<Progress> progress = m_host.StartRun(RunKind::kEncode, size);
        EncodeRun run(input, size, part_size_kb, path, m_log, *progress, OutputFolderFor(path),
                      ProtectedFor(input), options);
        // The begin line states the source's own permission bits, so that a private file stays
        // private wherever the text is decoded.
        const bool standard_input = m_options.dash_is_stdin && path == "-";
        run.SetBeginLine(name, standard_input
                                   ? platform::ModeForNewFile()
                                   : input.PermissionBits().value_or(platform::ModeForNewFile()));
        run.SetForm(m_options.form);
        run.RunEncode();
        progress.reset();
        complete &= Report(run.Result(), path);
    }
    EndCommand();
    return complete && !m_host.StopRequested();
}

bool FileJobs::DecodeYencParts(const std::vector<std::string>& parts, const YencJoinPlan& plan,
                               const PartsSource& given, RunOptions options) {
    PartsSource ordered;
    for (const std::size_t part : plan.order) {
        if (auto error = ordered.Add(parts[part])) {
            ShowError(*error);
            return false;
        }
    }
    std::vector<Shortfall> noted;
    for (const YencJoinPlan::Finding& finding : plan.findings) {
        noted.push_back({Shortfall::Kind::kIncomplete, platform::FileNameOf(parts[finding.part]),
                         finding.what});
    }
    options.join_yenc_parts = true;
    return Decode(ordered, ordered.Size(), parts.front(), OutputFolderFor(parts.front()),
                  given.Identities(), options, nullptr, std::move(noted));
}

bool FileJobs::DecodeParts(const std::vector<std::string>& parts) {
    if (parts.empty()) return true;
    PartsSource joined;
    for (const std::string& part : parts) {
        m_log.AddLogLine(texts::kDecoding + platform::FileNameOf(part));
        if (auto error = joined.Add(part)) {
            // A join that can't be read whole is never decoded.
            ShowError(*error);
            return false;
        }
    }
    if (auto twice = joined.RepeatedPart()) {
        ShowError(*twice);
        return false;
    }
    if (!m_options.output_folder && !m_options.output_path &&
        !platform::HasFolderOfItsOwn(parts.front())) {
        // The output goes beside the first part, by the same rule as every command's.
        ShowError(NoFolderOfItsOwn(parts.front()));
        return false;
    }
    RunOptions options;
    if (!StartCommand(options, {})) return false;
    for (std::size_t part = 0; part < joined.PartCount(); ++part) {
        const std::optional<platform::FileIdentity> identity = joined.PartIdentity(part);
        if (!identity) continue;
        if (auto refused = InputIsTarget(parts[part], {*identity})) {
            ShowError(*refused);
            EndCommand();
            return false;
        }
    }
    options.keep_section_on_read_error = false;
    if (const std::optional<YencJoinPlan> plan = YencPlanFor(parts)) {
        const bool complete = DecodeYencParts(parts, *plan, joined, options);
        EndCommand();
        return complete;
    }
    JoinChecks checks(joined);
    const bool complete =
        Decode(joined, joined.Size(), parts.front(), OutputFolderFor(parts.front()),
               joined.Identities(), options, &checks);
    EndCommand();
    return complete;
}

bool FileJobs::DecodeSet(const FoundSet& set, RunOptions options, std::vector<Shortfall> noted) {
    const PartEvidence& first = set.parts.front();
    const std::string& first_path = first.place.path;
    if (!m_options.output_folder && !m_options.output_path &&
        !platform::HasFolderOfItsOwn(first_path)) {
        ShowError(NoFolderOfItsOwn(first_path));
        return false;
    }
    const std::string folder = OutputFolderFor(first_path);
    const std::string shown = PlaceName(first.place);
    if (set.form == FoundSet::Form::kSingle && first.place.message == 0) {
        m_log.AddLogLine(texts::kDecoding + first_path);
        auto opened = platform::File::OpenRegular(first_path);
        if (!opened) {
            ShowError(RunError{FileAction::kOpen, opened.Error()});
            return false;
        }
        m_ledger.BeginInput(first_path, opened->Identity());
        return Decode(*opened, BytesToRead(*opened), first_path, folder, ProtectedFor(*opened),
                      options, nullptr, std::move(noted));
    }
    // The parts in the order they join; a mailbox's message is read as its range of the file.
    std::vector<const PartEvidence*> parts;
    for (const PartEvidence& part : set.parts) parts.push_back(&part);
    if (set.form == FoundSet::Form::kYenc) {
        std::vector<YencPartHead> heads;
        std::vector<std::string> names;
        for (const PartEvidence& part : set.parts) {
            heads.push_back({part.ybegin, part.ypart});
            names.push_back(PlaceName(part.place));
        }
        const YencJoinPlan plan = PlanYencJoin(heads, names);
        parts.clear();
        for (const std::size_t index : plan.order) parts.push_back(&set.parts[index]);
        for (const YencJoinPlan::Finding& finding : plan.findings)
            noted.push_back({Shortfall::Kind::kIncomplete, names[finding.part], finding.what});
        options.join_yenc_parts = true;
    }
    PartsSource source;
    for (const PartEvidence* part : parts) {
        const PartPlace& place = part->place;
        m_log.AddLogLine(texts::kDecoding + PlaceName(place));
        // A split message joins the bodies of its parts, each without its own header block.
        const std::uint64_t skip =
            set.form == FoundSet::Form::kPartial ? std::min(part->body_offset, place.length) : 0;
        std::optional<RunError> error =
            place.message == 0 && skip == 0
                ? source.Add(place.path)
                : source.AddRange(place.path, place.offset + skip, place.length - skip,
                                  PlaceName(place));
        if (error) {
            ShowError(*error);
            return false;
        }
    }
    m_ledger.BeginInput(shown);
    if (set.form != FoundSet::Form::kSingle) options.keep_section_on_read_error = false;
    std::vector<platform::FileIdentity> protect = m_ledger.InputIdentities();
    for (const platform::FileIdentity& identity : source.Identities()) {
        if (std::find(protect.begin(), protect.end(), identity) == protect.end())
            protect.push_back(identity);
    }
    if (set.form == FoundSet::Form::kClassic) {
        JoinChecks checks(source);
        return Decode(source, source.Size(), shown, folder, std::move(protect), options, &checks,
                      std::move(noted));
    }
    return Decode(source, source.Size(), shown, folder, std::move(protect), options, nullptr,
                  std::move(noted));
}

bool FileJobs::DecodeSets(const SetSurvey& survey, const std::vector<bool>& chosen) {
    std::vector<const FoundSet*> sets;
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < survey.sets.size(); ++i) {
        if (i >= chosen.size() || !chosen[i]) continue;
        sets.push_back(&survey.sets[i]);
        for (const PartEvidence& part : survey.sets[i].parts) inputs.push_back(part.place.path);
    }
    // A mailbox's messages are many parts of one input.
    std::sort(inputs.begin(), inputs.end());
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    RunOptions options;
    if (!StartCommand(options, inputs)) return false;
    // What each set's decode reads, on one progress.
    std::uint64_t bytes = 0;
    for (const FoundSet* set : sets) {
        if (set->Complete() || m_options.keep_incomplete) bytes += SetBytes(*set);
    }
    // The host sees what the runs tell once its one progress is let go, as after any run.
    m_deferred.emplace();
    std::unique_ptr<Progress> whole = m_host.StartRun(RunKind::kDecode, bytes);
    whole->SetRange(0, ProgressSteps(RunKind::kDecode, bytes));
    SetRunProgress run_progress(*whole);
    std::int64_t base = 0;
    bool complete = true;
    for (const FoundSet* set : sets) {
        if (m_host.StopRequested() || run_progress.Cancelled()) {
            complete = false;
            break;
        }
        std::vector<Shortfall> noted;
        for (const std::string& warning : set->warnings)
            noted.push_back({Shortfall::Kind::kIncomplete, set->name, warning});
        if (!set->Complete()) {
            const std::string missing = MissingPartsText(set->missing, set->total);
            // A set of which no part is left (every one claimed its number with another's
            // contents) has nothing to keep.
            if (!m_options.keep_incomplete || set->parts.empty()) {
                const std::string reason = SetNotCreatedReason(missing);
                for (const Shortfall& note : noted)
                    m_log.AddLogLine(JoinCheckWarning(note.name, note.reason));
                m_log.AddLogLine(JoinCheckWarning(set->name, reason));
                for (const Shortfall& note : noted) ShowShortfall(note);
                ShowShortfall({Shortfall::Kind::kIncomplete, set->name, reason});
                complete = false;
                continue;
            }
            noted.push_back(
                {Shortfall::Kind::kIncomplete, set->name, SetKeptIncompleteReason(missing)});
        }
        run_progress.Begin(base);
        m_sharedProgress = &run_progress;
        complete &= DecodeSet(*set, options, std::move(noted));
        m_sharedProgress = nullptr;
        base += ProgressSteps(RunKind::kDecode, SetBytes(*set));
    }
    if (run_progress.Cancelled()) complete = false;
    whole.reset();
    TellDeferred();
    EndCommand();
    return complete && !m_host.StopRequested();
}

}  // namespace tavrel
