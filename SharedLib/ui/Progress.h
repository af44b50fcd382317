#pragma once
// The modal progress dialog of long operations: a title, a two-line heading, a percentage bar and
// a status line, with Cancel and, once the work is done, OK. Code that does not hold the dialog
// reports progress through the current progress dialog (the one constructed last, until it goes).
// The work learns of a cancel from SetPercent or SetCurrentProgress and stops; a cancelled
// dialog's bar stays where it was. When the program shuts down while the dialog is open, its
// sheet ends it with 3 and hands the shutdown on to the window below, once. UI thread only.

#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CProgress : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 20334;
  static constexpr int kTitleControl = 20335;
  static constexpr int kHeadingLine1Control = 20339;
  static constexpr int kHeadingLine2Control = 20337;
  static constexpr int kBarControl = 20336;
  static constexpr int kStatusControl = 20338;

  // Null texts are empty. A heading is split at its first line feed (see SplitHeading).
  CProgress(CWnd* parent, const char* caption, const char* title, const char* heading, const char* status,
            bool cancelOnlyWhenFinished);
  // Texts from string resources; a missing one is empty.
  CProgress(CWnd* parent, UINT captionId, UINT titleId, UINT headingId, UINT statusId, bool cancelOnlyWhenFinished);
  ~CProgress() override;

  // Clamped to 0..100. Answers whether the operator cancelled (then the bar is left alone).
  bool SetPercent(int percent);
  // The same on the current progress dialog; false when there is none.
  static bool SetCurrentProgress(int percent);
  static CProgress* GetCurrent();

  // Shown and logged only when the window exists and the text changed.
  void SetStatusText(const std::string& text);
  // Compared, stored and logged as `stored`, shown as `shown`.
  void SetStatusText(const std::string& stored, const std::string& shown);
  void SetStatusTextId(UINT id);
  void SetTitle(const std::string& title);
  void SetTitleId(UINT id);
  void SetHeadingId(UINT id);
  // From now on OK and Cancel both close the dialog.
  void SetFinished() { m_bFinished = true; }

  bool IsCancelled() const { return m_bCancelled; }
  bool IsFinished() const { return m_bFinished; }
  const std::string& GetHeadingLine1() const { return m_strHeading1; }
  const std::string& GetHeadingLine2() const { return m_strHeading2; }
  const std::string& GetStatusText() const { return m_strStatus; }

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  CProgress(CWnd* parent, std::string caption, std::string title, const std::string& heading, std::string status,
            bool cancelOnlyWhenFinished);
  void SetHeading(const std::string& heading);
  void ShowText(int control, const std::string& text);

  std::string m_strTitle;
  std::string m_strCaption;
  std::string m_strHeading1;
  std::string m_strHeading2;
  std::string m_strStatus;
  bool m_bCancelled = false;
  const bool m_bCancelOnlyWhenFinished;
  bool m_bFinished = false;
};
