#pragma once
// A message box that waits for the storage card: it closes by itself with OK (1), with the
// "message disappears" beep, as soon as the card is available again. Esc answers Cancel (2); the
// OK key answers OK only when the box allows it. The box receives the storage events on the UI
// thread, subscribed only while it is on the screen.

#include <string>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CBeeper;

class CStorageCardMessageBox : public CWindowsMessageHandlerAdapter<CQM_MessageBox> {
 public:
  // beeper: may be null (no beep).
  CStorageCardMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo,
                         CBeeper* beeper, bool allowOK);
  ~CStorageCardMessageBox() override;

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void OnOK() override;

 protected:
  void OnBoxInitialised() override;
  void OnBoxDestroyed() override;

 private:
  CBeeper* const m_pBeeper;
  const bool m_bAllowOK;
};

// Texts from the string resources (missing ones are empty); the text's %1 takes the first
// argument and %2 the second, when given (null: not given). 1 OK or card available, 2 Esc, 3
// when the program is shutting down (no box is shown then).
int ShowStorageCardMessageBox(UINT titleId, UINT textId, UINT whatToDoId, CBeeper* beeper, bool allowOK,
                              const char* first = nullptr, const char* second = nullptr);
// The same with ready texts.
int ShowStorageCardMessageBoxStrings(const std::string& title, const std::string& text, const std::string& whatToDo,
                                     CBeeper* beeper, bool allowOK);
