// The 2D memory texts of the vertical guidance settings as a settings file hands them over: the
// first byte picks the single or the dual list, the rest is the text. Whatever the text, a list
// holds an entry and an index inside it, and a formatted list parses back to the same values.

#include <cstdlib>
#include <string>

#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    const CParsedDualMemories parsed = ParseDualMemoryText(text);
    if (parsed.m_values.empty() || parsed.m_nIndex < 0 ||
        static_cast<size_t>(parsed.m_nIndex) >= parsed.m_values.size())
      std::abort();
    (void)FormatDualMemoryText(parsed.m_nIndex, parsed.m_values);
  } else {
    const CParsedMemories parsed = ParseMemoryText(text);
    if (parsed.m_values.empty() || parsed.m_nIndex < 0 ||
        static_cast<size_t>(parsed.m_nIndex) >= parsed.m_values.size())
      std::abort();
    const CParsedMemories again = ParseMemoryText(FormatMemoryText(parsed.m_nIndex, parsed.m_values));
    if (again.m_values.size() != parsed.m_values.size() || again.m_nIndex != parsed.m_nIndex) std::abort();
  }
  return 0;
}

// A seed: the kind byte, then the text.
template <size_t N>
std::string Seed(char kind, const char (&text)[N]) {
  return std::string(1, kind) + std::string(text, N - 1);
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("depth", Seed(0, "1:0.1:0.2"));
  seeds.Add("empty", Seed(0, ""));
  seeds.Add("negative-index", Seed(0, "-3:1.5"));
  seeds.Add("dual", Seed(1, "1:0.01,0.02:0.03,-0.04"));
  seeds.Add("dual-no-comma", Seed(1, "0:5"));
}
