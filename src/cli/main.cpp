// tavrel-cli: the runs of Tavrel from a terminal.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/stop_signals.h"
#include "platform/display.h"
#include "platform/standard_descriptors.h"
#include "runs/part_size.h"
#include "tavrel_version.h"

namespace {

using namespace tavrel::cli;

// Every error's first line starts with the program's name; CLI11's own texts follow it. The
// text quotes arguments as typed (a file name given by a glob may hold escape sequences), so it
// is shown escaped, as every name is.
int UsageError(const std::string& text) {
    std::fprintf(stderr, "tavrel-cli: %s\nRun 'tavrel-cli --help' for the commands and options.\n",
                 tavrel::platform::EscapeControlChars(text).c_str());
    return kExitUsage;
}

// Options that every command takes.
struct Shared {
    std::string output_dir;
    std::string output;
    bool quiet = false;
    std::optional<bool> progress;
};

// What the command line asks for, as parsed.
struct Request {
    Shared shared;
    std::vector<std::string> files;
    std::string part_size_text = "0";
    std::string name;
    bool base64 = false;
    bool yenc = false;
    bool sort = false;
    bool list = false;
    bool keep_incomplete = false;
    CLI::App* decode = nullptr;
    CLI::App* encode = nullptr;
    CLI::App* multipart = nullptr;
    CLI::App* all = nullptr;
};

// A usage error's text, or nothing when the command line can run.
using Refusal = std::optional<std::string>;

void AddShared(CLI::App* command, Shared& shared, const char* output_dir_help,
               const char* output_help) {
    command->add_option("--output-dir", shared.output_dir, output_dir_help)->option_text("DIR");
    command->add_option("-o,--output", shared.output, output_help)->option_text("OUT");
    command->add_flag("-q,--quiet", shared.quiet,
                      "Print no log lines (reasons for a nonzero exit status are still printed)");
    command->add_flag_callback(
        "--progress", [&shared] { shared.progress = true; },
        "Draw a progress line on standard error even when it is not a terminal");
    command->add_flag_callback(
        "--no-progress", [&shared] { shared.progress = false; }, "Draw no progress line");
}

void DescribeProgram(CLI::App& app) {
    app.require_subcommand(1);
    app.set_version_flag("-v,--version", std::string("tavrel-cli ") + tavrel::kVersion);
    app.footer(
        "Standard output carries the log lines, as the window's log shows them. Every reason\n"
        "for a nonzero exit status goes to standard error as 'tavrel-cli: NAME: reason', -q or\n"
        "not. On a terminal, a progress line on standard error shows the percentage, the bytes\n"
        "done, the rate and the time left.\n\n"
        "Exit status (when several apply: 1 over 4 over 3):\n"
        "  0    every file was done completely\n"
        "  1    an input could not be read, or an output could not be created or written, or\n"
        "       was refused\n"
        "  2    the command line was wrong\n"
        "  3    an input held nothing to decode (it is not in uuencode format); decode-all:\n"
        "       nothing to decode was found at all\n"
        "  4    an output is incomplete or damaged, a join's checks warned, a decode -o\n"
        "       left further sections of its text undecoded, or decode-all found a set\n"
        "       incomplete\n"
        "  130  interrupted (SIGINT), 143 terminated (SIGTERM): the run under way was\n"
        "       cancelled as the Cancel button does, and its partial outputs are logged");
}

void AddDecode(CLI::App& app, Request& request) {
    CLI::App* decode =
        app.add_subcommand("decode", "Decode uuencoded files ('-' reads standard input).");
    AddShared(decode, request.shared, "Folder for the decoded files (default: beside each input)",
              "Write the first section's data to OUT ('-': standard output), whatever name its "
              "begin line gives; FILE is then one file, standard input when absent");
    decode
        ->add_option("FILE", request.files,
                     "Uuencoded files ('-', or none: standard input, unless it is a terminal)")
        ->option_text("...");
    request.decode = decode;
}

void AddEncode(CLI::App& app, Request& request) {
    CLI::App* encode = app.add_subcommand(
        "encode", "Encode files into .uue (or .yenc) text, or into numbered parts.");
    encode
        ->add_option("--part-size", request.part_size_text,
                     "Size of each part file in kilobytes, decimal (0: one file)")
        ->option_text("KB")
        // Taken without a value too, so that a missing size is told in our words.
        ->expected(0, 1);
    AddShared(encode, request.shared, "Folder for the .uue files (default: beside each input)",
              "Write the text to OUT ('-': standard output); FILE is then one file, standard "
              "input when absent or '-'");
    encode
        ->add_option("--name", request.name,
                     "The name the begin line states (default: the file's name; needed for "
                     "standard input)")
        ->option_text("NAME");
    CLI::Option* base64 =
        encode->add_flag("--base64", request.base64,
                         "Write base64 sections (begin-base64 ... ====), as 'uuencode -m' does");
    encode
        ->add_flag("--yenc", request.yenc,
                   "Write yEnc (=ybegin ... =yend, CRC-32 checked) to NAME.yenc, as news posts "
                   "carry binaries; the input must be a file, whose size the first line states")
        ->excludes(base64);
    encode
        ->add_option("FILE", request.files,
                     "Files to encode ('-', or none: standard input, whose text goes to standard "
                     "output unless -o names another output; needs --name)")
        ->option_text("...");
    request.encode = encode;
}

void AddMultipart(CLI::App& app, Request& request) {
    CLI::App* multipart = app.add_subcommand("decode-multipart",
                                             "Join part files in the order given and decode them.");
    AddShared(multipart, request.shared, "Folder for the decoded file (default: the first part's)",
              "Write the first section's data to OUT ('-': standard output)");
    multipart->add_flag("--sort", request.sort,
                        "Put the parts in the order they state first (yEnc headers, Subject "
                        "numbers such as (3/7), numbered names, begin and end lines), the "
                        "others after them in natural order (photo2 before photo10; case "
                        "ignored; names alike keep the order given)");
    multipart->add_option("PART", request.files, "Part files, in order")->option_text("...");
    request.multipart = multipart;
}

void AddDecodeAll(CLI::App& app, Request& request) {
    CLI::App* all = app.add_subcommand(
        "decode-all",
        "Find the sets of parts in files, folders and mailboxes, and decode each complete one.");
    Shared& shared = request.shared;
    all->add_option("--output-dir", shared.output_dir,
                    "Folder for the decoded files (default: beside each set's first part)")
        ->option_text("DIR");
    all->add_flag("--list", request.list,
                  "Print one line per set found ('NAME: complete, N parts' or 'NAME: "
                  "incomplete, parts 1-3 of 5 (missing 4-5)') and decode nothing");
    all->add_flag("--keep-incomplete", request.keep_incomplete,
                  "Decode a set whose parts are not all there from those that are, and keep it "
                  "as incomplete (by default it is told and not created)");
    all->add_flag("-q,--quiet", shared.quiet,
                  "Print no log lines (reasons for a nonzero exit status are still printed)");
    all->add_flag_callback(
        "--progress", [&shared] { shared.progress = true; },
        "Draw a progress line on standard error even when it is not a terminal");
    all->add_flag_callback(
        "--no-progress", [&shared] { shared.progress = false; }, "Draw no progress line");
    all->add_option("PATH", request.files,
                    "Files, folders (their files, not those of folders inside) and mailboxes "
                    "(each message a part or a file of its own)")
        ->option_text("...");
    request.all = all;
}

// The first word that is not an option names the command; one that names none is told as
// such, not as a command that is missing.
Refusal CheckCommandWord(const CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') continue;
        if (app.get_subcommands(
                   [&word](const CLI::App* command) { return command->check_name(word); })
                .empty())
            return "\"" + word + "\" is not a command";
        break;
    }
    return std::nullopt;
}

