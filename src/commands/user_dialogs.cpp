#include "commands/user_dialogs.h"

FileChooserRequest EncodeChooser(const std::string& encode_dir) {
    return FileChooserRequest{"Encode File", {"All Files (*)"}, encode_dir, true};
}

FileChooserRequest DecodeChooser(const std::string& decode_dir) {
    return FileChooserRequest{
        "Decode File", {"UUEncode Files (*.uue)", "All Files (*)"}, decode_dir, true};
}
