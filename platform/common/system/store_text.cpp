/*
 * Splits registry text in the REGEDIT4 form into one record per logical line, looks values up in
 * those records and joins them back into text. Parsing keeps a line's raw text beside its decoded
 * meaning, and formatting writes only the raw text, so a line that was not understood comes
 * through unchanged. A record points at its key by the index of the section line in the same
 * vector, which is why an insertion has to shift the indexes behind it.
 */
#include "platform/common/system/store_text.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace plat {
namespace {

constexpr const char* STORE_HEADER = "REGEDIT4";
// Eight hex digits fill 32 bits; a ninth would shift the first one out of the value.
constexpr size_t DWORD_DIGITS_MAX = 8;

// Registry keys and value names ignore case: [Foo] and [FOO] are one key.
bool iequal(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Takes the carriage return too, so a CR LF store parses like an LF one; the untrimmed line stays
// in raw. A blank line gives an empty string.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Reads a quoted text starting at s[*pos] == '"'; advances past the quote.
bool parse_quoted(const std::string& s, size_t* pos, std::string* out) {
    // On failure *pos is left as it was, but *out may hold part of the text.
    if (*pos >= s.size() || s[*pos] != '"') return false;
    out->clear();
    for (size_t i = *pos + 1; i < s.size(); ++i) {
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // text.
        if (s[i] == '\\' && i + 1 < s.size()) {
            out->push_back(s[++i]);
        } else if (s[i] == '"') {
            *pos = i + 1;
            return true;
        } else {
            out->push_back(s[i]);
        }
    }
    return false;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Joins digits in pairs, with hi holding the first of a pair and -1 meaning none is waiting:
// "0a,ff" gives the bytes 0x0a and 0xff.
bool parse_hex_bytes(const std::string& text, std::vector<uint8_t>* out) {
    out->clear();
    int hi = -1;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\\' || c == '\r' || c == '\n') continue;
        const int d = hex_digit(c);
        if (d < 0) return false;
        if (hi < 0) {
            hi = d;
        } else {
            out->push_back(static_cast<uint8_t>(hi << 4 | d));
            hi = -1;
        }
    }
    // An odd number of digits leaves half a byte and fails; no digits at all is a valid empty
    // value.
    return hi < 0;
}

// False for a kind it does not read, such as "hex(7):" or "-". The caller then leaves the line as
// OTHER, so lookups pass over it.
bool parse_value(const std::string& rhs, StoreLine* v) {
    if (!rhs.empty() && rhs[0] == '"') {
        std::string text;
        size_t pos = 0;
        if (!parse_quoted(rhs, &pos, &text)) return false;
        v->type = REG_SZ;
        v->data.assign(text.begin(), text.end());
        // The terminating NUL counts as data, so "ab" is stored as three bytes; format_value cuts
        // the text there again.
        v->data.push_back(0);
        return true;
    }
    if (rhs.rfind("dword:", 0) == 0) {
        const std::string digits = trim(rhs.substr(6));
        if (digits.empty() || digits.size() > DWORD_DIGITS_MAX) return false;
        uint32_t value = 0;
        for (char c : digits) {
            const int d = hex_digit(c);
            if (d < 0) return false;
            value = value << 4 | static_cast<uint32_t>(d);
        }
        v->type = REG_DWORD;
        v->data.resize(4);
        // Kept in the host's byte order, as format_value copies it back out.
        std::memcpy(v->data.data(), &value, 4);
        return true;
    }
    if (rhs.rfind("hex:", 0) == 0) {
        v->type = REG_BINARY;
        return parse_hex_bytes(rhs.substr(4), &v->data);
    }
    return false;
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string format_value(const StoreLine& v) {
    char buf[16];
    if (v.type == REG_SZ) {
        std::string text(v.data.begin(), v.data.end());
        const size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
        return quote(text);
    }
    // Other types, and a REG_DWORD that is not four bytes long, fall through to "hex:", which
    // parse_value reads back as REG_BINARY.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t value;
        std::memcpy(&value, v.data.data(), 4);
        std::snprintf(buf, sizeof buf, "dword:%08x", value);
        return buf;
    }
    std::string out = "hex:";
    for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
        out += buf;
    }
    return out;
}

// A line of binary data ("Name"=hex: or hex(N):) that a trailing
// backslash continues on the next line, as registry exports write long
// values.
bool continues(const std::string& line, bool continuing) {
    // Expects a trimmed line: a carriage return after the backslash would hide it.
    if (line.empty() || line.back() != '\\') return false;
    if (continuing) return true;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const size_t value = line.find_first_not_of(" \t", equals + 1);
    return value != std::string::npos && line.compare(value, 3, "hex") == 0;
}

// Fills in what a logical line (its continuations joined) means.
void classify(const std::string& line, int section, StoreLine* out) {
    out->section = section;
    // These lines keep the kind OTHER, and only their raw text matters.
    if (line.empty() || line[0] == ';' || line == STORE_HEADER) return;
    if (line.front() == '[' && line.back() == ']') {
        out->kind = StoreLineKind::SECTION;
        // A key deletion "[-KEY]" becomes a section named "-KEY", so lines below it are not taken
        // as values of KEY.
        out->text = line.substr(1, line.size() - 2);
        return;
    }
    if (section < 0 || line[0] != '"') return;
    size_t pos = 0;
    std::string name;
    if (!parse_quoted(line, &pos, &name)) return;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size() || line[pos] != '=') return;
    // Set before the value is parsed, so that a value of an unread kind still counts when
    // insert_index looks for the key's last value line.
    out->names_value = true;
    out->text = name;
    if (parse_value(trim(line.substr(pos + 1)), out)) out->kind = StoreLineKind::VALUE;
}

