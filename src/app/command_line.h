// The window's command line: what it is asked to do with the files it names at start.
//
//   tavrel                       the window, with the default folders from the settings
//   tavrel FILE                  the window, FILE opened as the log's document (nothing is
//                                read from it; one that can't be opened ends the start)
//   tavrel --decode FILE...      the window, then Decode on the files as if chosen in its
//   tavrel --encode FILE...      chooser (Encode likewise); with no file, a plain start
//   tavrel --decode-multipart FILE...
//                                the window, then the part order dialog of Decode Multipart
//                                with the files, as if chosen in its chooser
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QCommandLineParser;

struct StartRequest {
    enum class Command { kOpen, kDecode, kEncode, kDecodeMultipart };
    Command command = Command::kOpen;
    // kOpen: the first, if any, is opened as the document. The others: every file, in the
    // order given. Each as the system's bytes, exactly as given on the command line.
    std::vector<std::string> files;
};

// Adds --decode, --encode, --decode-multipart and the FILE arguments to `parser`.
void AddStartOptions(QCommandLineParser& parser);

// What a parsed command line asks for; nothing, and `error` set, when it asks for more than
// one of --decode, --encode and --decode-multipart. `arguments` is the command line as the
// program was given it (the program's name first, Qt's own options taken out), of which
// `parser` parsed the text: the files are taken from it byte for byte, since a name that is
// not UTF-8 has no text that gives its bytes back.
std::optional<StartRequest> ReadStartRequest(const QCommandLineParser& parser,
                                             const std::vector<std::string>& arguments,
                                             QString& error);
