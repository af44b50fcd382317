// 2D excavator profile files as the profile dialogs and the profile engine read them from the
// card: the input is the whole ".profile" file. A file that loads must save, and the saved file
// must load again with the same pieces (to the three decimals written) and the same name or the
// file's own. The file is read under a name that differs from every name in the seeds, so the
// name fix and its rewrite run too. What loads is then placed in the 2D profile engine, plain and
// mirrored, and asked for elevations and distances, none of which may be NaN.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "NavigationEngineLib/engines/Profile2DNavigationEngine.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr const char* kPath = "\\scratch\\profile\\Input.profile";

std::string Saved(const C2DHexProfile& profile) {
  const std::string folder = fuzz::ScratchFolder("profile");
  if (!C2DHexProfile::SaveProfile(kPath, profile)) std::abort();
  const std::vector<uint8_t> bytes = fuzz::ReadWholeFile(folder + "/Input.profile");
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  C2DHexProfile trench("Trench");
  for (const CProfileVector& piece : {CProfileVector{1, 0}, {0.5, -1.5}, {2, 0}, {0.5, 1.5}, {1, 0}})
    trench.InsertAtCursor(piece);
  seeds.Add("trench", Saved(trench));
  C2DHexProfile left("Left bench");
  for (const CProfileVector& piece : {CProfileVector{-1.234, -0.5}, {-2, 0}}) left.InsertAtCursor(piece);
  left.AppendMirror(false);
  seeds.Add("left-mirrored", Saved(left));
  seeds.Add("empty", Saved(C2DHexProfile("Empty")));
  seeds.Add("old-version",
            "<?xml version=\"1.0\"?><profile name=\"..\\x\" version=\"0.9\"><coords>"
            "<coord x=\"0.000\" y=\"0.000\"/><coord y=\"-1\"/></coords></profile>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::ScratchFolder("profile");
  const std::string host = folder + "/Input.profile";
  std::ofstream(host, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

  C2DHexProfile profile;
  if (!C2DHexProfile::LoadProfile(kPath, profile)) return 0;
  for (const CProfileVector& piece : profile.GetPieces())
    if (!std::isfinite(piece.x) || !std::isfinite(piece.y) || (piece.x == 0 && piece.y == 0)) std::abort();
  if (!C2DHexProfile::SaveProfile(kPath, profile)) std::abort();
  C2DHexProfile again;
  // Saved as version "1.0", a name other than the file's is fixed on this load.
  if (!C2DHexProfile::LoadProfile(kPath, again) ||
      (again.GetName() != profile.GetName() && again.GetName() != "Input") ||
      again.GetPieceCount() != profile.GetPieceCount())
    std::abort();
  for (size_t i = 0; i < profile.GetPieceCount(); ++i) {
    const CProfileVector& a = profile.GetPieces()[i];
    const CProfileVector& b = again.GetPieces()[i];
    // Written with three decimals, read back with 1e-10 added.
    const double tolerance = 0.0005 + 1e-9 + 1e-12 * std::max(std::fabs(a.x), std::fabs(a.y));
    if (std::fabs(a.x - b.x) > std::max(tolerance, 1e-15 * std::fabs(a.x)) ||
        std::fabs(a.y - b.y) > std::max(tolerance, 1e-15 * std::fabs(a.y)))
      std::abort();
  }
  CProfile2DNavigationEngine engine;
  engine.SetProfile(std::make_shared<const C2DHexProfile>(profile));
  engine.ContinueLoading();
  const int last = static_cast<int>(profile.GetPieceCount());
  for (bool mirrored : {false, true}) {
    engine.SetMirrored(mirrored);
    engine.SetAnchorVertexIndex(mirrored ? last : last / 2);
    engine.SetAnchorPosition(1, -1);
    const auto handle = engine.CreateLocationHandle();
    for (double h : {-50.0, -1.0, 0.0, 1.0, 1.005, 2.5, 50.0})
      for (double z : {-3.0, -1.0, 0.0, 2.0}) {
        if (std::isnan(engine.GetDesignElevation({0, h, z}, handle.get())) ||
            std::isnan(engine.GetDistanceToProfile({0, h, z})))
          std::abort();
      }
  }
  return 0;
}
