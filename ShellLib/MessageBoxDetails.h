#pragma once
// A message box that any thread asks the main window to show: the request is published on the
// bus, the main window shows the box modally on the UI thread and, when a reply is wanted,
// publishes a copy of the request as the answer, with the button pressed.
//
// Identifier 0 is anonymous; the main window never shows two boxes with the same non-zero
// identifier at once and drops the second request. Identifier 35 starts the shutdown once its
// box has closed, 36 unloads the design.

#include <string>

#include "host/win/WinTypes.h"

class CMessageBoxDetails {
 public:
  static constexpr LONG kShutdownBoxId = 35;
  static constexpr LONG kDesignUnloadBoxId = 36;

  std::string m_strTitle;
  std::string m_strText;
  std::string m_strWhatToDo;
  LONG m_lIdentifier = 0;
  bool m_bStorageCardBox = false;  // the storage-card variant instead of the standard box
  bool m_bReplyWanted = false;
  bool m_bIsReply = false;         // false in a request, true in an answer
  LONG m_lResult = 0;              // in an answer: the button pressed
};

// Publishes a request with ready texts. Any thread.
void PublishMessageBoxDetails(const std::string& title, const std::string& text, const std::string& whatToDo,
                              LONG identifier, bool storageCardBox, bool replyWanted);

// Publishes a request with the texts of three string resources; the text takes the first argument
// as %1 and the second as %2 when they are given (null: not given). Any thread.
void ShowFormattedMessageBox(UINT titleId, UINT textId, UINT whatToDoId, LONG identifier,
                             const char* first = nullptr, const char* second = nullptr,
                             bool storageCardBox = false, bool replyWanted = false);
