/*
 * Shows the box modally and lets a storage event on the message bus close it in place of the user.
 * The subscription begins when the box is initialised and ends when it is destroyed. The two free
 * functions build the texts, run the box and return its result.
 */
#include "SharedLib/ui/StorageCardMessageBox.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/toolkit/Beeper.h"
#include "SharedLib/units/Utilities.h"

CStorageCardMessageBox::CStorageCardMessageBox(const std::string& title, const std::string& text,
                                               const std::string& whatToDo, CBeeper* beeper, bool allowOK)
    : CWindowsMessageHandlerAdapter<CQM_MessageBox>(title, text, whatToDo), m_pBeeper(beeper), m_bAllowOK(allowOK) {}

// Unsubscribes here too, so that the bus keeps no subscription to a box that is gone.
CStorageCardMessageBox::~CStorageCardMessageBox() { UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this); }

void CStorageCardMessageBox::OnBoxInitialised() { SubscribeToMessage<CRemovableStorageDeviceEvent>(this); }

void CStorageCardMessageBox::OnBoxDestroyed() { UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this); }

void CStorageCardMessageBox::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  // Other storage events leave the box open, and without a window there is nothing to close.
  if (!payload || payload->m_nKind != CRemovableStorageDeviceEvent::kCardAvailable || !m_hWnd) return;
  if (m_pBeeper) m_pBeeper->PlayBeep(CBeeper::eMessageDisappears, false);
  // Ends the dialog directly, because OnOK does nothing when the OK key is not allowed.
  EndDialog(IDOK);
}

void CStorageCardMessageBox::OnOK() {
  if (m_bAllowOK) CQM_MessageBox::OnOK();
}

int ShowStorageCardMessageBoxStrings(const std::string& title, const std::string& text, const std::string& whatToDo,
                                     CBeeper* beeper, bool allowOK) {
  if (IsShutdownStarted()) return kNoAnswer;
  CStorageCardMessageBox box(title, text, whatToDo, beeper, allowOK);
  return static_cast<int>(box.DoModal());
}

int ShowStorageCardMessageBox(UINT titleId, UINT textId, UINT whatToDoId, CBeeper* beeper, bool allowOK,
                              const char* first, const char* second) {
  std::string text = LoadResourceStringOrEmpty(textId);
  // second counts only together with first; given alone, it leaves the text as loaded.
  if (first && second)
    text = FormatString2(text, first, second);
  else if (first)
    text = FormatString1(text, first);
  return ShowStorageCardMessageBoxStrings(LoadResourceStringOrEmpty(titleId), text,
                                          LoadResourceStringOrEmpty(whatToDoId), beeper, allowOK);
}
