// The 3D-Lite memory list texts as a settings file hands them over. Whatever the text, every
// memory read is finite, a non-empty text gives at least one memory, and a written list reads
// back as the same number of memories that write the same text again.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "NavigationEngineLib/vguidance/LiteMemories.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<C3DCoord> memories = ParseLiteMemoryText(text);
  if (memories.empty() != text.empty()) std::abort();
  for (const C3DCoord& memory : memories)
    if (!std::isfinite(memory.x) || !std::isfinite(memory.y) || !std::isfinite(memory.z)) std::abort();
  if (memories.empty()) return 0;
  const std::string written = FormatLiteMemoryText(3, memories);
  const std::vector<C3DCoord> again = ParseLiteMemoryText(written);
  if (again.size() != memories.size() || FormatLiteMemoryText(3, again) != written) std::abort();
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("two-planes", FormatLiteMemoryText(2, {{0.01, 0.02, -0.02}, {0, 0, 0}}));
  seeds.Add("one-plane", FormatLiteMemoryText(0, {{0.01, 0, 0}}));
  seeds.Add("empty", std::string());
  seeds.Add("damaged", std::string("x:1,,:+2e3,nan,inf:-0.5"));
}
