#pragma once
// The part the two total-station dialogs share on top of the mast dialog: one instrument request
// at a time with its message, the instrument's own wait and search messages (never over a mast
// move's), Esc that cancels the request or sends the instrument back to its last tracking
// position, the failure boxes with at most one search failure box open, and the abandon question.
// UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"

class CQM_MessageBox;

namespace sensors {

// A height the instrument has: not zero and not the record's "no value".
bool IsInstrumentHeight(double height);

class CInstrumentDialog : public CElectricMastDialog {
 public:
  enum ERequest : LONG {
    eFullSearch = 12,
    eQuickSearch = 13,
    eStart = 14,
    eStop = 15,
    eLastTrackingPosition = 16,
    eRefreshBattery = 17,
  };
  static constexpr DWORD kMessageMinimumMs = 1000;
  // The instrument keys and the radio panel's UI event of both dialogs.
  static constexpr int kStartStopKey = 3;
  static constexpr int kSearchKey = 4;
  static constexpr int kQuickSearchKey = 5;
  static constexpr int kRadioPanelEvent = 78;
  static constexpr const char* kPressEsc = "Press Esc to cancel.";
  static constexpr const char* kQuickSearching = "Quick Searching...";
  static constexpr const char* kFullSearching = "Full Searching...";

  // An instrument request that failed or was not answered in time.
  static bool IsFailedResult(LONG result) { return result == eResponseFailed || result == eResponseNoAnswerInTime; }

  using CElectricMastDialog::CElectricMastDialog;

  bool CanClose() override;
  bool IsSearchFailureBoxOpen() const { return m_pSearchFailureBox != nullptr; }
  // The question before changes are thrown away: true for OK.
  static bool AskAbandon();

 protected:
  // Publishes the request with its message (none for an empty text); false while one runs.
  bool PublishInstrumentRequest(LONG kind, const std::string& text, const std::string& secondary);
  // Shows the instrument's own message for a search mode (1 quick, 2 full; a quick search's
  // message becomes the full one); 0 takes the dialog's own message away.
  void ShowSearchMessage(int searchMode);
  // The instrument's own wait message.
  void ShowOwnMessage(const std::string& text);
  void HideMessage();
  std::string GetMessageText() const;
  bool IsMastMessageShown() const;
  bool IsOwnMessage() const { return m_bOwnMessage; }
  void ShowFailure(const std::string& title, const std::string& text);
  // Opens the search failure box unless one is open.
  void ShowSearchFailure(const std::string& text);
  void CloseSearchFailure();

 private:
  bool m_bOwnMessage = false;
  CQM_MessageBox* m_pSearchFailureBox = nullptr;
};

}  // namespace sensors
