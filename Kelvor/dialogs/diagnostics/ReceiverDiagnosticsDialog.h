#pragma once
// "GPS Receiver Tests": single service commands to a GNSS receiver through its handler (send a
// break sequence, which makes the receiver report its identity; get the position; get details;
// restart; reset to factory defaults), with the answer in the output box. One command is
// outstanding at a time; the hard reset asks first; Esc cancels an outstanding command. Answer
// texts come from the receiver: control characters are dropped and the text is cut to the box.
// Modal, UI thread.

#include <memory>
#include <set>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "devices/framework/Request.h"

namespace diagnostics {

struct SReceiverTestsFacts {
  bool m_bReceiverNaming = false;
  bool m_bOneReceiver = true;
  std::set<int> m_places;  // 1 left, 2 right, 3 centre, 4 cab
  // Operator options 57 (break), 58 (restart), 145 (identity), 59 (hard reset): offered, colour.
  bool m_abOptions[4] = {false, false, false, false};
  COLORREF m_aColours[4] = {0, 0, 0, 0};
};
SReceiverTestsFacts ReadReceiverTestsFacts();
// The places of a receiver arrangement code: 1 to 4 the one place, 5 {1, 2}, 6 {1, 3}, 7 {2, 3}.
std::set<int> ReceiverPlaces(int arrangement);

class CReceiverDiagnosticsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 45;
  static constexpr int kPrompt = 766, kOutput = 213;
  static constexpr size_t kMaximumOutput = 600;
  enum ERequestKind : LONG { eGetPosition = 38, eGetDetails = 39, eBreak = 40, eRestart = 41, eHardReset = 42 };
  enum EStatus : LONG { eAcknowledged = 0, eTimedOut = 3, eNotSupported = 4, ePortClosed = 5, eData = 43, eNAK = 44 };
  static constexpr unsigned kDiagnosticsOpenEvent = 78;

  explicit CReceiverDiagnosticsDialog(const SReceiverTestsFacts& facts, CWnd* parent = nullptr);
  ~CReceiverDiagnosticsDialog() override;

  void OnAfterInit() override;
  void OnAfterDestroy() override;
  void SoftkeyReleased(int index) override;
  void OnCancel() override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  // The kinds' names in the log and in the results.
  static const char* LogName(LONG kind);
  static const char* ResultName(LONG kind);
  // A receiver's answer as the output box shows it: a blank after every comma, control
  // characters dropped, at most kMaximumOutput characters.
  static std::string AnswerText(const std::string& text);

  const std::string& GetOutput() const { return m_strOutput; }
  std::shared_ptr<const CRequest> GetOutstanding() const { return m_pOutstanding; }
  int GetSelectedPlace() const { return m_nSelectedPlace; }

 private:
  void UpdateSoftKeys();
  void SetKey(int index, UINT textId, COLORREF colour = 0);
  void Request(LONG kind);
  void Forget();
  void ShowOutput(const std::string& text);
  // Has the output box painted again with the dialog.
  void RefreshOutput();

  SReceiverTestsFacts m_facts;
  std::string m_strOutput;
  int m_nSelectedPlace = 0;
  std::shared_ptr<const CRequest> m_pOutstanding;
  bool m_bSubscribed = false;
};

// Opens the receiver tests modally, the first receiver place selected.
void RunReceiverDiagnostics();

}  // namespace diagnostics
