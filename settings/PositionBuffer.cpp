#include "settings/PositionBuffer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "SharedLib/text/StringFormat.h"
#include "settings/RegistryBlob.h"

bool ParsePositionBuffer(const std::string& blob, size_t maximumPoints, std::vector<C3DCoord>* points,
                         std::string* reason) {
  points->clear();
  if (blob.size() % kPositionBufferBytesPerPoint != 0) {
    AssignFormattedString(reason, "its %u bytes are not a whole number of points", static_cast<unsigned>(blob.size()));
    return false;
  }
  const size_t count = blob.size() / kPositionBufferBytesPerPoint;
  if (count > maximumPoints) {
    AssignFormattedString(reason, "it holds %u points, more than %u", static_cast<unsigned>(count),
                          static_cast<unsigned>(maximumPoints));
    return false;
  }
  points->reserve(count);
  for (size_t i = 0; i < count; ++i) {
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
      uint64_t bits = 0;
      for (int b = 0; b < 8; ++b)
        bits |= static_cast<uint64_t>(static_cast<uint8_t>(blob[i * kPositionBufferBytesPerPoint + k * 8 + b]))
                << (8 * b);
      std::memcpy(&xyz[k], &bits, sizeof bits);
      // A stored position is a measured one: neither a no-value marker nor a non-finite value.
      if (!std::isfinite(xyz[k]) || xyz[k] == kNoValue) {
        AssignFormattedString(reason, "point %u has a value that is not a position", static_cast<unsigned>(i));
        points->clear();
        return false;
      }
    }
    points->push_back({xyz[0], xyz[1], xyz[2]});
  }
  return true;
}

std::string EncodePositionList(const std::vector<C3DCoord>& points) {
  std::vector<BYTE> bytes;
  bytes.reserve(points.size() * kPositionBufferBytesPerPoint);
  for (const C3DCoord& p : points) {
    for (double value : {p.x, p.y, p.z}) {
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<BYTE>(bits >> (8 * b)));
    }
  }
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  return blob.ToText();
}

bool DecodePositionBuffer(const std::string& text, size_t maximumPoints, std::vector<C3DCoord>* points,
                          std::string* reason) {
  points->clear();
  if (text.empty()) return true;
  const CRegistryBlob blob = CRegistryBlob::FromText(text);
  // "hex:" and then two hexadecimal digits a byte.
  const bool digits = text.find_first_not_of("0123456789ABCDEFabcdef", 4) == std::string::npos;
  if (text.compare(0, 4, "hex:") != 0 || !digits || static_cast<size_t>(blob.GetSize()) * 2 + 4 != text.size()) {
    *reason = "it is not a hex: blob";
    return false;
  }
  const std::string bytes(reinterpret_cast<const char*>(blob.GetData()), static_cast<size_t>(blob.GetSize()));
  return ParsePositionBuffer(bytes, maximumPoints, points, reason);
}
