/*
 * Encodes a frame as a PNG file: the signature, then the IHDR, a single IDAT and the IEND chunk,
 * in that order. The rows are gathered and compressed in memory first, since a chunk's length goes
 * out before its body. Integers pass through put32, into a buffer or, by write32, to the file.
 */
#include "png.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace e2e {

namespace {

// Most significant byte first, as PNG wants: 1024 is appended as 0, 0, 4, 0.
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

void write32(std::ofstream& f, std::uint32_t v) {
  std::vector<unsigned char> bytes;
  put32(bytes, v);
  f.write(reinterpret_cast<const char*>(bytes.data()), 4);
}

// Length, type, body, then the CRC of type and body.
void chunk(std::ofstream& f, const char* type, const std::vector<unsigned char>& body) {
  write32(f, static_cast<std::uint32_t>(body.size()));
  f.write(type, 4);
  f.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // zlib reads a null buffer, which an empty body may have, as "start anew".
  if (!body.empty()) crc = crc32(crc, body.data(), static_cast<uInt>(body.size()));
  write32(f, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool write_png(const Frame& frame, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  f.write("\x89PNG\r\n\x1a\n", 8);
  std::vector<unsigned char> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(frame.width));
  put32(ihdr, static_cast<std::uint32_t>(frame.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk(f, "IHDR", ihdr);

  std::vector<unsigned char> raw;
  for (int y = 0; y < frame.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < frame.width; ++x) {
      const std::uint32_t p = frame.at(x, y);
      // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7; the casts drop whatever lies
      // above.
      raw.insert(raw.end(), {static_cast<unsigned char>(p >> 16),
                             static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)});
    }
  }
  // The worst case for this input, so compress2 has room; it then sets size to the bytes it used.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> z(size);
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  z.resize(size);
  chunk(f, "IDAT", z);
  chunk(f, "IEND", {});
  return static_cast<bool>(f);
}

}  // namespace e2e
