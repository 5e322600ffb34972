#include "app/command_line.h"

#include <QCommandLineParser>

namespace {
const QString kDecodeOption = QStringLiteral("decode");
const QString kEncodeOption = QStringLiteral("encode");
}  // namespace

void AddStartOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        kDecodeOption, QStringLiteral("Decode the FILEs once the window is up, as Decode does "
                                      "with files chosen in its chooser.")));
    parser.addOption(QCommandLineOption(
        kEncodeOption, QStringLiteral("Encode the FILEs once the window is up, as Encode does "
                                      "with files chosen in its chooser.")));
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("With --decode or --encode, the files to work on. Otherwise a file to "
                       "open as the log's document: nothing is read from it, and one that "
                       "can't be opened is reported and ends the start."),
        QStringLiteral("[FILE...]"));
}

std::optional<StartRequest> ReadStartRequest(const QCommandLineParser& parser, QString& error) {
    const bool decode = parser.isSet(kDecodeOption);
    const bool encode = parser.isSet(kEncodeOption);
    if (decode && encode) {
        error = QStringLiteral("--decode and --encode can't be given together");
        return std::nullopt;
    }
    StartRequest request;
    if (decode) request.command = StartRequest::Command::kDecode;
    if (encode) request.command = StartRequest::Command::kEncode;
    request.files = parser.positionalArguments();
    return request;
}
