#include "Kavren/setup/VirtualElevationControlDialog.h"

#include <cmath>
#include <cstdio>

#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/messages/VirtualElevationController.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "SharedLib/ui/entries/SetControlText.h"

namespace setup::VirtualElevationControlDialog {

namespace {

constexpr double kAbsent = CVirtualElevationController::kAbsent;
// The mast point the control-system interface passes to the controller.
constexpr size_t kMastPoint = 7;
constexpr UINT kUnknownText = 4128, kRangeText = 4190;
constexpr int kFields[] = {CVirtualElevationControlDialog::kFilter1,
                           CVirtualElevationControlDialog::kFilter2,
                           CVirtualElevationControlDialog::kUnderMastMean,
                           CVirtualElevationControlDialog::kTrailingEdgeMean,
                           CVirtualElevationControlDialog::kTrailingEdgeVariance,
                           CVirtualElevationControlDialog::kUnderMastVariance,
                           CVirtualElevationControlDialog::kDistanceToNext,
                           CVirtualElevationControlDialog::kOffset};

std::string Fixed(double value, int decimals) {
  if (value == kAbsent || !std::isfinite(value)) return Text(kUnknownText);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

CVirtualElevationControlDialog::CVirtualElevationControlDialog() : UI::CStandaloneDialog(kDialogId) {
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  m_bPaver = keys.MachineType.GetValue() == kavren::ePaver;
  if (!m_bPaver) {
    AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
    return;
  }
  store::CAppSettings& store = PavingStore();
  using CDistance = UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>>;
  using CVariance = UI::CVarianceEditEntry<store::CAppSettings, store::CKeyID<double>>;
  // Edit, its unit static, the key; signed values and required, so an empty edit is refused.
  auto distance = [&](int edit, int units, const store::CKeyID<double>& key) {
    AddEntry(std::make_unique<CDistance>(edit, units, store, key, false, true, kRangeText, nullptr));
  };
  distance(4121, 4131, keys.VECOffsetLimitUpper);
  distance(4123, 4133, keys.VECOffsetLimitLower);
  distance(4122, 4132, keys.VECFilterCutoffFrequency);
  distance(4124, 4134, keys.VECThresholdToAdjustDeadband);
  distance(4127, 4137, keys.VECThresholdToAdjustMinDistanceTravelled);
  AddEntry(std::make_unique<CVariance>(4125, 4135, store, keys.VECThresholdToAdjustMaxVarianceUnderMast, false, true,
                                       kRangeText, nullptr));
  AddEntry(std::make_unique<CVariance>(4126, 4136, store, keys.VECThresholdToAdjustMaxVarianceTrailingEdge, false, true,
                                       kRangeText, nullptr));
  AddBlankSoftkeys(4);
  AddSoftkey(UI::MakeFunctorSoftkey(
      "Reset\nOffset", [] { PublishSimpleUIEvent(static_cast<int>(kResetOffsetEvent), 0); }, 0));
  AddSoftkey(UI::MakeFunctorSoftkey(
      "Reset\nFilter", [] { PublishSimpleUIEvent(static_cast<int>(kResetFilterEvent), 0); }, 0));
}

void CVirtualElevationControlDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  if (!m_bPaver) return;
  Refresh(nullptr, nullptr);
  m_pTimer = StartWindowTimer(m_hWnd, kRefreshMs, true);
}

void CVirtualElevationControlDialog::OnBeforeDestroy() {
  m_pTimer.reset();
  UI::CStandaloneDialog::OnBeforeDestroy();
}

LRESULT CVirtualElevationControlDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    const std::shared_ptr<const CVirtualElevationController> vec =
        KeepLatestMessage::GetLatest<CVirtualElevationController>(kMaximumAgeMs).Get();
    const std::shared_ptr<const C3DSolution> solution = KeepLatestMessage::GetLatest<C3DSolution>(kMaximumAgeMs).Get();
    Refresh(vec.get(), solution.get());
    return 0;
  }
  return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
}

void CVirtualElevationControlDialog::Refresh(const CVirtualElevationController* vec, const C3DSolution* solution) {
  if (!m_hWnd) return;
  auto set = [this](int id, const std::string& text) { ::SetDlgItemText(m_hWnd, id, text.c_str()); };
  if (!vec) {
    for (int id : kFields) set(id, "");
    return;
  }
  set(kFilter1, Fixed(vec->GetFilter1(), 3));
  set(kFilter2, Fixed(vec->GetFilter2(), 3));
  set(kUnderMastMean, Fixed(vec->GetUnderMastWindow().Mean(), 3));
  set(kUnderMastVariance, Fixed(vec->GetUnderMastWindow().Variance(), 6));
  set(kTrailingEdgeMean, Fixed(vec->GetTrailingEdgeWindow().Mean(), 3));
  set(kTrailingEdgeVariance, Fixed(vec->GetTrailingEdgeWindow().Variance(), 6));
  // Against the setting as entered: the controller itself acts on whole metres.
  double remaining = kAbsent;
  if (solution && vec->GetLastAdjustmentX() != kAbsent && vec->GetLastAdjustmentY() != kAbsent) {
    const C3DCoord& mast = solution->m_points[kMastPoint];
    if (mast.x != kNoValue && mast.y != kNoValue) {
      const double d = kavren::GetPavingKeys().VECThresholdToAdjustMinDistanceTravelled.GetValue() -
                       std::hypot(mast.x - vec->GetLastAdjustmentX(), mast.y - vec->GetLastAdjustmentY());
      if (d >= 0) remaining = d;
    }
  }
  set(kDistanceToNext, Fixed(remaining, 3));
  set(kOffset, Fixed(kavren::GetPavingKeys().VECOffset.GetValue(), 3));
}

void ShowVirtualElevationControlDialog() {
  CVirtualElevationControlDialog dialog;
  dialog.DoModal();
}

}  // namespace setup::VirtualElevationControlDialog
