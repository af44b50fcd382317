#pragma once
// The direction of a level or sloping plane's mainfall, set by one of two methods: by two points
// (CLSPSetDirectionDialog, this screen) or by a direction (the 2D bench rotation dialog, which the
// program provides). Each method's screen has a soft key that switches to the other; switching
// ends the open screen and opens the other in its place, so only one of them is ever open and
// switching back and forth does not pile up modal dialogs. Nothing is stored by either screen on
// OK or Esc. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/entries/FreeStringEditEntry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"

namespace lite {

// What a method's screen ends with when the operator switches to the other method.
constexpr INT_PTR kSwitchDirectionMethod = 8;

class CLSPSetDirectionDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5642;
  static constexpr int kPointOneLabel = 5530, kPointTwoLabel = 5531, kPicture = 5529, kInstructions = 5532;
  static constexpr int kPointOneEdit = 5533, kPointTwoEdit = 5534;

  // The two point keys: nothing records a point yet, an unknown label is logged.
  class CPointHereSoftkeyEntry : public UI::CSoftkeyEntry {
   public:
    explicit CPointHereSoftkeyEntry(std::string caption) : UI::CSoftkeyEntry(std::move(caption), 0, 0) {}
    void Released(CWnd& dialog) override;
  };
  // Soft key 6: the method shown; pressing it switches to the direction method.
  class CSetDirectionMethodSoftkeyEntry : public UI::CSoftkeyEntry {
   public:
    CSetDirectionMethodSoftkeyEntry() : UI::CSoftkeyEntry("Method:\n2 Points", 0, 0) {}
    void Released(CWnd& dialog) override;
  };

  CLSPSetDirectionDialog();
  ~CLSPSetDirectionDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  using CMessageInterface::ProcessMessage;
  // The positions are taken while the screen is open; nothing acts on them yet.
  void ProcessMessage(std::shared_ptr<const CMachinePosition>) override {}

  // 0 while the two-point method is shown, 1 once the switch to the direction method began.
  int GetMethodState() const { return m_nMethodState; }
  UI::CFreeStringEditEntry* GetPointEntry(int point) const { return point == 1 ? m_pPointOne : m_pPointTwo; }
  // Relabels soft key 6 for the direction method and ends the screen so that it opens instead.
  void SwitchMethod();

 private:
  int m_nMethodState = 0;
  UI::CFreeStringEditEntry* m_pPointOne = nullptr;
  UI::CFreeStringEditEntry* m_pPointTwo = nullptr;
  CSetDirectionMethodSoftkeyEntry* m_pMethodKey = nullptr;
  CScopedSubscription<CMachinePosition> m_positions;
};

// Runs the direction method's screen with its caption text id and answers how it ended
// (kSwitchDirectionMethod when the operator switched to two points). The program sets it; without
// one the direction method ends at once with IDCANCEL.
using CDirectionMethodRunner = std::function<INT_PTR(UINT captionText)>;
void SetDirectionMethodRunner(CDirectionMethodRunner runner);

// Shows the two-point screen, and the direction screen whenever the operator switches to it,
// one at a time. Answers the two-point screen's result, or kSwitchDirectionMethod when the
// operator left it for the direction method and ended there.
INT_PTR RunSetDirectionDialog();

}  // namespace lite
