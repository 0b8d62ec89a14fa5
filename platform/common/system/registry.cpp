// The registry store: a .reg-style text file, read fresh at every open and
// rewritten atomically (temporary file, fsync, rename) at every write, only
// the line of the value set changing.
#include "platform/registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/faults.h"
#include "platform/common/system/store_file.h"
#include "platform/common/system/store_text.h"

namespace plat {
namespace {

std::string store_path_text;

bool load_store(const std::string& path, StoreText* store, mode_t* mode) {
    std::string text;
    if (store_file_read(path, &text, mode) != StoreRead::OK) return false;
    *store = store_text_parse(text);
    return true;
}

}  // namespace

struct RegKey {
    std::string path;
    bool writable = false;
    StoreText snapshot;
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
    mode_t mode = 0;
    if (!load_store(reg_store_path(), &key->snapshot, &mode) || !store_text_has_key(key->snapshot, key->path)) {
        delete key;
        return nullptr;
    }
    return key;
}

RegResult reg_query_value(RegKey* key, const char* name, RegType* type, void* data, uint32_t* size) {
    if (!key || !name || !size) return REG_NOT_FOUND;
    if (fault_set("reg_missing", name)) return REG_NOT_FOUND;
    const StoreLine* v = store_text_find(key->snapshot, key->path, name);
    if (!v) return REG_NOT_FOUND;
    size_t length = v->data.size();
    if (fault_set("reg_short", name) && length > 0) --length;
    if (type) *type = v->type;
    if (data && *size < length) {
        *size = static_cast<uint32_t>(length);
        return REG_MORE_DATA;
    }
    if (data && length) std::memcpy(data, v->data.data(), length);
    *size = static_cast<uint32_t>(length);
    return REG_OK;
}

RegResult reg_set_value(RegKey* key, const char* name, RegType type, const void* data, uint32_t size) {
    if (!key || !name || (!data && size)) return REG_NOT_FOUND;
    if (!key->writable) return REG_ACCESS_DENIED;
    if (fault_hit("reg_write")) return REG_WRITE_FAILED;
    // A linked store is written through its link. It is read again first,
    // so values others wrote since the open are kept.
    std::string target;
    StoreText store;
    mode_t mode = 0;
    if (!store_file_target(reg_store_path(), &target) || !load_store(target, &store, &mode)) return REG_WRITE_FAILED;
    if (!store_text_set(&store, key->path, name, type, static_cast<const uint8_t*>(data), size)) return REG_NOT_FOUND;
    if (!store_file_writable(target, mode)) return REG_ACCESS_DENIED;
    const std::string text = store_text_format(store);
    // Never a store that the next read would refuse.
    if (text.size() > STORE_MAX_BYTES || !store_file_replace(target, text, mode)) return REG_WRITE_FAILED;
    key->snapshot = store;
    return REG_OK;
}

void reg_close_key(RegKey* key) { delete key; }

}  // namespace plat
