#include "commands/user_dialogs.h"

FileChooserSpec EncodeChooser(const std::string& encode_dir) {
    return FileChooserSpec{"Encode File", {"All Files (*)"}, encode_dir, true};
}

FileChooserSpec DecodeChooser(const std::string& decode_dir) {
    return FileChooserSpec{
        "Decode File", {"UUEncode Files (*.uue)", "All Files (*)"}, decode_dir, true};
}
