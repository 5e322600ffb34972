// The forms of text an encode writes.
#pragma once

namespace tavrel {

enum class EncodeForm {
    kUuencode,  // "begin" ... "end" with classic lines (.uue)
    kBase64,    // "begin-base64" ... "====" (.uue)
    kYenc,      // "=ybegin" ... "=yend" (.yenc)
};

// The extension of an encode's outputs in `form`, with its full stop.
inline const char* EncodeExtension(EncodeForm form) {
    return form == EncodeForm::kYenc ? ".yenc" : ".uue";
}

}  // namespace tavrel
