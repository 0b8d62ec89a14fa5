// The registry store: a .reg-style text file, read fresh at every open and
// rewritten atomically (temporary file, fsync, rename) at every write, only
// the line of the value set changing, under the store's write lock.
#include "platform/registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/faults.h"
#include "platform/common/system/store_file.h"
#include "platform/common/system/store_lock.h"
#include "platform/common/system/store_text.h"
#include "platform/trace.h"

namespace plat {
namespace {

std::string store_path_text;

bool load_store(const std::string& path, StoreText* store, struct stat* st) {
    std::string text;
    if (store_file_read(path, &text, st) != StoreRead::OK) return false;
    *store = store_text_parse(text);
    return true;
}

// The write-back's read, change and rename, with the store's lock held.
// It is read again first, so values others wrote since the open are kept.
RegResult set_locked(const std::string& target, const std::string& path, const char* name, RegType type,
                     const uint8_t* data, uint32_t size, StoreText* written) {
    StoreText store;
    struct stat st;
    if (!load_store(target, &store, &st)) return REG_WRITE_FAILED;
    if (!store_text_set(&store, path, name, type, data, size)) return REG_NOT_FOUND;
    if (!store_file_writable(target, st.st_mode)) return REG_ACCESS_DENIED;
    const std::string text = store_text_format(store);
    // Never a store that the next read would refuse.
    if (text.size() > STORE_MAX_BYTES) {
        trace("registry", "the store %s cannot be written: it would grow to %zu bytes, past 1 MiB", target.c_str(),
              text.size());
        return REG_WRITE_FAILED;
    }
    const StoreWrite w = store_file_replace(target, text, st);
    if (w != StoreWrite::OK) return w == StoreWrite::REFUSED ? REG_ACCESS_DENIED : REG_WRITE_FAILED;
    *written = store;
    return REG_OK;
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
    struct stat st;
    if (!load_store(reg_store_path(), &key->snapshot, &st) || !store_text_has_key(key->snapshot, key->path)) {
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
    // A linked store is written through its link, its lock beside the
    // file replaced.
    std::string target;
    StoreLock lock;
    if (!store_file_target(reg_store_path(), &target) || !store_lock_take(target, &lock)) return REG_WRITE_FAILED;
    const RegResult r =
        set_locked(target, key->path, name, type, static_cast<const uint8_t*>(data), size, &key->snapshot);
    store_lock_release(&lock);
    return r;
}

void reg_close_key(RegKey* key) { delete key; }

}  // namespace plat
