// A minimal PNG writer (8-bit RGB, zlib) for the golden pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb: width x height x 3 bytes, rows top to bottom. False on an I/O error.
bool png_write_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
