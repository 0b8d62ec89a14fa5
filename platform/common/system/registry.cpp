// The registry store: a .reg-style text file, read fresh at every open and
// rewritten atomically (temporary file, fsync, rename) at every write.
#include "platform/registry.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/faults.h"

namespace plat {
namespace {

constexpr const char* STORE_HEADER = "REGEDIT4";
constexpr size_t STORE_MAX_BYTES = 1 << 20;

struct RegValue {
    std::string name;
    RegType type = REG_NONE;
    std::vector<uint8_t> data;
};

struct RegSection {
    std::string path;
    std::vector<RegValue> values;
};

std::string store_path_text;

bool iequal(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Reads a quoted text starting at s[*pos] == '"'; advances past the quote.
bool parse_quoted(const std::string& s, size_t* pos, std::string* out) {
    if (*pos >= s.size() || s[*pos] != '"') return false;
    out->clear();
    for (size_t i = *pos + 1; i < s.size(); ++i) {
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
    return hi < 0;
}

bool parse_value(const std::string& rhs, RegValue* v) {
    if (!rhs.empty() && rhs[0] == '"') {
        std::string text;
        size_t pos = 0;
        if (!parse_quoted(rhs, &pos, &text)) return false;
        v->type = REG_SZ;
        v->data.assign(text.begin(), text.end());
        v->data.push_back(0);
        return true;
    }
    if (rhs.rfind("dword:", 0) == 0) {
        const std::string digits = trim(rhs.substr(6));
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t value = 0;
        for (char c : digits) {
            const int d = hex_digit(c);
            if (d < 0) return false;
            value = value << 4 | static_cast<uint32_t>(d);
        }
        v->type = REG_DWORD;
        v->data.resize(4);
        std::memcpy(v->data.data(), &value, 4);
        return true;
    }
    if (rhs.rfind("hex:", 0) == 0) {
        v->type = REG_BINARY;
        return parse_hex_bytes(rhs.substr(4), &v->data);
    }
    return false;
}

// Joins lines ending in a backslash (the .reg continuation of hex data).
std::vector<std::string> logical_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line, pending;
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty() && line.back() == '\\' && line.find("hex:") != std::string::npos) {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        lines.push_back(pending + line);
        pending.clear();
    }
    if (!pending.empty()) lines.push_back(pending);
    return lines;
}

bool load_store(std::vector<RegSection>* sections) {
    sections->clear();
    std::ifstream in(reg_store_path(), std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > STORE_MAX_BYTES) return false;
    for (const std::string& line : logical_lines(text)) {
        if (line.empty() || line[0] == ';' || line == STORE_HEADER) continue;
        if (line.front() == '[' && line.back() == ']') {
            sections->push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        if (sections->empty() || line[0] != '"') continue;
        RegValue v;
        size_t pos = 0;
        if (!parse_quoted(line, &pos, &v.name)) continue;
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size() || line[pos] != '=') continue;
        if (parse_value(trim(line.substr(pos + 1)), &v)) sections->back().values.push_back(v);
    }
    return true;
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string format_value(const RegValue& v) {
    char buf[16];
    if (v.type == REG_SZ) {
        std::string text(v.data.begin(), v.data.end());
        const size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
        return quote(text);
    }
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

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool save_store(const std::vector<RegSection>& sections) {
    std::string text = std::string(STORE_HEADER) + "\n";
    for (const RegSection& s : sections) {
        text += "\n[" + s.path + "]\n";
        for (const RegValue& v : s.values) text += quote(v.name) + "=" + format_value(v) + "\n";
    }
    const std::string path = reg_store_path();
    const std::string temp = path + ".tmp." + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write_all(fd, text) && fsync(fd) == 0;
    close(fd);
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

RegSection* find_section(std::vector<RegSection>* sections, const std::string& path) {
    for (RegSection& s : *sections) {
        if (iequal(s.path, path)) return &s;
    }
    return nullptr;
}

}  // namespace

struct RegKey {
    std::string path;
    bool writable = false;
    std::vector<RegSection> snapshot;
};

const char* reg_store_path() {
    const char* env = std::getenv("BL_REGISTRY");
    if (env && *env) {
        store_path_text = env;
    } else {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        const std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.config";
        store_path_text = base + "/brasslark/registry.reg";
    }
    return store_path_text.c_str();
}

RegKey* reg_open_key(const char* path, bool for_write) {
    if (!path) return nullptr;
    auto* key = new RegKey;
    key->path = path;
    key->writable = for_write;
    if (!load_store(&key->snapshot) || !find_section(&key->snapshot, key->path)) {
        delete key;
        return nullptr;
    }
    return key;
}

RegResult reg_query_value(RegKey* key, const char* name, RegType* type, void* data, uint32_t* size) {
    if (!key || !name || !size) return REG_NOT_FOUND;
    if (fault_set("reg_missing", name)) return REG_NOT_FOUND;
    RegSection* section = find_section(&key->snapshot, key->path);
    if (!section) return REG_NOT_FOUND;
    for (const RegValue& v : section->values) {
        if (!iequal(v.name, name)) continue;
        size_t length = v.data.size();
        if (fault_set("reg_short", name) && length > 0) --length;
        if (type) *type = v.type;
        if (data && *size < length) {
            *size = static_cast<uint32_t>(length);
            return REG_MORE_DATA;
        }
        if (data && length) std::memcpy(data, v.data.data(), length);
        *size = static_cast<uint32_t>(length);
        return REG_OK;
    }
    return REG_NOT_FOUND;
}

RegResult reg_set_value(RegKey* key, const char* name, RegType type, const void* data, uint32_t size) {
    if (!key || !name || (!data && size)) return REG_NOT_FOUND;
    if (!key->writable) return REG_ACCESS_DENIED;
    if (fault_hit("reg_write")) return REG_WRITE_FAILED;
    // Re-read first so values others wrote since the open are kept.
    std::vector<RegSection> sections;
    if (!load_store(&sections)) return REG_WRITE_FAILED;
    RegSection* section = find_section(&sections, key->path);
    if (!section) return REG_NOT_FOUND;
    RegValue* target = nullptr;
    for (RegValue& v : section->values) {
        if (iequal(v.name, name)) target = &v;
    }
    if (!target) {
        section->values.push_back({name, REG_NONE, {}});
        target = &section->values.back();
    }
    target->type = type;
    const auto* bytes = static_cast<const uint8_t*>(data);
    target->data.assign(bytes, bytes + size);
    if (!save_store(sections)) return REG_WRITE_FAILED;
    key->snapshot = sections;
    return REG_OK;
}

void reg_close_key(RegKey* key) { delete key; }

}  // namespace plat
