// Writing a picture to a file, for a person to look at: what a failing test
// saw, the screenshot tool's picture. 8-bit RGB, no other library than zlib.
#pragma once

#include <string>

#include "frame.h"

namespace e2e {

// Writes `frame` as a PNG file.
bool write_png(const Frame& frame, const std::string& path);

}  // namespace e2e
