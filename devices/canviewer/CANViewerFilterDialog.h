#pragma once
// The CAN traffic viewer's filter dialog: the buffer's device names and three classes of frames
// (sent, unknown, from non-J1939 devices) in two sorted lists, "Accepted" and "Filtered". OK
// writes the choice into the buffer through its own locked operations; Cancel changes nothing.
// UI thread only.

#include <memory>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "devices/can/CANFrameBuffer.h"
#include "host/mfc/Ctrls.h"

class CCANViewerFilterDialog : public CQM_SoftkeyDialog {
 public:
  static constexpr UINT kTemplate = 20074;
  static constexpr UINT kFiltered = 20075;
  static constexpr UINT kAccepted = 20076;
  static constexpr const char* kSentFrames = "( Sent Frames )";
  static constexpr const char* kUnknownFrames = "( Unknown Frames )";
  static constexpr const char* kNonJ1939Devices = "( Non-J1939 Devices)";

  // buffer: may be null (only the three special items show); labelMode: the viewer's display mode.
  CCANViewerFilterDialog(CWnd* parent, std::shared_ptr<CCANFrameBuffer> buffer, int labelMode);

  void OnOK() override;
  void SoftkeyPressed(int index) override;

  CListBox& GetAccepted() { return m_accepted; }
  CListBox& GetFiltered() { return m_filtered; }

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string Label(const CCANNameRecord& record) const;
  void Add(CListBox& list, const std::string& label, const CCANNameRecord* record);
  // Moves the selected item (or, with all, every item from the top) to the other list.
  void Move(CListBox& from, CListBox& to, bool all);
  void Relabel(CListBox& list);
  void OnFocus(CListBox& list, CListBox& other);
  void SetCaptions();

  std::shared_ptr<CCANFrameBuffer> m_pBuffer;
  int m_nLabelMode;
  CListBox m_accepted;
  CListBox m_filtered;
};
