#pragma once
// Tests and benchmarks only: the program's DXF reader with every 3D face made its own closed
// polyline entity instead of a member of a face group, the oracle that face groups draw and are
// selected as, and the yardstick of their memory.

#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"

namespace Plimvar {

class CPolylineFacesReader : public CKelvorDrawingDXFReader {
 public:
  using CKelvorDrawingDXFReader::CKelvorDrawingDXFReader;

 protected:
  uint32_t DrawFace(const CDxfPoint* corners, int count, int32_t colour) override {
    return CBaseDXFReader::DrawFace(corners, count, colour);
  }
};

}  // namespace Plimvar
