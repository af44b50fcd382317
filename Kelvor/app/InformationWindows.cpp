/*
 * Supplies the run screen with its information windows through a registered factory. Each set it
 * makes owns one display line set and an array of window slots, and the windows draw on the line
 * set through a plain pointer. The line set therefore has to be created before the windows and
 * deleted after them. Calls for a slot that is out of range or empty do nothing or return zero or
 * null, apart from the fallback to screen 0.
 */
#include "Kelvor/app/InformationWindows.h"

#include <array>
#include <memory>

#include "Kelvor/app/RunScreenComposition.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/KelvorInformationDisplayWindow.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

namespace {

bool IsItemAvailable(int item) { return IsInformationLineAvailable(item); }

class CKelvorInformationWindows final : public CInformationWindowSet {
 public:
  explicit CKelvorInformationWindows(RunScreenViewLookup views) : m_views(std::move(views)) {}
  ~CKelvorInformationWindows() override {
    // The windows go first because they hold a plain pointer to the line set.
    for (auto& window : m_windows) window.reset();
    m_pLines.reset();
  }
  void CreateDisplayLineSet() override {
    // The lines read the vertical guidance settings through the store's view.
    m_pLines = std::make_unique<CDisplayLineSet>([] { return std::make_shared<CVerticalGuidanceSettings>(); });
  }
  void CreateInformationWindow(int window) override {
    if (!IsWindow(window)) return;
    auto created = std::make_unique<CKelvorInformationDisplayWindow>(window, m_pLines.get());
    // The lines are built before the window is stored. If the slot was already filled, the
    // assignment then deletes the old window.
    created->RebuildLines();
    m_windows[static_cast<size_t>(window)] = std::move(created);
  }
  void DeleteInformationWindow(int window) override {
    if (IsWindow(window)) m_windows[static_cast<size_t>(window)].reset();
  }
  // Windows still in their slots would keep a dangling pointer, so they are deleted before this is
  // called.
  void DeleteDisplayLineSet() override { m_pLines.reset(); }
  void ReloadLines(int window) override {
    if (auto* shown = Window(window)) shown->RebuildLines();
  }
  int GetLineCount(int window) const override {
    const auto* shown = Window(window);
    return shown ? static_cast<int>(shown->GetLineCount()) : 0;
  }
  // Screens 1 to 6 have their own window; any other number names screen 0's, so that a caller
  // with a screen number outside the set still gets a window to show.
  CDisplayWindow* GetInformationWindow(int window) const override { return Window(IsWindow(window) ? window : 0); }
  // The views are modules of the application's normal module list.
  bool HasView(ERunScreenView view) const override { return GetView(view) != nullptr; }
  // The lookup is tested first because calling an empty std::function throws.
  CDisplayWindow* GetView(ERunScreenView view) const override { return m_views ? m_views(view) : nullptr; }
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
    // The range check comes before the cast, which would turn -1 into a huge index.
    return IsWindow(window) ? m_windows[static_cast<size_t>(window)].get() : nullptr;
  }

  RunScreenViewLookup m_views;
  std::unique_ptr<CDisplayLineSet> m_pLines;
  std::array<std::unique_ptr<CKelvorInformationDisplayWindow>, kRunScreenCount> m_windows;
};

// True only while the registered factory is this file's own, so that removal leaves one set by
// someone else in place.
bool g_bRegistered = false;

}  // namespace

void RegisterInformationWindowFactory(RunScreenViewLookup views) {
  EnsureInfoScreenFonts();
  // Set even when another factory is kept, and cleared on removal in either case.
  CKelvorInformationDisplayWindow::SetItemFilter(&IsItemAvailable);
  // One registered before start-up (a test's) stays.
  if (HasInformationWindowFactory()) return;
  g_bRegistered = true;
  SetInformationWindowFactory(
      [views = std::move(views)] { return std::make_unique<CKelvorInformationWindows>(views); });
}

void UnregisterInformationWindowFactory() {
  if (g_bRegistered) SetInformationWindowFactory(nullptr);
  g_bRegistered = false;
  CKelvorInformationDisplayWindow::SetItemFilter(nullptr);
}