// The output options, and the inputs that go without saying (standard input).
Refusal TakeOutputs(Request& request, CLI::App* command, CommonOptions& common) {
    const Shared& shared = request.shared;
    std::vector<std::string>& files = request.files;
    if (command->count("--output-dir") > 0) {
        if (shared.output_dir.empty()) return "--output-dir: the folder name is empty";
        common.output_dir = shared.output_dir;
    }
    if (command != request.all && command->count("--output") > 0) {
        if (shared.output.empty()) return "-o: the output name is empty";
        common.output = shared.output;
        if (common.output_dir) return "-o and --output-dir can't be used together";
        if (command != request.multipart && files.size() > 1)
            return "-o takes one input; " + std::to_string(files.size()) + " were given";
        if (command == request.encode && files.empty()) files.push_back("-");
    }
    if (files.empty() && command == request.decode) {
        // As other filters: with no file, the text comes from standard input, unless that is a
        // terminal, where nobody would be typing a uuencoded text.
        if (::isatty(STDIN_FILENO) != 0) return "FILE is required: standard input is a terminal";
        files.push_back("-");
    }
    if (files.empty() && command == request.encode) files.push_back("-");
    if (files.empty()) return command == request.all ? "PATH is required" : "PART is required";
    return std::nullopt;
}

