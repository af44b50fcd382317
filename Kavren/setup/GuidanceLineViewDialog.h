#pragma once
// "Guidance Line View": the operator travels along the selected guidance line without moving the
// machine. The dialog shows the profile view of the line with a small plan-view inset in its
// lower-left corner, or (Tab) the full plan view, and a cursor that the left and right arrows
// move a metre at a time, the Play keys play forward or backward and the marker keys take to the
// line's next or previous high or low point.
//
// On opening the dialog asks the design loader for the line's high and low points (event 118);
// with them it builds the travelling position, gives the soft keys to it and publishes it, so
// that the views draw the cursor. On closing it says so (event 119) and publishes a null position.
// UI thread only; the position is shared with the views and the panner under its own lock.

#include <memory>

#include "Kavren/bus/PavingGuidancePayloads.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/ui/GraphicalScreenControl.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"

class CGuidanceLineViewPosition;

namespace UI {

// A graphical screen drawn into a dialog item: when the dialog opens, the control (border 2)
// takes over the item and is attached to its screen in mode 0.
class CGraphicalScreenControlEntry : public CEntry {
 public:
  CGraphicalScreenControlEntry(int item, int screen) : m_nItem(item), m_nScreen(screen) {}
  void Initialise(CWnd* dialog) override;
  CGraphicalScreenControl& GetControl() { return m_control; }

 private:
  const int m_nItem;
  const int m_nScreen;
  CGraphicalScreenControl m_control{2, 10, 15};
};

}  // namespace UI

namespace GuidanceLineView {

// Play at its speed (metres a second, negative backward); speed 0 is Stop.
class CPlayOrStopSoftkey : public UI::CSoftkeyEntry {
 public:
  CPlayOrStopSoftkey(std::string caption, UINT icon, std::shared_ptr<CGuidanceLineViewPosition> position, double speed)
      : CSoftkeyEntry(std::move(caption), icon, 0), m_pPosition(std::move(position)), m_dSpeed(speed) {}
  void Released(CWnd& dialog) override;
  double GetSpeed() const { return m_dSpeed; }

 private:
  const std::shared_ptr<CGuidanceLineViewPosition> m_pPosition;
  const double m_dSpeed;
};

// To the next (+1) or previous (-1) high or low point of the line.
class CMoveToMarkerSoftkey : public UI::CSoftkeyEntry {
 public:
  CMoveToMarkerSoftkey(std::string caption, UINT icon, std::shared_ptr<CGuidanceLineViewPosition> position,
                       int direction)
      : CSoftkeyEntry(std::move(caption), icon, 0), m_pPosition(std::move(position)), m_nDirection(direction) {}
  void Released(CWnd& dialog) override;

 private:
  const std::shared_ptr<CGuidanceLineViewPosition> m_pPosition;
  const int m_nDirection;
};

using CGuidanceLineViewMessages =
    MaxRate<CGuidanceLineViewPoints, MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>>>;

class CGuidanceLineViewDialog : public UI::CSubscribingDialog<CGuidanceLineViewMessages, UI::CStandaloneDialog> {
 public:
  static constexpr UINT kDialogId = 103;
  static constexpr int kView = 110;
  static constexpr int kProfileScreen = 2;
  static constexpr int kPlanScreen = 0;
  static constexpr int kInsetMode = 1;
  static constexpr int kFullPlanMode = 2;
  static constexpr int kInsetSize = 78;
  static constexpr int kInsetMargin = 2;
  static constexpr double kArrowStepMetres = 1.0;

  CGuidanceLineViewDialog();
  ~CGuidanceLineViewDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  BOOL PreTranslateMessage(MSG* message) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGuidanceLineViewPoints> points) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;

  // Tab: the profile with its inset, or the full plan view.
  void ToggleLayout();
  bool IsPlanLayout() const { return m_bPlanLayout; }
  const std::shared_ptr<CGuidanceLineViewPosition>& GetPosition() const { return m_pPosition; }
  CGraphicalScreenControl& GetView() { return m_pScreen->GetControl(); }
  CGraphicalScreenControl& GetInset() { return m_inset; }

 private:
  void Leave();

  UI::CGraphicalScreenControlEntry* m_pScreen = nullptr;  // owned by the dialog's entries
  CGraphicalScreenControl m_inset{1, 10, 16390};
  std::shared_ptr<CGuidanceLineViewPosition> m_pPosition;
  bool m_bPlanLayout = false;
  bool m_bLeft = false;
};

// Opens the view from the configuration menu; without a loaded design the operator is told that
// one must be loaded first.
void ShowGuidanceLineView();

}  // namespace GuidanceLineView
