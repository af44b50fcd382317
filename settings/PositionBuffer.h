#pragma once
// Stored position buffers: 24 bytes a position (x, y, z as little-endian doubles), no header,
// kept in a text key in the registry's "hex:" blob form, because raw bytes would not survive the
// key's text forms (the registry copy, the settings export). What a buffer means (its order, its
// limit) belongs to its owner; this codec only refuses buffers that hold no positions.

#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"

constexpr size_t kPositionBufferBytesPerPoint = 24;

// The buffer's points, or nothing (with the reason) when its length is not a whole number of
// points, it holds more than `maximumPoints` or a value is not finite (or is the no-value marker).
bool ParsePositionBuffer(const std::string& blob, size_t maximumPoints, std::vector<C3DCoord>* points,
                         std::string* reason);
// The key's text of a buffer, and back (false, with the reason, for a text that is no "hex:"
// blob or a blob that ParsePositionBuffer refuses). An empty text is an empty buffer.
std::string EncodePositionList(const std::vector<C3DCoord>& points);
template <class Range>
std::string EncodePositionBuffer(const Range& points) {
  return EncodePositionList(std::vector<C3DCoord>(points.begin(), points.end()));
}
bool DecodePositionBuffer(const std::string& text, size_t maximumPoints, std::vector<C3DCoord>* points,
                          std::string* reason);
