// The registry: keys and values kept in a human-readable text file.
//
// The store is BL_REGISTRY if set, else $XDG_CONFIG_HOME/brasslark/
// registry.reg (~/.config/... without XDG_CONFIG_HOME). Its format is the
// familiar .reg text: a header line, then "[KEY PATH]" sections with
// "Name"=value lines, where a value is "text" (with \\ and \" escapes),
// dword:XXXXXXXX or hex:xx,xx,...; the last line of a name is its value.
// A store that is not a regular file, cannot be read or is larger than
// 1 MiB opens no key, as a missing one.
//
// A write rewrites the value's own line (or adds one to its key, the line
// ending as the one before it does, CR LF or LF) and keeps every other
// line as it was: comments, blank lines and the value kinds this reader
// does not take (hex(N):, "Name"=-). It reads the store again, changes it
// and renames the new text over it holding the store's write lock (a lock
// file beside it, waited for a few seconds at most), so a value another
// writer set meanwhile stays. The new text goes to a temporary file of the
// store's own owner, group and mode, made exclusively beside the store
// (beside a link's target: a linked store is written through its link),
// and is renamed over it, so a crash never leaves a value half written. A
// store whose owner-write bit is clear, that we may not write, or whose
// owner or group its new file cannot be given, is not written
// (REG_ACCESS_DENIED).
//
// Faults: "reg_missing:NAME" hides a value, "reg_short:NAME" returns it one
// byte short, "reg_write" fails every write.
#pragma once

#include <cstdint>

namespace plat {

enum RegType : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

enum RegResult : int {
    REG_OK = 0,
    REG_NOT_FOUND = 2,
    REG_ACCESS_DENIED = 5,
    REG_MORE_DATA = 234,
    REG_WRITE_FAILED = 1000,
};

struct RegKey;

// Opens an existing key ("HKEY_LOCAL_MACHINE\Software\..."); for_write
// also allows setting values. Returns null when the key does not exist.
RegKey* reg_open_key(const char* path, bool for_write);
// Like the classic query: *size holds the buffer size on entry and the
// value's size on return. A buffer smaller than the value gives
// REG_MORE_DATA and copies nothing. Text values include their NUL.
RegResult reg_query_value(RegKey* key, const char* name, RegType* type, void* data, uint32_t* size);
// Sets a value and writes the store at once (atomically); REG_WRITE_FAILED
// when it cannot be written.
RegResult reg_set_value(RegKey* key, const char* name, RegType type, const void* data, uint32_t size);
void reg_close_key(RegKey* key);

// The host path of the store in use.
const char* reg_store_path();

}  // namespace plat
