// The registry store's file: read whole only when it is a regular file no
// larger than its cap, and replaced atomically by a new file beside it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace plat {

constexpr size_t STORE_MAX_BYTES = 1 << 20;

enum class StoreRead { OK, MISSING, UNREADABLE };
// REFUSED: the store is left as it is, as one we may not write.
enum class StoreWrite { OK, REFUSED, FAILED };

// The store's text and its status (mode, owner). Anything in its place
// that is not a regular file, cannot be read or is larger than the cap is
// UNREADABLE (traced); a store that is not there is MISSING.
StoreRead store_file_read(const std::string& path, std::string* text, struct stat* st);
// The file a store path stands for: a symbolic link is written through, so
// the link stays and its target is the file replaced. False when there is
// no such file.
bool store_file_target(const std::string& path, std::string* target);
// Whether the store may be replaced: its owner may write it (the owner's
// write bit, which also holds when root runs us) and so may we. Traced
// when not.
bool store_file_writable(const std::string& target, mode_t mode);
// Writes the text to a new file beside the target, of the old store's
// owner, group and mode (st), and renames it over the target, then makes
// the rename durable. A store whose owner or group the new file cannot be
// given is REFUSED (traced): written anyway, it would become ours, and its
// owner could no longer read it. Temporary files that earlier runs left
// behind when they were killed are removed first.
StoreWrite store_file_replace(const std::string& target, const std::string& text, const struct stat& st);

// Tests: steps of a write-back a test can hold or stand in for.
struct StoreFileHooks {
    void (*before_rename)() = nullptr;  // the new file is whole and synced, not yet renamed
    // In place of giving the new file the old one's owner and group: 0, or
    // -1 with errno set.
    int (*keep_owner)(int fd, uid_t uid, gid_t gid) = nullptr;
};
void store_file_set_hooks_for_test(const StoreFileHooks& hooks);

}  // namespace plat
