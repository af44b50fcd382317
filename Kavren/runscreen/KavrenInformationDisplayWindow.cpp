/*
 * Builds the lines from the keys at construction and again on change 14, and passes every event on
 * to the base window.
 */
#include "Kavren/runscreen/KavrenInformationDisplayWindow.h"

#include "Kavren/runscreen/InfoScreenLines.h"

namespace kavren {

CKavrenInformationDisplayWindow::CKavrenInformationDisplayWindow(int screen, const CInfoLineList& keys)
    : CInformationDisplayWindow(screen, RGB(255, 255, 255)), m_keys(keys) {
  LoadLines();
}

void CKavrenInformationDisplayWindow::LoadLines() {
  for (const auto& key : m_keys) AddLine(CreateInfoScreenLine(key.GetValue()));
}

void CKavrenInformationDisplayWindow::OnInfoEvent(int code) {
  if (code == kLinesChanged) {
    // LoadLines only adds, so without this the old lines would stay beside the new ones.
    ClearLines();
    LoadLines();
    LayOutLines();
  }
  CInformationDisplayWindow::OnInfoEvent(code);
}

}  // namespace kavren
