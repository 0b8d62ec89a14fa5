/*
 * Answers which button Enter would click and how a label's '&' marks read. dialog_mnemonic takes
 * its letter from the same parse that gives the painter its underline, so the two agree.
 */
#include "platform/common/dialog/dialog_state.h"

namespace plat {

int dialog_default_index(const DialogState& s) {
    // A focused static text does not count, and the search for a declared default goes on.
    if (s.focus >= 0 && s.controls[static_cast<size_t>(s.focus)].kind != DialogItemKind::Static) return s.focus;
    for (size_t i = 0; i < s.controls.size(); ++i) {
        if (s.controls[i].kind == DialogItemKind::DefaultPushButton) return static_cast<int>(i);
    }
    return -1;
}

DialogLabel dialog_label(const std::string& text) {
    DialogLabel label;
    for (size_t i = 0; i < text.size(); ++i) {
        // An '&' at the very end marks nothing and is shown as it is.
        if (text[i] != '&' || i + 1 == text.size()) {
            label.text += text[i];
            continue;
        }
        ++i;  // the marked character, or the second of "&&"
        // Only the first mark counts, and the index is into the stripped text: "A&&B&C" becomes
        // "A&BC" with underline 3.
        if (text[i] != '&' && label.underline == std::string::npos) label.underline = label.text.size();
        label.text += text[i];
    }
    return label;
}

char dialog_mnemonic(const std::string& text) {
    const DialogLabel label = dialog_label(text);
    return label.underline == std::string::npos ? 0 : label.text[label.underline];
}

}  // namespace plat