// --name: the begin line states a file's name, never a path: a decoder keeps only what follows
// the last slash, and a name it can't use ("", ".", "..") would make a text no decoder
// accepts. A line break would end the begin line and start a line of the name's choosing.
Refusal TakeName(const Request& request, CommonOptions& common) {
    if (request.encode->count("--name") == 0) return std::nullopt;
    const std::string& name = request.name;
    if (name.find_first_of("\n\r") != std::string::npos)
        return "--name: the name holds a line break, which no begin line can carry";
    const std::string last = name.substr(name.rfind('/') + 1);
    if (last.empty() || last == "." || last == "..")
        return "--name " + name + ": names no file; give a file's name";
    common.name = last;
    return std::nullopt;
}

// What an encode's inputs and outputs allow: standard input on its own has its text on
// standard output, as other encoders write it; among other files, its text would have no name
// to go under.
Refusal CheckEncodeInputs(const Request& request, CommonOptions& common) {
    const bool parts = request.encode->count("--part-size") > 0;
    if (common.output && parts) return "-o and --part-size can't be used together: parts are files";
    for (const std::string& file : request.files) {
        if (file == "-" && !common.output) {
            if (request.files.size() > 1)
                return "-: standard input is encoded on its own (to standard output, or to -o)";
            if (parts) {
                return "--part-size: standard input's text goes to standard output, which holds "
                       "no parts; encode a file";
            }
            common.output = "-";
        }
        if (file == "-" && !common.name)
            return "--name is required: standard input has no name to state";
    }
    return std::nullopt;
}

int Encode(const Request& request, CommonOptions& common) {
    if (Refusal refusal = CheckEncodeInputs(request, common)) return UsageError(*refusal);
    const tavrel::PartSize size = tavrel::ParsePartSize(request.part_size_text);
    if (!size.Accepted())
        return UsageError("--part-size " + request.part_size_text + ": " + size.refusal);
    return EncodeFiles(request.files, static_cast<int>(size.kilobytes), common);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: with standard output or error closed, an output or a FIFO
    // opened later would get its number, and the log or the progress line would land in it.
    tavrel::platform::ReserveStandardDescriptors();
    // A closed pipe is reported by the writes (and ends the log quietly), not by a signal.
    std::signal(SIGPIPE, SIG_IGN);

    CLI::App app{"tavrel-cli: turns files into uuencoded text and back.", "tavrel-cli"};
    DescribeProgram(app);
    Request request;
    AddDecode(app, request);
    AddEncode(app, request);
    AddMultipart(app, request);
    AddDecodeAll(app, request);
    if (Refusal refusal = CheckCommandWord(app, argc, argv)) return UsageError(*refusal);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }
    if (request.encode->count("--part-size") > 0 && request.part_size_text.empty())
        return UsageError("--part-size needs a size in kilobytes");

    CommonOptions common;
    common.progress = request.shared.progress.value_or(::isatty(STDERR_FILENO) != 0);
    common.quiet = request.shared.quiet;
    common.form = request.yenc     ? tavrel::EncodeForm::kYenc
                  : request.base64 ? tavrel::EncodeForm::kBase64
                                   : tavrel::EncodeForm::kUuencode;
    CLI::App* command = *request.decode      ? request.decode
                        : *request.encode    ? request.encode
                        : *request.multipart ? request.multipart
                                             : request.all;
    if (Refusal refusal = TakeOutputs(request, command, common)) return UsageError(*refusal);
    if (Refusal refusal = TakeName(request, common)) return UsageError(*refusal);

    InstallStopSignals();
    if (command == request.decode) return DecodeFiles(request.files, common);
    if (command == request.encode) return Encode(request, common);
    if (command == request.all)
        return DecodeAll(request.files, request.list, request.keep_incomplete, common);
    return DecodeMultipart(request.files, common, request.sort);
}
