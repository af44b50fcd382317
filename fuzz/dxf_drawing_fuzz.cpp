// The drawing reader over any bytes a card or the office may deliver: each input is read as a
// file in 3D and in 2D mode into primitives that are checked for finite-or-not sums only, with a
// layer map behind the layer operations. Every primitive succeeds except, in the second pass, the
// fifth, so the failure paths of the polyline walks and block expansions run too. The design
// memory budget ends where it began.

#include <cstdlib>
#include <fstream>
#include <string>

#include "NavigationEngineLib/dxf/DxfDrawingReader.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace Plimvar;

// Must name the same file as InputHostPath(): the input is written through that path and read back
// through this one.
const char kInput[] = "\\scratch\\dxfdraw\\input.dxf";

const std::string& InputHostPath() {
  // Static, so the scratch folder is asked for once, on the first input, and later inputs reuse
  // the path.
  static const std::string path = fuzz::ScratchFolder("dxfdraw") + "/input.dxf";
  return path;
}

class CSummingReader : public CBaseDXFReader {
 public:
  CSummingReader(const char* path, int32_t twoDimensional, int failAt)
      : CBaseDXFReader(path, 4096, nullptr, twoDimensional, 0, 1.0, 0.0, 0.0, 1), m_nFailAt(failAt) {
    SetExpansionBudget(100000);  // nested inserts end the read quickly
  }
  double m_dSum = 0;

 protected:
  // Every draw callback ends here, so each primitive is counted once and its colour checked once;
  // a colour outside 0 to 16 stops the run.
  uint32_t Count(const CDxfPoint& p, int32_t colour) {
    if (colour < 0 || colour > 16) std::abort();
    m_dSum += p.x + p.y + p.z;
    // The count rises before the comparison, so the first primitive is number 1. With m_nFailAt 5
    // the fifth returns 1 and the sixth succeeds again; with -1 no count matches.
    return ++m_nPrimitives == m_nFailAt ? 1u : 0u;
  }
  uint32_t DrawPolyline(uint32_t count, const CDxfPoint* points, int32_t colour) override {
    if (count < 2) std::abort();
    // Starts at 1 because Count() adds points[0]. Every point up to count is read, so an array
    // shorter than its count shows up as a bad read under a sanitizer.
    for (uint32_t i = 1; i < count; ++i) m_dSum += points[i].x;
    return Count(points[0], colour);
  }
  uint32_t DrawLine(const CDxfPoint& from, const CDxfPoint& to, int32_t colour) override {
    m_dSum += to.x;
    return Count(from, colour);
  }
  uint32_t DrawPoint(const CDxfPoint& point, int32_t colour) override { return Count(point, colour); }
  uint32_t DrawCircle(const CDxfPoint& onCircle, const CDxfPoint& centre, int32_t colour) override {
    m_dSum += onCircle.y;
    return Count(centre, colour);
  }
  uint32_t DrawArc(const CDxfPoint& start, const CDxfPoint& end, const CDxfPoint& centre, bool smallSweep,
                   int32_t colour) override {
    m_dSum += start.x + end.y + (smallSweep ? 1 : 0);
    return Count(centre, colour);
  }
  uint32_t DrawText(const LOGFONT& font, const CDxfPoint& first, const CDxfPoint& second, const std::string& text,
                    bool bold, bool italic, bool underline, bool overline, double rotation, const std::string& faceName,
                    int32_t justification, int32_t colour) override {
    // A zero in the last element proves that the face name ends inside its array.
    if (justification < 0 || justification > 15 || font.lfFaceName[LF_FACESIZE - 1] != '\0') std::abort();
    m_dSum += second.x + second.y + rotation + static_cast<double>(text.size() + faceName.size());
    m_dSum += (bold ? 1 : 0) + (italic ? 2 : 0) + (underline ? 4 : 0) + (overline ? 8 : 0);
    return Count(first, colour);
  }
  // Visibility and colour are answered for the layer selected last, so they depend on this call
  // coming first.
  void SelectLayer(const CDxfBaseEntity& record) override { m_layers.Select(record.m_strLayer); }
  bool IsLayerVisible() override { return m_layers.IsSelectedVisible(); }
  int32_t GetLayerColour() override { return m_layers.GetSelectedColour(); }
  void AddLayer(const CDxf_LAYER& layer) override { m_layers.Add(layer); }

 private:
  CDxfLayerMap m_layers;
  int m_nFailAt;
  // Runs for the life of one reader and is not reset, so the failing primitive is counted afresh
  // for each mode.
  int m_nPrimitives = 0;
};

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dxf/";
  for (const char* name : {"polylines-lf.dxf", "polylines-bin.dxf", "drawing-lf.dxf", "drawing-bin.dxf", "r12-bin.dxf",
                           "inserts-lf.dxf", "inserts-bin.dxf", "version-R2013-bin.dxf", "version-R2018-lf.dxf"}) {
    seeds.AddFile(name, folder + name);
  }
  // The TEXT names style "s" where the table defines "S", and the MTEXT splits its text over group
  // 1 and then group 3.
  seeds.Add("text",
            std::string("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nS\n40\n0.5\n51\n30\n"
                        "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n7\ns\n1\n%%UA {\\fX|b1;B}\\P%%d\n"
                        "0\nMTEXT\n1\n\\fArial|b1|i0;Hello\n3\n\\PWorld\n41\n4\n0\nENDSEC\n0\nEOF\n"));
  // Block L inserts itself, mirrored and turned by 30 degrees, so only the expansion budget bounds
  // its nesting.
  seeds.Add("self-insert",
            std::string("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nL\n0\nLINE\n11\n1\n0\nINSERT\n2\nL\n"
                        "41\n-1\n50\n30\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nL\n"
                        "0\nENDSEC\n0\nEOF\n"));
  // A VERTEX comes before any POLYLINE, and the first POLYLINE is followed by another without a
  // SEQEND.
  seeds.Add("vertex-first", std::string("0\nSECTION\n2\nENTITIES\n0\nVERTEX\n10\n1\n20\n2\n0\nPOLYLINE\n0\n"
                                        "POLYLINE\n70\n1\n0\nVERTEX\n42\n-3\n0\nVERTEX\n10\n1\n0\nSEQEND\n0\nENDSEC\n"
                                        "0\nEOF\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The temporary stream closes at the end of this statement, so the whole input is on disk before
  // a reader opens it.
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t flat = 0; flat <= 1; ++flat) {
      // A new reader for each of the four combinations, so no layers or counts carry over.
      CSummingReader reader(kInput, flat, pass == 0 ? -1 : 5);
      if (reader.ReadHeader() == 0) reader.ReadSections();
    }
  }
  // The readers have been destroyed by now, so anything still counted was not given back.
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
