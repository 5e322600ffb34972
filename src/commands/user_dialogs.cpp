#include "commands/user_dialogs.h"

FileChooserRequest EncodeChooser(const std::string& encode_dir) {
    return FileChooserRequest{"Encode File", {"All Files (*)"}, encode_dir, true};
}

// The decode runs read a text by its content, whatever its name: besides the .uue files the
// chooser offers the names such texts usually come under (mail, news, base64 dumps).
FileChooserRequest DecodeChooser(const std::string& decode_dir) {
    return FileChooserRequest{
        "Decode File",
        {"UUEncode Files (*.uue)", "Encoded Texts (*.uue *.uu *.txt *.eml *.mbox *.nntp *.b64)",
         "All Files (*)"},
        decode_dir,
        true};
}

FileChooserRequest DecodeAllChooser(const std::string& decode_dir, bool folder) {
    if (folder) return FileChooserRequest{"Decode All: Folder", {}, decode_dir, false, true};
    return FileChooserRequest{
        "Decode All: Files",
        {"All Files (*)", "Encoded Texts (*.uue *.uu *.txt *.eml *.mbox *.nntp *.b64 *.yenc)"},
        decode_dir,
        true};
}
