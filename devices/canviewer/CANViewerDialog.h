#pragma once
// The CAN traffic viewer: a soft-key dialog that borrows the I/O manager's CAN frame buffer while
// it is open and shows its frames live, refreshed every 200 ms. It can pause the buffer, scroll
// back through it and show senders as identifiers, names or J1939 NAME fields. Closing it, by OK,
// Cancel or its window going, resets the buffer's filters and lets it buffer again. UI thread
// only.

#include <memory>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/canviewer/CANFrameList.h"

using CCANBufferingMessage = CSimpleMessage<std::shared_ptr<CCANFrameBuffer>, ECANBufferingEvent>;

class CCANViewerDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kTemplate = 20073;
  static constexpr UINT kList = 20077;
  static constexpr DWORD kRefreshMs = 200;
  // Buffering events.
  static constexpr int kBufferOffered = 0;
  static constexpr int kBufferWanted = 1;
  static constexpr int kViewerClosed = 2;

  explicit CCANViewerDialog(CWnd* parent);
  ~CCANViewerDialog() override;

  using CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANBufferingMessage> payload) override;

  void OnOK() override;
  void OnCancel() override;
  void SoftkeyPressed(int index) override;
  BOOL PreTranslateMessage(MSG* message) override;

  bool IsPaused() const { return m_bPaused; }
  int GetDisplayMode() const { return m_nMode; }
  CCANFrameList& GetList() { return m_list; }
  const std::shared_ptr<CCANFrameBuffer>& GetBuffer() const { return m_pBuffer; }

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Pause();
  void Restart();
  void SetCaptions();
  // Once, on whichever way the viewer goes.
  void EndViewing();

  std::shared_ptr<CCANFrameBuffer> m_pBuffer;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  CCANFrameList m_list;
  bool m_bPaused = false;
  int m_nMode = CCANFrameList::kNames;
  bool m_bSubscribed = false;
};
