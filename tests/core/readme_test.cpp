// The command-line examples of the user's documents are run as they stand: each ```console
// block runs in a fresh folder holding photo.jpg and photos/photo.jpg, one shell for the
// block, with tavrel-cli first on PATH, and what each "$ " line prints (standard output and
// standard error together) must be the lines the document shows under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

using tavrel::testing::ReadFile;
using tavrel::testing::RunCommand;
using tavrel::testing::ShellQuote;
using tavrel::testing::TempDir;
using tavrel::testing::WriteFile;

namespace {

struct Step {
    std::string command;
    std::string expected;  // the lines shown under it, each ended by a line feed
};

struct Example {
    std::string document;
    int line = 0;  // the line of the block's opening fence
    std::vector<Step> steps;
};

std::vector<Example> ConsoleExamples(const std::string& path, const std::string& document) {
    std::vector<Example> examples;
    std::istringstream in(ReadFile(path));
    std::string line;
    int number = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        ++number;
        if (!inside) {
            if (line == "```console") {
                inside = true;
                examples.push_back({document, number, {}});
            }
            continue;
        }
        if (line == "```") {
            inside = false;
        } else if (line.rfind("$ ", 0) == 0) {
            examples.back().steps.push_back({line.substr(2), ""});
        } else if (!examples.back().steps.empty()) {
            examples.back().steps.back().expected += line + "\n";
        }
    }
    return examples;
}

std::vector<Example> AllExamples() {
    std::vector<Example> all;
    for (const char* document : {"README.md", "docs/command-line.md"}) {
        auto found = ConsoleExamples(std::string(TAVREL_SOURCE_DIR) + "/" + document, document);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

// Runs a block's steps in one shell, a marker line before each, and splits what they printed.
std::vector<std::string> RunSteps(const TempDir& dir, const std::vector<Step>& steps) {
    const std::string marker = "--- next step ---";
    std::string script;
    for (const Step& step : steps) {
        // The marker keeps the status of the step before it, for an "echo $?" step.
        script +=
            "status=$?; echo " + ShellQuote(marker) + "; (exit $status)\n" + step.command + "\n";
    }
    WriteFile(dir / ".steps.sh", script);
    const std::string cli_dir = std::filesystem::path(TAVREL_CLI_PATH).parent_path().string();
    auto result = RunCommand("cd " + ShellQuote(dir.path()) + " && PATH=" + ShellQuote(cli_dir) +
                             ":\"$PATH\" bash --noprofile --norc " + ".steps.sh 2>&1");
    std::vector<std::string> outputs;
    std::istringstream in(result.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line == marker) {
            outputs.emplace_back();
        } else if (!outputs.empty()) {
            outputs.back() += line + "\n";
        }
    }
    return outputs;
}

}  // namespace

TEST(Readme, EveryConsoleExamplePrintsWhatTheDocumentShows) {
    const auto examples = AllExamples();
    ASSERT_GE(examples.size(), 6u) << "the documents' console blocks were not found";
    const std::string photo = tavrel::testing::RandomBytes(2500, 7);
    for (const Example& example : examples) {
        SCOPED_TRACE(example.document + ":" + std::to_string(example.line));
        TempDir dir;
        WriteFile(dir / "photo.jpg", photo);
        std::filesystem::create_directory(dir / "photos");
        WriteFile(dir / "photos/photo.jpg", photo);
        const auto outputs = RunSteps(dir, example.steps);
        ASSERT_EQ(outputs.size(), example.steps.size());
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(outputs[i], example.steps[i].expected) << "$ " << example.steps[i].command;
        }
    }
}
