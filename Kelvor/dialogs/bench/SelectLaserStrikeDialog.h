#pragma once
// "Select Laser Strike": when a laser receiver saw several strikes during a bench (a rotating
// laser and its reflection, say), the operator picks the one to bench to from a list, highest
// first, with a mark for each on a picture of the receiver. The row nearest the position the
// bench prefers is chosen at first. The bench reads the chosen strike after OK; Esc asks before
// it leaves without one. UI thread only.

#include <string>
#include <vector>

#include "Kelvor/runscreen/LaserStrikeControl.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/Ctrls.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace sensors {

// One strike of a bench response: its position on the receiver and whether it held steady.
struct CLaserStrikeRecord {
  double m_dPosition = 0.0;  // metres
  bool m_bGood = false;
};

class CSelectLaserStrikeDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1119;
  static constexpr int kListControl = 967;
  static constexpr int kStrikeControl = 968;
  static constexpr double kNoPosition = 1e308;

  // preferredPosition: metres, kNoPosition when there is none (the first row is chosen).
  CSelectLaserStrikeDialog(std::vector<CLaserStrikeRecord> strikes, double preferredPosition, CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

  const CLaserStrikeRecord& GetChosenStrike() const { return m_chosen; }
  // The strikes in list order (highest first) and their rows' texts.
  const std::vector<CLaserStrikeRecord>& GetStrikes() const { return m_strikes; }
  const std::vector<std::string>& GetTexts() const { return m_texts; }
  CListBox& GetList() { return m_list; }
  CQJ655LaserStrikeControl& GetStrikeControl() { return m_strikeControl; }

 private:
  void OnSelectionChanged();

  CListBox m_list;
  CQJ655LaserStrikeControl m_strikeControl;
  CLaserStrikeRecord m_chosen;
  std::vector<CLaserStrikeRecord> m_strikes;
  double m_dPreferredPosition;
  std::vector<std::string> m_texts;
  CDialogDistanceValueScalerFormatter m_formatter;
};

}  // namespace sensors
