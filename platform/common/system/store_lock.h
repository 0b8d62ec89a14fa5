// The registry store's write lock: an advisory lock (flock) on a file
// beside the store, "<store>.lock", held around a write-back's read, change
// and rename, so that a value another writer sets meanwhile is never lost.
// The store itself cannot carry the lock: the rename gives it a new inode.
//
// The lock file lives only while a writer holds it: the holder removes it
// before letting go, and a writer that takes the lock of a file that is no
// longer at the lock's path lets go and starts again. Waiting is bounded.
#pragma once

#include <string>

namespace plat {

struct StoreLock {
    int fd = -1;  // -1: not held
    std::string path;
};

// Takes the lock of the store at target (a resolved path), waiting for
// another writer for a few seconds at most. True with the lock held, or
// without it when the store's folder cannot be written (a write that is
// refused anyway: the lock would guard nothing); false when it could not
// be had (traced).
bool store_lock_take(const std::string& target, StoreLock* lock);
void store_lock_release(StoreLock* lock);

// Tests: called each time the lock is found held by another writer.
void store_lock_set_busy_hook_for_test(void (*hook)());

}  // namespace plat
