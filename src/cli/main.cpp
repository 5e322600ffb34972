// tavrel-cli: the runs of Tavrel from a terminal.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "runs/encode_run.h"
#include "tavrel_version.h"

int main(int argc, char** argv) {
    using namespace tavrel::cli;
    CLI::App app{"tavrel-cli: turns files into uuencoded text and back.", "tavrel-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("tavrel-cli ") + tavrel::kVersion);
    app.footer(
        "Standard output carries the log lines, as the window's log shows them; errors go to\n"
        "standard error as 'tavrel-cli: NAME: reason'.\n\n"
        "Exit status:\n"
        "  0  every file was done completely\n"
        "  1  a file could not be read, was not uuencoded, could not be created or written,\n"
        "     or is incomplete\n"
        "  2  the command line was wrong");

    CommonOptions common;
    common.progress = ::isatty(STDERR_FILENO) != 0;
    std::string output_dir;
    std::vector<std::string> files;
    std::int64_t part_size = 0;

    auto* decode =
        app.add_subcommand("decode", "Decode uuencoded files ('-' reads standard input).");
    decode->add_option("--output-dir", output_dir,
                       "Folder for the decoded files (default: beside each input)");
    decode->add_option("FILE", files, "Uuencoded files")->required();

    auto* encode =
        app.add_subcommand("encode", "Encode files into .uue text, or into numbered parts.");
    encode->add_option("--part-size", part_size,
                       "Size of each part file in kilobytes (0: one file)");
    encode->add_option("--output-dir", output_dir,
                       "Folder for the .uue files (default: beside each input)");
    encode->add_option("FILE", files, "Files to encode")->required();

    auto* multipart = app.add_subcommand("decode-multipart",
                                         "Join part files in the order given and decode them.");
    multipart->add_option("--output-dir", output_dir,
                          "Folder for the decoded file (default: the first part's)");
    multipart->add_option("PART", files, "Part files, in order")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }
    if (!output_dir.empty()) common.output_dir = output_dir;

    if (*decode) return DecodeFiles(files, common);
    if (*encode) {
        if (std::find(files.begin(), files.end(), "-") != files.end()) {
            std::fprintf(
                stderr,
                "tavrel-cli: -: encode needs named files, since the name goes into the text\n");
            return kExitUsage;
        }
        if (auto refused = tavrel::CheckPartSize(part_size)) {
            std::fprintf(stderr, "tavrel-cli: --part-size %lld: %s\n",
                         static_cast<long long>(part_size), refused->c_str());
            return kExitUsage;
        }
        return EncodeFiles(files, static_cast<int>(part_size), common);
    }
    return DecodeMultipart(files, common);
}
