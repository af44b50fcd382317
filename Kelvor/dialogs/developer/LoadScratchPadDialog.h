#pragma once
// "Scratchpad Management", a developer tool of the set-up menu: the scratchpad files of the
// program's root folder ("Scratch" + anything + ".txt"), listed by title. F1 asks the robotic
// total station's handler to save the instrument's scratchpad to a new file ("Scratch_" and the
// UTC time stamp), F2 to load the selected file into the instrument once the operator has
// confirmed that the instrument points at the backsight (Esc loads nothing), F3 writes the fixed
// test scratchpad, F6 deletes the selected file. One request runs at a time; its answer shows in
// the status line and the list is read again, as it is after every change and when the storage
// card comes back. Names come only from the folder listing, so no path is made from anything
// else. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"
#include "host/mfc/Ctrls.h"

class CActionMessageWindow;
class CRemovableStorageDeviceEvent;

namespace developer {

// The status line for a handler's result code; null for a code that leaves the line as it is.
const char* GetScratchPadResultText(LONG code);
// A listed name the dialog works with: "Scratch" + anything + ".txt", no folder part.
bool IsScratchPadFileName(const std::string& name);
// Writes the fixed test scratchpad (instrument point "SouthPillar", reference point "WestPillar")
// through a working file that takes the name only when complete. The status line's text.
std::string WriteScratchPadTemplate(const std::string& path);

using CScratchPadDialogMessages = MaxRate<CResponse, MaxRate<CRemovableStorageDeviceEvent>>;

class CLoadScratchPadDialog
    : public UI::CSubscribingDialog<CScratchPadDialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1126;
  static constexpr int kList = 995;
  static constexpr int kStatusText = 895;
  static constexpr DWORD kWaitMessageMinimumMs = 1000;
  static constexpr const char* kTemplateTitle = "Scratch_SouthPillarToWestPillar";

  explicit CLoadScratchPadDialog(CWnd* parent);
  ~CLoadScratchPadDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void SoftkeyReleased(int index) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) override;

  // The list read again from the root folder, the keys captioned for it.
  void Refresh();
  // Root folder + "\" + the selected title + ".txt"; empty with nothing selected.
  std::string GetSelectedPath() const;
  bool IsRequestPending() const { return m_pPendingRequest != nullptr; }
  bool IsWaitMessageShown() const;
  std::string GetWaitText() const;
  CListBox& GetList() { return m_list; }

 private:
  void SendRequest(LONG type, const std::string& path);
  void ReleaseRequest();
  void SetStatus(const std::string& text);

  CListBox m_list;
  std::shared_ptr<const CRequest> m_pPendingRequest;
  std::unique_ptr<CActionMessageWindow> m_pWaitMessage;
};

}  // namespace developer
