#pragma once
// The pass-file writer's nibble output: nibbles are packed high half first into a 4096-byte
// buffer, and each time the buffer fills it goes to the bound sink in one write. A sink that
// takes fewer bytes than offered fails the flush, and the failure sticks: every later put and
// flush fails too and nothing more is written, until a sink is bound again.

#include <cstdint>
#include <string>

#include "NavigationEngineLib/passfile/DataSink.h"

namespace CPassFile {

// A tag value of the writer: its value type (0..16) and, by the type, an integer, a 32- or
// 64-bit float, a narrow or wide text (written with its terminator) or three 64-bit floats.
struct CTypedValue {
  int m_nType = 14;
  int32_t m_nInteger = 0;
  float m_fFloat = 0;
  double m_dDouble = 0;
  std::string m_strNarrow;
  std::u16string m_strWide;
  double m_adTriple[3] = {0, 0, 0};
};

class CNibbleBuffer {
 public:
  static constexpr int kSize = 4096;

  // The next nibble starts a byte; nothing completed or written yet.
  void Bind(CDataSink* sink);
  // Flushes and unbinds; the flush's result, true when nothing is bound.
  bool Detach();

  bool PutNibble(unsigned nibble);
  // The low `count` nibbles of the value, most significant first.
  bool PutNibbles(uint64_t value, int count);
  // Writes the complete bytes to the sink in one write. A pending high nibble is not written;
  // it stays pending (the writer pads to a byte boundary where it needs one).
  bool Flush();
  bool PutTypedValue(const CTypedValue& value);
  // An unsigned count of 0..4679 in a prefix code of 1 to 4 nibbles; larger counts are refused
  // and nothing is written.
  bool PutCount(unsigned count);

  // Bytes completed since the sink was bound: the current byte offset in the sink's data.
  uint32_t GetWritten() const { return m_nWritten; }
  bool HasFailed() const { return m_bFailed; }
  // A high nibble waits for its low half.
  bool HasPendingNibble() const { return !m_bPhase; }

 private:
  bool PutBytes(const void* data, size_t size);

  uint8_t m_abBytes[kSize] = {};
  uint16_t m_nCompleted = 0;
  CDataSink* m_pSink = nullptr;
  bool m_bPhase = true;  // the next nibble starts a byte (the high half)
  uint32_t m_nWritten = 0;
  bool m_bFailed = false;
};

}  // namespace CPassFile
