// Files and paths. The game names files with Windows-style paths: "\X" is
// the root of the current drive and "C:\X" (any letter) the same drive;
// the host folder standing for the drive is BL_DRIVE (default: the current
// working directory). Backslashes separate names; where a name's exact case
// does not exist, a case-insensitive match in its folder is used.
//
// Faults: "open:NAME" fails every open of a file whose last name component
// is NAME (case-insensitive); "read:NAME" fails every read of it;
// "read:NAME@N" only the Nth read.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The host path for a game path ("" when it cannot be mapped).
std::string path_to_host(const char* game_path);
// The host folder standing for the drive's root.
std::string drive_folder();

struct File;

// Only a regular file opens: a FIFO, device or folder under the game path
// is refused at once (traced as a file that does not open), never waited on.
File* file_open_read(const char* game_path);
// Whether a regular file is there under the game path (an open may still
// fail for another reason, or by an injected fault).
bool file_exists(const char* game_path);
void file_close(File* file);
// Bytes read (0 at the end), or -1 when the read fails.
int64_t file_read(File* file, void* dst, int64_t bytes);
bool file_seek(File* file, int64_t position);
int64_t file_tell(File* file);
int64_t file_size(File* file);

}  // namespace plat
