#pragma once
// Test support: a system snapshot archive read back, with zlib's own inflate, into its files by
// name (each a UTF-16 name ended by a zero, a little-endian 32-bit size and the bytes).

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>

inline std::map<std::string, std::string> ReadSystemSnapArchive(const std::string& compressed) {
  std::string plain;
  z_stream stream{};
  EXPECT_EQ(inflateInit(&stream), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    char buffer[4096];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    plain.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  EXPECT_EQ(result, Z_STREAM_END);

  std::map<std::string, std::string> files;
  size_t at = 0;
  while (at + 2 <= plain.size()) {
    std::string name;
    for (; at + 1 < plain.size() && (plain[at] || plain[at + 1]); at += 2) name.push_back(plain[at]);  // ASCII names
    at += 2;
    if (at + 4 > plain.size()) break;
    const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(plain[at + k])); };
    const uint32_t size = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    at += 4;
    files[name] = plain.substr(at, size);
    at += size;
  }
  return files;
}
