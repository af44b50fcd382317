#pragma once
// The byte sinks behind the pass-file writer: it packs everything into nibbles, collects them in
// a 4096-byte buffer (NibbleBuffer.h) and hands completed bytes to a sink, which may let it patch
// earlier bytes through Seek.

#include <cstdint>

namespace CPassFile {

class CDataSink {
 public:
  virtual ~CDataSink() = default;
  // The number of bytes accepted; fewer than `count` means the sink is full.
  virtual int Write(const void* data, int count) = 0;
  // Sets the write position.
  virtual bool Seek(int position) = 0;
  // The number of bytes the sink holds.
  virtual int GetSize() const = 0;
  // Whether Seek may be used to patch earlier bytes.
  virtual bool CanSeek() const = 0;
};

// A sink over a caller's block of memory (not owned), which never grows: a write that does not
// fit is cut at the block's end. The size is the highest position ever reached.
class CMemoryDataSink : public CDataSink {
 public:
  CMemoryDataSink(void* block, int capacity) : m_pBlock(static_cast<uint8_t*>(block)), m_nCapacity(capacity) {}

  int Write(const void* data, int count) override;
  // False when the position lies outside the block; the size stays as it was.
  bool Seek(int position) override;
  int GetSize() const override { return m_nSize; }
  bool CanSeek() const override { return true; }

 private:
  uint8_t* m_pBlock;
  int m_nCapacity;
  int m_nPosition = 0;
  int m_nSize = 0;
};

}  // namespace CPassFile
