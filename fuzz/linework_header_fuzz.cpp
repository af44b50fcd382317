// The header stream of a linework container: the container header and, from version 1.2, the
// named-alignment list, as the linework paging and the avoidance-zone reader read them. A read
// must fail or succeed without reading past the input, and a name list read must hold only names
// it could read.

#include <cstdint>

#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::vector<lwk::CAlignmentName> names = {{1, 0x03, "Main", 0xFFFF, 1.5, 2.5}, {2, 0, "Side", 0xFFFF, 0, 0}};
  for (uint8_t minor = 0; minor <= 6; ++minor)
    seeds.Add("version-1." + std::to_string(minor), lwk::ContainerHeader(minor, -10, 20, 40, 0x01, names, 0.5));
  seeds.Add("long-name", lwk::ContainerHeader(2, 0, 0, 10, 0, {{3, 0, std::string(300, 'x'), 0xFFFF, 0, 0}}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CByteStream stream(data, size);
  CLineworkContainerHeader header;
  if (ReadLineworkHeader(stream, &header) && header.HasNameList()) {
    CNamedAlignmentNameList list;
    if (ReadNamedAlignmentList(stream, &list)) {
      for (const auto& entry : list.m_vecEntries)
        if (entry.m_strName.size() > 255 * 3) __builtin_trap();  // at most 255 UTF-16 characters
    }
  }
  if (stream.GetBytesRead() > size) __builtin_trap();
  return 0;
}
