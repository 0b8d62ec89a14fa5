// The registry store's text, line by line: the values the reader takes and
// every other line (comments, blank lines, value kinds it does not read,
// deletions) kept as it was, so a write-back changes only the line of the
// value it sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace plat {

enum class StoreLineKind { OTHER, SECTION, VALUE };

struct StoreLine {
    std::string raw;  // as read: one line, or a value continued over several joined by '\n'
    StoreLineKind kind = StoreLineKind::OTHER;
    int section = -1;           // the index of the "[KEY]" line above it, -1 before the first
    bool names_value = false;   // a "Name"= line, read or not: new values go after the last one
    bool unterminated = false;  // a value still continued where the text ends
    std::string text;           // SECTION: the key path; VALUE: the value's name
    RegType type = REG_NONE;    // VALUE
    std::vector<uint8_t> data;  // VALUE
};

struct StoreText {
    std::vector<StoreLine> lines;
};

StoreText store_text_parse(const std::string& text);
std::string store_text_format(const StoreText& store);
bool store_text_has_key(const StoreText& store, const std::string& path);
// The value of that name in that key (the last line that sets it, as a
// .reg import reads it), or null.
const StoreLine* store_text_find(const StoreText& store, const std::string& path, const std::string& name);
// Rewrites the value's line, or adds one after the key's last value line;
// false when the key is not there.
bool store_text_set(StoreText* store, const std::string& path, const std::string& name, RegType type,
                    const uint8_t* data, uint32_t size);

}  // namespace plat
