/*
 * Lets the user edit the IO manager thread priority, a byte in the settings. OnAfterInit shows the
 * stored value; OnOK passes the edited text through ParseThreadPriority, stores the result and
 * publishes a configuration change. Text that is refused leaves the dialog open and the setting as
 * it was.
 */
#include "Kelvor/extras/ThreadPriorityDialog.h"

#include <cstdio>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/units/Utilities.h"
#include "settings/schema/CommonSections.h"

namespace extras {

// Blanks and tabs around the number are ignored, and text made of nothing else is refused. On
// failure level is left untouched.
bool ParseThreadPriority(const std::string& text, int* level) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  const double value = StringToDouble(trimmed, 0);
  // A byte keeps only the low eight bits: 300 would become 44, so only what fits is taken.
  if (!(value >= 0 && value <= 255)) return false;
  *level = static_cast<int>(value);
  return true;
}

CThreadPriorityDialog::CThreadPriorityDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

CThreadPriorityDialog::~CThreadPriorityDialog() = default;

void CThreadPriorityDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  // Ties m_edit to its window, which OnAfterInit and OnOK rely on.
  DDX_Control(exchange, kEdit, m_edit);
}

void CThreadPriorityDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  char text[16];
  std::snprintf(text, sizeof text, "%d",
                static_cast<int>(ReadByte(ESection::eCommonApplication,
                                          regid::CommonApplication::IOManagerHighThreadPriority_05Nov2007)));
  m_edit.SetCharacterClasses(eClassDigits);
  m_edit.SetWindowText(text);
  m_edit.SetFocus();
  // The caret after the last digit, nothing selected.
  ::SendMessage(m_edit.m_hWnd, EM_SETSEL, 0x7FFF, 0x7FFF);
}

void CThreadPriorityDialog::OnOK() {
  CString text;
  m_edit.GetWindowText(text);
  int level = 0;
  if (!ParseThreadPriority(std::string(text), &level)) {
    ShowMessageBoxStrings(" ", "The IO Manager thread priority must be a whole number from 0 to 255.",
                          "Press OK to continue.");
    m_edit.SetFocus();
    return;
  }
  // Stored before the change is published, so a listener that reads it again gets the new value.
  // The range check has already made the cast lossless.
  WriteByte(ESection::eCommonApplication, regid::CommonApplication::IOManagerHighThreadPriority_05Nov2007,
            static_cast<BYTE>(level));
  PublishConfigurationChange(kPriorityChanged, 0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

}  // namespace extras
