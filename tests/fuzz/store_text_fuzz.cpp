// Fuzzes the registry store's text: any bytes read and written back give
// the same text (with a final line break), and a value set in a key reads
// back as set while every other line stays as it was.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/common/system/store_text.h"

namespace {

constexpr size_t VALUE_BYTES_MAX = 8;

bool same_name(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string data_of(const plat::StoreText& store, const std::string& path, const std::string& name) {
    const plat::StoreLine* v = plat::store_text_find(store, path, name);
    return v ? std::to_string(v->type) + ":" + std::string(v->data.begin(), v->data.end()) : "none";
}

void check_set(const plat::StoreText& before, const std::string& path, const std::string& name,
               const std::string& value) {
    plat::StoreText after = before;
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    if (!plat::store_text_set(&after, path, name, plat::REG_BINARY, bytes, static_cast<uint32_t>(value.size()))) {
        if (plat::store_text_has_key(before, path)) std::abort();
        return;
    }
    // Every other line stays: the value's own line is rewritten, or one or
    // two lines (a blank line and the value) come in at one place.
    const size_t before_n = before.lines.size(), after_n = after.lines.size();
    if (after_n < before_n || after_n > before_n + 2) std::abort();
    const size_t added = after_n - before_n;  // 0: the value's line was rewritten
    size_t d = 0;
    while (d < before_n && before.lines[d].raw == after.lines[d].raw) ++d;
    for (size_t k = added == 0 ? d + 1 : d; k < before_n; ++k) {
        if (before.lines[k].raw != after.lines[k + added].raw) std::abort();
    }
    // Read again, the value is the one set and every other value as it was.
    const std::string written = plat::store_text_format(after);
    const plat::StoreText again = plat::store_text_parse(written);
    if (plat::store_text_format(again) != written) std::abort();
    if (data_of(again, path, name) != std::to_string(plat::REG_BINARY) + ":" + value) std::abort();
    for (const plat::StoreLine& line : before.lines) {
        if (line.kind != plat::StoreLineKind::VALUE) continue;
        const std::string& key = before.lines[static_cast<size_t>(line.section)].text;
        if (same_name(key, path) && same_name(line.text, name)) continue;
        if (data_of(again, key, line.text) != data_of(before, key, line.text)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const plat::StoreText store = plat::store_text_parse(text);
    const std::string written = plat::store_text_format(store);
    const std::string expected = text.empty() || text.back() == '\n' ? text : text + "\n";
    if (written != expected) std::abort();

    const std::string value = text.substr(0, VALUE_BYTES_MAX);
    for (const plat::StoreLine& line : store.lines) {
        if (line.kind != plat::StoreLineKind::SECTION) continue;
        check_set(store, line.text, "PlayerVars", value);
        check_set(store, line.text, "playervars", value);
    }
    check_set(store, "no such key", "PlayerVars", value);
    return 0;
}
