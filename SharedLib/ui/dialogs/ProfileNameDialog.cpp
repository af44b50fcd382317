#include "SharedLib/ui/dialogs/ProfileNameDialog.h"

#include <utility>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"

// Runs a modal dialog that offers a proposed name and closes with OK only on a usable new one. The
// framework calls bind the edit control and fill it, then OnOK reads, trims and tests the text. A
// refusal shows a box and returns without ending the dialog, so the operator can correct the text.
CVGS_ProfileNameDialog::CVGS_ProfileNameDialog(std::string proposed)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kTemplate, nullptr), m_strProposed(std::move(proposed)) {}

void CVGS_ProfileNameDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kEdit, m_edit);
}

void CVGS_ProfileNameDialog::OnAfterInit() {
  m_edit.SetWindowText(m_strProposed.c_str());
  m_edit.SetFocus();
  // Both ends lie past the text, so nothing is selected and the caret stands at the end: typing
  // extends the proposal instead of replacing it.
  m_edit.SetSel(0x7FFFFFFF, 0x7FFFFFFF);
}

void CVGS_ProfileNameDialog::OnOK() {
  const int length = m_edit.GetWindowTextLength();
  // One byte more than the text for the terminating null, cut off again below: 5 characters need 6
  // bytes.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  m_edit.GetWindowText(text.data(), static_cast<int>(text.size()));
  text.resize(text.size() - 1);
  const std::string name = TrimProfileName(text);
  if (name.empty()) {
    // Any answer but OK to this box cancels the whole dialog.
    if (ShowMessageBoxStrings("Parameter Value Error", "The profile name cannot be blank.",
                              "Press OK to continue, or press Esc to cancel.") != IDOK)
      CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
    return;
  }
  // The name becomes a file name in the profile folder: nothing in it may lead elsewhere.
  if (!IsAcceptableProfileName(name)) {
    ShowMessageBoxStrings("Parameter Value Error",
                          "A profile name cannot hold \\ / : .. or the characters < > \" | * ?",
                          "Change the name of the profile.\nPress OK to continue.");
    return;
  }
  if (ProfileFileExists(name)) {
    ShowMessageBoxStrings("Parameter Value Error", "A profile with that name already exists on the data card.",
                          "Change the name of the profile.\nPress OK to continue.");
    return;
  }
  // Set only on acceptance, so GetEnteredName stays empty after a refusal or a cancel.
  m_strName = name;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}
