#pragma once
// The excavator's machine dimensions list: the body vector measure-up of the mast's sensor (the
// total station or GNSS wizard), the arm and body dimensions and the bucket linkage dimensions.
// Each item carries the string id of its screen; OK runs the selected screen and the list stays
// open until Esc. UI thread only.

#include <functional>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

namespace excavator {

enum EDimensionsItem : UINT {
  eBodyVector = 2209,
  eArmBody = 23,
  eBucketLinkage = 24,
  eTransfer = 4259,
};

// The body-vector item's text for a system type description: without its "Mode: " parts and
// with its lines joined by " - ", followed by " - Body Vector Measurements"; just "Body Vector
// Measurements" when the description names no mode.
std::string MakeBodyVectorItemText(const std::string& description);

// Which measure-up the body vector item opens: 1 the one-receiver GNSS wizard, 2 the total
// station wizard, 3 the two-receiver GNSS wizard.
int ChooseBodyVectorMeasureUp();

class CMachineDimensionsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 85;
  static constexpr int kListControl = 596;

  explicit CMachineDimensionsDialog(CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;

  // Runs a screen of the list; tests put their own in place. Returns the screen's result.
  using Runner = std::function<INT_PTR(UINT item, CWnd* parent)>;
  void SetRunner(Runner runner) { m_runner = std::move(runner); }
  CListBox& GetList() { return m_list; }

 private:
  CListBox m_list;
  Runner m_runner;
};

// The program's screens of the list.
INT_PTR RunMachineDimensionsScreen(UINT item, CWnd* parent);
// Opens the list, runs it modally and destroys it.
INT_PTR RunMachineDimensionsDialog(CWnd* parent);

}  // namespace excavator
