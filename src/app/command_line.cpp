#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFile>

namespace {
const QString kDecodeOption = QStringLiteral("decode");
const QString kEncodeOption = QStringLiteral("encode");
const QString kDecodeMultipartOption = QStringLiteral("decode-multipart");

// The bytes of each of the parser's positional arguments. These keep the order of the command
// line, so each is the next argument whose text is the positional one's: an option that comes
// between has a text of its own (an ASCII one, or the parser would have refused it), and where
// two arguments have one text, only their bytes differ (U+FFFD for each byte of no character).
std::vector<std::string> PositionalBytes(const QStringList& positional,
                                         const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    std::size_t next = 1;  // after the program's name
    for (const QString& text : positional) {
        while (next < arguments.size() &&
               QFile::decodeName(QByteArray::fromStdString(arguments[next])) != text)
            ++next;
        // An argument the parser made up has no bytes but those of its text.
        files.push_back(next < arguments.size() ? arguments[next++]
                                                : QFile::encodeName(text).toStdString());
    }
    return files;
}
}  // namespace

void AddStartOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        kDecodeOption, QStringLiteral("Decode the FILEs once the window is up, as Decode does "
                                      "with files chosen in its chooser.")));
    parser.addOption(QCommandLineOption(
        kEncodeOption, QStringLiteral("Encode the FILEs once the window is up, as Encode does "
                                      "with files chosen in its chooser.")));
    parser.addOption(QCommandLineOption(
        kDecodeMultipartOption,
        QStringLiteral("Open Decode Multipart's part order dialog with the FILEs once the window "
                       "is up, as with parts chosen in its chooser; the parts put in order are "
                       "joined and decoded.")));
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("With --decode, --encode or --decode-multipart, the files to work on. "
                       "Otherwise a file to "
                       "open as the log's document: nothing is read from it, and one that "
                       "can't be opened is reported and ends the start."),
        QStringLiteral("[FILE...]"));
}

std::optional<StartRequest> ReadStartRequest(const QCommandLineParser& parser,
                                             const std::vector<std::string>& arguments,
                                             QString& error) {
    struct Choice {
        const QString& option;
        StartRequest::Command command;
    };
    const Choice choices[] = {
        {kDecodeOption, StartRequest::Command::kDecode},
        {kEncodeOption, StartRequest::Command::kEncode},
        {kDecodeMultipartOption, StartRequest::Command::kDecodeMultipart},
    };
    StartRequest request;
    const QString* chosen = nullptr;
    for (const Choice& choice : choices) {
        if (!parser.isSet(choice.option)) continue;
        if (chosen) {
            error =
                QStringLiteral("--%1 and --%2 can't be given together").arg(*chosen, choice.option);
            return std::nullopt;
        }
        chosen = &choice.option;
        request.command = choice.command;
    }
    request.files = PositionalBytes(parser.positionalArguments(), arguments);
    return request;
}
