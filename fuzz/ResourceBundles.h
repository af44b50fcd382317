#pragma once
// What the resource bundle and language package targets share: bundles made by the resource
// compiler from a source text (bitmaps from the test resources), and the header fix-up that lets
// a mutated payload past the bundle's checksum.

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/resources/BundleFormat.h"
#include "tools/rc/Compiler.h"

namespace fuzz {

// The bundle tools/rc makes of the source; a source it refuses is an error in the target.
inline std::vector<uint8_t> CompileResources(const std::string& source) {
  rc::CCompiler compiler;
  compiler.ParseText(source, "seed.qrc", QUENRIX_TESTDATA_DIR "/rc/builtin");
  if (!compiler.GetErrors().empty()) {
    std::fprintf(stderr, "fuzz: seed source refused: %s\n", compiler.GetErrors().front().c_str());
    std::exit(2);
  }
  return compiler.WriteBundle();
}

// Writes the payload size and CRC-32 of the bytes behind the header into the header.
inline void SealBundle(uint8_t* bundle, size_t size) {
  if (size < host::bundle::kHeaderSize) return;
  const uint32_t payloadSize = static_cast<uint32_t>(size - host::bundle::kHeaderSize);
  const uint32_t crc =
      static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bundle + host::bundle::kHeaderSize, payloadSize));
  for (int i = 0; i < 4; ++i) {
    bundle[8 + i] = static_cast<uint8_t>(payloadSize >> (8 * i));
    bundle[12 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
}

}  // namespace fuzz
