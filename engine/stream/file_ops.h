// The file functions the mission readers go through: the platform's, or a
// test's table that serves blocks from memory and fails where it is told.
#pragma once

#include <cstdint>

namespace plat {
struct File;
}

struct FileOps {
    plat::File* (*open_read)(const char* game_path);
    void (*close)(plat::File* file);
    int64_t (*read)(plat::File* file, void* dst, int64_t bytes);  // -1 = failure, 0 = end
    bool (*seek)(plat::File* file, int64_t position);
    int64_t (*tell)(plat::File* file);
    int64_t (*size)(plat::File* file);
    bool (*exists)(const char* game_path);
};

extern const FileOps PLATFORM_FILE_OPS;
extern const FileOps* file_ops;

// Null goes back to the platform's files.
void file_ops_use(const FileOps* ops);
