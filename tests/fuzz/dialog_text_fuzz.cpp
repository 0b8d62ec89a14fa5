// Fuzzes the text a dialog shows and the program path an autostart entry
// holds: any bytes are wrapped to any width and drawn anywhere, clipped to
// a small picture; a path that Exec= takes must read back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/common/dialog/font.h"
#include "platform/shell.h"

namespace {

constexpr size_t HEAD_BYTES = 3;  // width, x, y
constexpr int PICTURE_W = 64, PICTURE_H = 40;

// The Exec= value read back: string escapes, %%, then the quoting.
std::string read_back(const std::string& value) {
    std::string a;
    for (size_t i = 0; i < value.size(); ++i) a += value[i] == '\\' && i + 1 < value.size() ? value[++i] : value[i];
    std::string b;
    for (size_t i = 0; i < a.size(); ++i) b += a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%' ? a[i++] : a[i];
    if (b.size() < 2 || b.front() != '"' || b.back() != '"') std::abort();
    std::string arg;
    for (size_t i = 1; i + 1 < b.size(); ++i) {
        if (b[i] == '"') std::abort();  // the argument would end early
        arg += b[i] == '\\' ? b[++i] : b[i];
    }
    return arg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEAD_BYTES) return 0;
    const int width = data[0];
    const int x = static_cast<int8_t>(data[1]), y = static_cast<int8_t>(data[2]);
    const std::string text(reinterpret_cast<const char*>(data + HEAD_BYTES), size - HEAD_BYTES);

    plat::Pixmap picture;
    plat::pixmap_init(&picture, PICTURE_W, PICTURE_H, 0);
    size_t next = 0;
    int line_y = y;
    for (const plat::TextLine& line : plat::font_wrap(text, width)) {
        // Lines come in order, inside the text, and skip only separators.
        if (line.start < next || line.start > text.size() || line.length > text.size() - line.start) std::abort();
        for (size_t i = next; i < line.start; ++i) {
            if (text[i] != ' ' && text[i] != '\n') std::abort();
        }
        next = line.start + line.length;
        plat::font_draw(&picture, x, line_y, text.data() + line.start, line.length, 0xFFFFFF);
        line_y += plat::FONT_LINE_HEIGHT;
    }

    std::string value;
    if (plat::desktop_exec_value(text, &value) && read_back(value) != text) std::abort();
    return 0;
}
