// Decode All over any bytes: the input is the files of a folder (split at lines of a lone form
// feed, at most eight files), each a file or a mailbox of messages. The survey's places lie in
// their files, a mailbox's messages in order without overlapping, a set's parts in the order
// of their numbers with each number once, and a complete set has every part; then every set
// found is decoded (an incomplete one kept), which must read its parts' places without fail.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_target.h"
#include "platform/paths.h"
#include "runs/file_jobs.h"
#include "runs/set_finder.h"

namespace {

class QuietHost final : public tavrel::JobHost {
  public:
    std::unique_ptr<tavrel::Progress> StartRun(tavrel::RunKind, std::uint64_t) override {
        return std::make_unique<tavrel::NoProgress>();
    }
    void ShowError(const tavrel::RunError& error) override { errors.push_back(error); }
    std::vector<tavrel::RunError> errors;
};

class NoLog final : public tavrel::LogSink {
  public:
    void AddLogLine(std::string) override {}
};

}  // namespace

TAVREL_FUZZ_TARGET(set_finder)(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using namespace tavrel::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ScratchFolder& scratch = ScratchFolder::Get();
    scratch.Clear();
    const std::string in = scratch.Sub("in");
    const std::string out = scratch.Sub("out");
    std::vector<std::string> files;
    for (std::size_t at = 0; at <= text.size() && files.size() < 8;) {
        std::size_t end = text.find("\n\f\n", at);
        if (end == std::string_view::npos || files.size() == 7) end = text.size();
        files.emplace_back(text.substr(at, end - at));
        at = end + 3;
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        WriteWholeFile(platform::JoinPath(in, "part" + std::to_string(i)), files[i]);

    NoProgress progress;
    const SetSurvey survey = FindSets({in}, progress);
    FUZZ_CHECK(survey.errors.empty());
    FUZZ_CHECK(survey.files == files.size());
    for (const FoundSet& set : survey.sets) {
        FUZZ_CHECK(!set.parts.empty() || !set.missing.empty());
        FUZZ_CHECK(SetListLine(set).rfind(set.name + ": ", 0) == 0);
        if (set.Complete()) FUZZ_CHECK(set.missing.empty());
        int last = 0;
        for (const PartEvidence& part : set.parts) {
            const std::string name = platform::FileNameOf(part.place.path);
            FUZZ_CHECK(name.rfind("part", 0) == 0);
            const std::size_t index = std::stoul(name.substr(4));
            FUZZ_CHECK(index < files.size());
            FUZZ_CHECK(part.place.offset <= files[index].size());
            FUZZ_CHECK(part.place.length <= files[index].size() - part.place.offset);
            if (set.form == FoundSet::Form::kSingle) continue;
            FUZZ_CHECK(part.number > last);
            last = part.number;
        }
    }
    QuietHost host;
    NoLog log;
    JobOptions options;
    options.output_folder = out;
    options.keep_incomplete = true;
    FileJobs jobs(log, host, options);
    jobs.DecodeSets(survey, std::vector<bool>(survey.sets.size(), true));
    // Outputs may be refused (a name taken twice); a part is never unreadable.
    for (const RunError& error : host.errors) FUZZ_CHECK(error.action != FileAction::kRead);
    return 0;
}
