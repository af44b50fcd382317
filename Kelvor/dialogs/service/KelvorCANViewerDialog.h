#pragma once
// The grade program's CAN traffic viewer: the shared viewer with two soft keys more, key 3
// "Diagnostics" (the diagnostics main dialog, unless one is open already) and key 6
// "Big\nLogging" (asks the main window to record CAN traffic in the large buffer; gone while the
// large buffer is the one shown). The application opens it on Alt+Enter. UI thread only.

#include "devices/canviewer/CANViewerDialog.h"

namespace service {

class CKelvorCANViewerDialog : public CCANViewerDialog {
 public:
  static constexpr int kDiagnosticsKey = 2;
  static constexpr int kBigLoggingKey = 5;
  static constexpr int kRecordingBufferEvent = 106;

  explicit CKelvorCANViewerDialog(CWnd* parent) : CCANViewerDialog(parent) {}

  using CCANViewerDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANBufferingMessage> payload) override;
  void SoftkeyPressed(int index) override;

  bool IsBigLogging() const { return m_bBigLogging; }

 protected:
  void OnAfterInit() override;

 private:
  void RefreshKeys();

  bool m_bBigLogging = false;
};

}  // namespace service
