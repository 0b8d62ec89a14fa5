// The opened movie file shared by the frame getter and the audio
// converter: the bytes (a file or memory) and the RIFF index.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "platform/movie/movie_riff.h"

namespace plat {

struct MovieFile {
    File* file = nullptr;             // null for a memory file
    const uint8_t* memory = nullptr;  // the bytes of a memory file
    MovieBytes bytes;
    RiffMovie riff;
};

// Reads n bytes of a chunk's payload from offset within it; false when
// they are not all inside the chunk or cannot be read.
bool movie_file_read_chunk(MovieFile* file, const RiffChunk& chunk, uint32_t offset, void* dst, uint32_t n);

}  // namespace plat
