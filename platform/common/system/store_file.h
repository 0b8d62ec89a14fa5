// The registry store's file: read whole only when it is a regular file no
// larger than its cap, and replaced atomically by a new file beside it.
#pragma once

#include <sys/types.h>

#include <string>

namespace plat {

constexpr size_t STORE_MAX_BYTES = 1 << 20;

enum class StoreRead { OK, MISSING, UNREADABLE };

// The store's text and its mode. Anything in its place that is not a
// regular file, cannot be read or is larger than the cap is UNREADABLE
// (traced); a store that is not there is MISSING.
StoreRead store_file_read(const std::string& path, std::string* text, mode_t* mode);
// The file a store path stands for: a symbolic link is written through, so
// the link stays and its target is the file replaced. False when there is
// no such file.
bool store_file_target(const std::string& path, std::string* target);
// Whether the store may be replaced: its owner may write it (the owner's
// write bit, which also holds when root runs us) and so may we. Traced
// when not.
bool store_file_writable(const std::string& target, mode_t mode);
// Writes the text to a new file of that mode beside the target and renames
// it over the target, then makes the rename durable. Temporary files that
// earlier runs left behind when they were killed are removed first.
bool store_file_replace(const std::string& target, const std::string& text, mode_t mode);

}  // namespace plat
