/*
 * Holds the single pointer through which file calls are routed; it points at the platform's
 * functions from the start.
 */
#include "engine/stream/file_ops.h"

#include "platform/files.h"

const FileOps PLATFORM_FILE_OPS = {plat::file_open_read, plat::file_close, plat::file_read,  plat::file_seek,
                                   plat::file_tell,      plat::file_size,  plat::file_exists};
const FileOps* file_ops = &PLATFORM_FILE_OPS;

void file_ops_use(const FileOps* ops) { file_ops = ops ? ops : &PLATFORM_FILE_OPS; }
