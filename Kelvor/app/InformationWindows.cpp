#include "Kelvor/app/InformationWindows.h"

#include <array>
#include <memory>

#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/RunScreenComposition.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/InformationDisplayWindow.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

namespace {

// The vertical guidance settings as the application's guidance hooks answer them; until the
// guidance engine registers its hooks, a 3D system guides with a 3D method from both sides.
class CApplicationGuidanceSettings final : public CVerticalGuidanceSettings {
 public:
  CApplicationGuidanceSettings() { Rebind(); }
  int GetVerticalGuidanceMethod() const override { return m_nMethod; }
  int GetLeftSensorType() const override { return m_nLeft; }
  int GetRightSensorType() const override { return m_nRight; }
  bool IsLaserAugmentationSelected() const override { return false; }
  double GetEffectiveTargetCrossSlope() const override { return 1e308; }
  std::shared_ptr<CVerticalGuidanceSettings> Snapshot() const override {
    return std::make_shared<CApplicationGuidanceSettings>(*this);
  }
  void Rebind() override {
    const int method = ::GetVerticalGuidanceMethod(eGuidanceCurrent);
    const bool is3D = Is3DSystem();
    m_nMethod = method != kGuidanceMethodUnknown ? method : is3D ? 0 : 8;
    const bool known = method != kGuidanceMethodUnknown;
    m_nLeft = (known ? HasVerticalGuidanceSensor(eGuidanceLeft) : is3D) ? 2 : 0;
    m_nRight = (known ? HasVerticalGuidanceSensor(eGuidanceRight) : is3D) ? 2 : 0;
  }
  void OnDeviceConnected(int) override {}

 private:
  int m_nMethod = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
};

bool IsItemAvailable(int item) { return IsInformationLineAvailable(item); }

class CKelvorInformationWindows final : public CInformationWindowSet {
 public:
  ~CKelvorInformationWindows() override {
    for (auto& window : m_windows) window.reset();
    m_pLines.reset();
  }
  void CreateDisplayLineSet() override {
    m_pLines = std::make_unique<CDisplayLineSet>([] { return std::make_shared<CApplicationGuidanceSettings>(); });
  }
  void CreateInformationWindow(int window) override {
    if (!IsWindow(window)) return;
    auto created = std::make_unique<CKelvorInformationDisplayWindow>(window, m_pLines.get());
    created->RebuildLines();
    m_windows[static_cast<size_t>(window)] = std::move(created);
  }
  void DeleteInformationWindow(int window) override {
    if (IsWindow(window)) m_windows[static_cast<size_t>(window)].reset();
  }
  void DeleteDisplayLineSet() override { m_pLines.reset(); }
  void ReloadLines(int window) override {
    if (auto* shown = Window(window)) shown->RebuildLines();
  }
  int GetLineCount(int window) const override {
    const auto* shown = Window(window);
    return shown ? static_cast<int>(shown->GetLineCount()) : 0;
  }
  CDisplayWindow* GetInformationWindow(int window) const override { return Window(window); }
  // The views come with their own issue.
  bool HasView(ERunScreenView) const override { return false; }
  void RefreshDisplayLines() override {
    if (m_pLines) m_pLines->RequestGuidanceReload();
  }
  void PassConfigurationChangeToDisplayLines(
      const std::shared_ptr<const CConfigurationChangeMessage>& message) override {
    if (m_pLines) m_pLines->ProcessMessage(message);
  }
  void PassConfigurationChange(int window, unsigned int change) override {
    if (auto* shown = Window(window)) shown->OnInfoEvent(static_cast<int>(change));
  }

 private:
  static bool IsWindow(int window) { return window >= 0 && window < kRunScreenCount; }
  CKelvorInformationDisplayWindow* Window(int window) const {
    return IsWindow(window) ? m_windows[static_cast<size_t>(window)].get() : nullptr;
  }

  std::unique_ptr<CDisplayLineSet> m_pLines;
  std::array<std::unique_ptr<CKelvorInformationDisplayWindow>, kRunScreenCount> m_windows;
};

bool g_bRegistered = false;

}  // namespace

void RegisterInformationWindowFactory() {
  EnsureInfoScreenFonts();
  CKelvorInformationDisplayWindow::SetItemFilter(&IsItemAvailable);
  // One registered before start-up (a test's) stays.
  if (HasInformationWindowFactory()) return;
  g_bRegistered = true;
  SetInformationWindowFactory([] { return std::make_unique<CKelvorInformationWindows>(); });
}

void UnregisterInformationWindowFactory() {
  if (g_bRegistered) SetInformationWindowFactory(nullptr);
  g_bRegistered = false;
  CKelvorInformationDisplayWindow::SetItemFilter(nullptr);
}