// Compares the path and not the index, so a key whose heading appears twice is treated as one key.
bool in_key(const StoreText& store, const StoreLine& line, const std::string& path) {
    return line.section >= 0 && iequal(store.lines[static_cast<size_t>(line.section)].text, path);
}

int find_index(const StoreText& store, const std::string& path, const std::string& name) {
    int found = -1;
    for (size_t i = 0; i < store.lines.size(); ++i) {
        const StoreLine& line = store.lines[i];
        if (line.kind == StoreLineKind::VALUE && in_key(store, line, path) && iequal(line.text, name)) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Where a new value of the key goes: after its last value line, else
// after its last "[KEY]" line; -1 when the key is not there.
int insert_index(const StoreText& store, const std::string& path) {
    // Both are positions just past a line, so a result that is not -1 is at least 1 and the caller
    // may look at the line before it. With [KEY] at 3 and values at 4 and 5 the result is 6;
    // without values it is 4.
    int after_value = -1, after_section = -1;
    for (size_t i = 0; i < store.lines.size(); ++i) {
        const StoreLine& line = store.lines[i];
        if (line.kind == StoreLineKind::SECTION && iequal(line.text, path)) after_section = static_cast<int>(i) + 1;
        if (line.names_value && in_key(store, line, path)) after_value = static_cast<int>(i) + 1;
    }
    return after_value >= 0 ? after_value : after_section;
}

// A line the write makes ends as the line before it does: in CR LF in a
// store written with them, so its lines keep one ending.
std::string line_end_before(const StoreText& store, int i) {
    const bool cr = i > 0 && !store.lines[static_cast<size_t>(i - 1)].raw.empty() &&
                    store.lines[static_cast<size_t>(i - 1)].raw.back() == '\r';
    return cr ? "\r" : "";
}

}  // namespace

StoreText store_text_parse(const std::string& text) {
    StoreText store;
    int section = -1;
    bool continuing = false;
    std::string raw, joined;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string physical = text.substr(start, end - start);
        const std::string line = trim(physical);
        start = end + 1;
        // raw keeps the line breaks and backslashes of a continued value for writing back, while
        // joined drops them so that classify sees a single line.
        raw += (continuing ? "\n" : "") + physical;
        continuing = continues(line, continuing);
        joined += continuing ? line.substr(0, line.size() - 1) : line;
        // At the end of the text there is nothing left to join, so an open value is stored as it
        // stands and marked unterminated.
        if (continuing && start < text.size()) continue;
        StoreLine parsed;
        parsed.raw = raw;
        parsed.unterminated = continuing;
        classify(joined, section, &parsed);
        // The index this line is about to get. The heading's own section field was filled in
        // before this and names the previous heading.
        if (parsed.kind == StoreLineKind::SECTION) section = static_cast<int>(store.lines.size());
        store.lines.push_back(parsed);
        raw.clear();
        joined.clear();
        continuing = false;
    }
    return store;
}

std::string store_text_format(const StoreText& store) {
    std::string text;
    for (const StoreLine& line : store.lines) text += line.raw + "\n";
    return text;
}

bool store_text_has_key(const StoreText& store, const std::string& path) {
    for (const StoreLine& line : store.lines) {
        if (line.kind == StoreLineKind::SECTION && iequal(line.text, path)) return true;
    }
    return false;
}

// The pointer leads into the store's vector, so a store_text_set that inserts a line can
// invalidate it.
const StoreLine* store_text_find(const StoreText& store, const std::string& path, const std::string& name) {
    const int i = find_index(store, path, name);
    return i < 0 ? nullptr : &store.lines[static_cast<size_t>(i)];
}

bool store_text_set(StoreText* store, const std::string& path, const std::string& name, RegType type,
                    const uint8_t* data, uint32_t size) {
    int i = find_index(*store, path, name);
    if (i < 0) {
        i = insert_index(*store, path);
        if (i < 0) return false;
        StoreLine added;
        added.kind = StoreLineKind::VALUE;
        added.names_value = true;
        added.text = name;
        // A heading's section field names the heading above it, so directly below a heading its
        // own index is used instead.
        added.section = store->lines[static_cast<size_t>(i - 1)].kind == StoreLineKind::SECTION
                            ? i - 1
                            : store->lines[static_cast<size_t>(i - 1)].section;
        // A value continued past the end of the text would take in the
        // line that follows it: a blank line ends it first.
        const int added_lines = store->lines[static_cast<size_t>(i - 1)].unterminated ? 2 : 1;
        if (added_lines == 2) {
            StoreLine blank;
            blank.section = added.section;
            blank.raw = line_end_before(*store, i);
            store->lines.insert(store->lines.begin() + i++, blank);
        }
        store->lines.insert(store->lines.begin() + i, added);
        // Headings at or past the insertion point have moved down, and the lines that refer to
        // them must follow. For one line inserted at 5, section indexes from 5 up grow by 1, while
        // the key's own heading, at 4 or less, stays.
        for (size_t k = static_cast<size_t>(i) + 1; k < store->lines.size(); ++k) {
            if (store->lines[k].section > i - added_lines) store->lines[k].section += added_lines;
        }
    }
    StoreLine& line = store->lines[static_cast<size_t>(i)];
    line.type = type;
    line.data.assign(data, data + size);
    // Built from the fields set just above, so it must come after them. An existing line keeps its
    // own spelling of the name, and a value that ran over several lines becomes one.
    line.raw = quote(line.text) + "=" + format_value(line) + line_end_before(*store, i);
    line.unterminated = false;
    return true;
}

}  // namespace plat
