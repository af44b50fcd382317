#pragma once
// "Valve Calibration", a developer tool of the set-up menu: the valve calibration files of the
// program's root folder ("valvecal.txt", then every ".vcal" file by its title). F1 asks the
// valve-calibration store to save the machine's calibration to a new file, F2 to load the
// selected file into the machine, F6 deletes the selected file. The store answers with simple UI
// event 94, whose result shows in the status line. Names come only from the folder listing, and a
// name with a folder part or ".." is never listed, so no path leaves the root folder. UI thread
// only.

#include <memory>
#include <string>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "host/mfc/Ctrls.h"

class CRemovableStorageDeviceEvent;

namespace valves {

// The status line for the store's result (simple UI event 94); null for a value it ignores.
const char* GetValveFileResultText(unsigned result);
// A name of the folder listing the dialog offers: "valvecal.txt" (any case) or a name ending
// ".vcal" with a title before it, and no folder part or "..".
bool IsValveCalibrationFileName(const std::string& name);

using CDevValveCalMessages = MaxRate<CRemovableStorageDeviceEvent, MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned>>>;

class CDevValveCalDialog
    : public UI::CSubscribingDialog<CDevValveCalMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1108;
  static constexpr int kList = 989;
  static constexpr int kStatusText = 896;
  static constexpr int kSaveKey = 0;
  static constexpr int kLoadKey = 1;
  static constexpr int kDeleteKey = 5;
  static constexpr int kSaveEvent = 93;
  static constexpr int kResultEvent = 94;
  static constexpr const char* kTextFile = "valvecal.txt";

  explicit CDevValveCalDialog(CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned>> event) override;

  // The list read again from the root folder, the keys captioned for it.
  void Refresh();
  // Root folder + "\" + the selected entry (+ ".vcal" unless it is "valvecal.txt"); empty with
  // nothing selected.
  std::string GetSelectedPath() const;
  CListBox& GetList() { return m_list; }

 private:
  void SetStatus(const std::string& text);

  CListBox m_list;
};

}  // namespace valves
