#pragma once
// A design's boundary linework as the paging manager publishes it: one stream of the design's
// container, owned and deleted with the payload. The consumer that receives it reads the stream
// on its own thread; nobody else touches it once it is published.

#include <memory>

#include "NavigationEngineLib/storage/SimpleStream.h"

class CLineworkStream {
 public:
  explicit CLineworkStream(std::unique_ptr<CSimpleStream> stream) : m_pStream(std::move(stream)) {}

  CSimpleStream* GetStream() const { return m_pStream.get(); }

 private:
  std::unique_ptr<CSimpleStream> m_pStream;
};
