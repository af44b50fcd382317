/*
 * Fills an information screen with the lines its settings name and, on screens 5 and 6, leaves
 * room for the status strip. RebuildLines turns the configured items into lines through
 * CreateInfoLine, and event 14 runs it again before the base class sees that event. OnSize decides
 * on the strip and places the separator that Paint draws, so a changed answer from the status
 * query shows only after the next OnSize. The query and the item filter are shared by all windows
 * of this class.
 */
#include "Kelvor/runscreen/KelvorInformationDisplayWindow.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "Kelvor/runscreen/StatusWindow.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "settings/schema/InfoScreenKeys.h"

namespace {

bool DefaultStatusStripQuery() {
  if (QueryControlsState(0) != 0) return true;
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && machine->m_bCompactionVariant1;
}
CKelvorInformationDisplayWindow::CStatusStripQuery g_statusStripQuery = &DefaultStatusStripQuery;
CKelvorInformationDisplayWindow::CItemFilter g_itemFilter = nullptr;

}  // namespace

int KelvorRegInfoScreenItem(int screen, int line) {
  if (line < 0 || line >= GetInfoScreenLineCount(screen)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal,
                       "KelvorRegInfoScreenItem() - Invalid parameters - Screen: %d, Line: %d", screen, line);
    return 0;
  }
  return GetInfoScreenLineKey(screen, line).GetValue(store::LATEST_REVISION);
}

CKelvorInformationDisplayWindow::CKelvorInformationDisplayWindow(int screen, CDisplayLineSet* lines)
    : CInformationDisplayWindow(screen, GetScreenBackColour(screen)), m_pLineSet(lines) {}

COLORREF CKelvorInformationDisplayWindow::GetScreenBackColour(int screen) {
  // The strip screens take the colour scheme's text-item colour; the large screens stay white.
  // Without the colour scheme's settings the schema's default, white, stands.
  if (screen < 0 || screen > 4 || !HasSettingsEntry(ESection::eColourScheme, regid::ColourScheme::TextItemRBGRed))
    return RGB(255, 255, 255);
  const auto channel = [](const CRegEntryID& id) {
    // Only the low byte of the stored number counts: 300 (0x12C) would give 44 (0x2C).
    return static_cast<BYTE>(ReadUShort(ESection::eColourScheme, id) & 0xFF);
  };
  return RGB(channel(regid::ColourScheme::TextItemRBGRed), channel(regid::ColourScheme::TextItemRBGGreen),
             channel(regid::ColourScheme::TextItemRBGBlue));
}

void CKelvorInformationDisplayWindow::SetStatusStripQuery(CStatusStripQuery query) {
  // Null brings the default back, so the pointer is never null and OnSize can call it unchecked.
  g_statusStripQuery = query ? query : &DefaultStatusStripQuery;
}
void CKelvorInformationDisplayWindow::SetItemFilter(CItemFilter filter) { g_itemFilter = filter; }

void CKelvorInformationDisplayWindow::RebuildLines() {
  ClearLines();
  for (int line = 0; line < GetInfoScreenLineCount(m_nScreen); ++line) {
    const int item = KelvorRegInfoScreenItem(m_nScreen, line);
    // A skipped item adds no line, so a line's place in the window can differ from its number in
    // the settings.
    if (item == 0 || (g_itemFilter && !g_itemFilter(item))) continue;
    if (auto created = CreateInfoLine(m_pLineSet, item)) AddLine(std::move(created));
  }
}

void CKelvorInformationDisplayWindow::OnSize(int width, int height) {
  if ((m_nScreen == 5 || m_nScreen == 6) && g_statusStripQuery()) {
    const int strip = GetStatusWindowHeight();
    m_bSeparator = true;
    // The left one of the two middle columns for an even width: 640 gives 319, and 641 gives its
    // exact middle, 320.
    m_nSeparatorX = (width + 1) / 2 - 1;
    m_nSeparatorTop = 0;
    m_nSeparatorBottom = height;
    CInformationDisplayWindow::OnSize(width, height - strip);
    return;
  }
  m_bSeparator = false;
  CInformationDisplayWindow::OnSize(width, height);
}

void CKelvorInformationDisplayWindow::Paint(CDC* dc, const CRect& rect) {
  // The lines read their data from this set, so it is refreshed before the base class paints them.
  if (m_pLineSet) m_pLineSet->RefreshLatest();
  CInformationDisplayWindow::Paint(dc, rect);
  if (dc && m_bSeparator && m_lines.size() > 3)
    DrawInfoSeparator(dc, RGB(144, 144, 144), m_nSeparatorX, m_nSeparatorTop, m_nSeparatorX, m_nSeparatorBottom);
}

void CKelvorInformationDisplayWindow::OnInfoEvent(int code) {
  if (code == 14) RebuildLines();
  CInformationDisplayWindow::OnInfoEvent(code);
}
