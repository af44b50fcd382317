// The reference surface offset file (.OFS) reader over any text a design folder may hold: the
// list it gives always holds the design surface first, at most 51 entries, every offset within
// +-300 m.

#include <cstdlib>
#include <fstream>
#include <string>

#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "fuzz/FuzzSupport.h"

namespace {

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("ofs") + "/input.OFS";
  return path;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("three-entries",
            "QUENRIX REFSURFACE FILE\r\nV1.00\r\n3\r\nSubgrade\r\n-0.35\r\nTop soil\r\n 0.1\r\nCap\r\n300\r\n");
  seeds.Add("lf-one-entry", "quenrix refsurface file\nv1.00\n1\nA\n1e-3\n");
  seeds.Add("duplicate", "QUENRIX REFSURFACE FILE\rV1.00\r2\rA\r1\rA\r2\r");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  const CReferenceSurfaceList list = CReferenceSurfaceList::ReadOffsetFile("\\scratch", "ofs");
  if (list.GetEntryCount() < 1 || list.GetEntryCount() > CReferenceSurfaceList::kMaxOffsetFileEntries + 1) std::abort();
  if (list.GetEntry(0).m_nType != eDesignReferenceSurface) std::abort();
  for (int i = 1; i < list.GetEntryCount(); ++i) {
    const double offset = list.GetEntry(i).m_dOffset;
    if (!(offset >= -300 && offset <= 300)) std::abort();
  }
  return 0;
}
