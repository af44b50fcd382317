/*
 * Turns a choice of trace categories, default level and serial output into live log settings, and
 * keeps that choice in the application settings. The dialog gathers it from its tree and two
 * soft-key states, and after OK it is packed into one structure, stored and applied at once. At a
 * later start the same keys are read back and applied by the same filter routine. The chosen
 * categories travel as one string in which a semicolon ends each name, so the code that builds it
 * and the code that cuts it must agree on that form.
 */
#include "Kelvor/dialogs/units/DebugLogging.h"

#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/ui/controls/TickCrossList.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace units {

namespace {

// A lower threshold lets more through: 0 passes every level, 1 starts at information and 4 leaves
// only fatal lines.
constexpr int kFromInformation = 1;
constexpr int kFatalOnly = 4;
constexpr int kEveryLevel = 0;
constexpr UINT kTickCrossPicture = 20281;
constexpr const char* kDefaultShownName = "<Default>";

template <class T>
store::CKeyID<T> Key(const std::string& name, const store::CKeyAttributes& attributes) {
  store::CKeyID<T> key;
  // The attributes count only for a key the store does not have yet; a key that is found is used
  // as it stands.
  if (!key.Find(store::GetAppSettings(), name)) key.Initialise(store::GetAppSettings(), name, attributes);
  return key;
}
store::CKeyID<int> IntKey(const std::string& name) {
  // The range spans all 32-bit values, so the access code fits as well as the ports and the 0 or 1
  // flags.
  return Key<int>(name, store::MakeIntegerKeyAttributes(0, INT32_MIN, INT32_MAX));
}
store::CKeyID<std::string> TextKey(const std::string& name) {
  return Key<std::string>(name, store::MakeTextKeyAttributes(std::string()));
}

// Holds a reference to the list, which must therefore live as long as the key.
class CTickCrossSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CTickCrossSoftkey(CContextList& list) : CSoftkeyEntry(std::string(), kTickCrossPicture, 0), m_list(list) {}
  void Released(CWnd&) override { m_list.Toggle(); }

 private:
  CContextList& m_list;
};

class CSerialOutputSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CSerialOutputSoftkey(SSerialOutputState& state) : CSoftkeyEntry(state.GetLabel(), 0, 0), m_state(state) {}
  void Released(CWnd&) override {
    m_state.Press();
    // The caption is fixed when the key is built, so each press has to set it again; the button is
    // checked because the entry may have none.
    if (GetButton()) GetButton()->SetCaption(m_state.GetLabel(), 0);
  }

 private:
  SSerialOutputState& m_state;
};

class CDefaultEnabledSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CDefaultEnabledSoftkey(CDebugLoggingDialog& dialog)
      : CSoftkeyEntry(Label(dialog.IsDefaultFiltered()), 0, 0), m_dialog(dialog) {}
  static std::string Label(bool filtered) { return filtered ? "Default:\nFilter" : "Default:\nLog"; }
  void Released(CWnd&) override {
    m_dialog.ToggleFiltered();
    if (GetButton()) GetButton()->SetCaption(Label(m_dialog.IsDefaultFiltered()), 0);
  }

 private:
  CDebugLoggingDialog& m_dialog;
};

}  // namespace

SDebugLoggingKeys::SDebugLoggingKeys(const std::string& base)
    : m_strEnabled(base + ".Enabled"),
      m_strContexts(base + ".Contexts"),
      m_strSerialPort(base + ".SerialPort"),
      m_strSerialEnabled(base + ".SerialEnabled"),
      m_strDefaultFiltered(base + ".DefaultFiltered") {}

void ApplyTraceFilter(bool defaultFiltered, const std::string& contexts) {
  // The wildcard must come first, since it would overwrite the thresholds set for single
  // categories below.
  SetTraceCategoryLevels("*", defaultFiltered ? kFatalOnly : kFromInformation);
  size_t start = 0;
  // "A;B;" gives A from positions 0 to 1 and B from 2 to 3, then no further semicolon is found. A
  // name without a closing semicolon is ignored, so "A;B" sets only A.
  for (size_t end = contexts.find(';'); end != std::string::npos; end = contexts.find(';', start)) {
    const std::string name = contexts.substr(start, end - start);
    // An empty name, as in a lone ";", stands for the default category. A name not registered yet
    // is registered here, so its threshold can be set before its own code first uses it.
    TraceCategory* category = name.empty() ? GetDefaultTraceCategory() : RegisterTraceCategory(name.c_str(), 1);
    SetTraceThreshold(category, kEveryLevel);
    start = end + 1;
  }
}

void ApplyDebugLoggingSettings(const std::string& baseName) {
  const SDebugLoggingKeys keys(baseName);
  // Without the code, neither the trace levels nor the serial output are touched.
  if (IntKey(keys.m_strEnabled).GetValue() != kDebugLoggingAccessCode) return;
  ApplyTraceFilter(IntKey(keys.m_strDefaultFiltered).GetValue() != 0, TextKey(keys.m_strContexts).GetValue());
  if (IntKey(keys.m_strSerialEnabled).GetValue() != 0) {
    SetSerialLogOutput(IntKey(keys.m_strSerialPort).GetValue());
  } else {
    // Port 0 is also what the enabled trace state passes; the difference is that disabling stops
    // the debugger mirror as well.
    SetSerialLogOutput(0);
    StopDebuggerLogMirror();
  }
}

void StoreDebugLoggingChoice(const std::string& baseName, const SDebugLoggingChoice& choice) {
  const SDebugLoggingKeys keys(baseName);
  {
    // The inner braces end the change set before the new filter is applied, and all five values
    // share it.
    store::CChangeSet changes(true);
    IntKey(keys.m_strEnabled).SetValue(kDebugLoggingAccessCode, &changes);
    TextKey(keys.m_strContexts).SetValue(choice.m_strContexts, &changes);
    IntKey(keys.m_strSerialEnabled).SetValue(choice.m_bSerialEnabled ? 1 : 0, &changes);
    IntKey(keys.m_strDefaultFiltered).SetValue(choice.m_bDefaultFiltered ? 1 : 0, &changes);
    IntKey(keys.m_strSerialPort).SetValue(choice.m_nSerialPort, &changes);
  }
  ApplyTraceFilter(choice.m_bDefaultFiltered, choice.m_strContexts);
  if (choice.m_bSerialEnabled) {
    SetSerialLogOutput(choice.m_nSerialPort);
  } else {
    SetSerialLogOutput(0);
    StopDebuggerLogMirror();
  }
}

// ---- The serial key ----

void SSerialOutputState::Press() {
  // With a highest port of 3, presses go from disabled to 0, 1, 2, 3 and back to disabled.
  // Switching off resets the port to 0, so a disabled choice carries no old port.
  if (!m_bEnabled) {
    m_bEnabled = true;
    m_nPort = 0;
  } else if (m_nPort < m_nHighestPort) {
    ++m_nPort;
  } else {
    m_bEnabled = false;
    m_nPort = 0;
  }
}

std::string SSerialOutputState::GetLabel() const {
  if (!m_bEnabled) return "Serial:\nDisabled";
  if (m_nPort == 0) return "Serial:\nTrace";
  return "Serial:\n" + std::to_string(m_nPort);
}

// ---- The category tree ----

void CContextList::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, kTree, m_tree); }

void CContextList::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  const UINT strip = MapDisplayResourceId(kImages);
  m_images.Load(strip, static_cast<int>(GetDisplayImageWidth(strip, 16)), 1, RGB(255, 255, 255));
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  // Cleared first, so that a second initialisation does not keep entries from an earlier table.
  m_categories.clear();
  LONG count = 0;
  TraceCategory* table = GetTraceCategoryTable(&count);
  for (LONG i = 0; i < count; ++i) {
    const char* name = table[i].GetName();
    if (!name) continue;
    const std::string shown = *name ? std::string(name) : std::string(kDefaultShownName);
    // The tick starts from the category's live state. The map keeps a pointer into the table, so
    // the table must stay in place while the list is in use.
    m_categories[shown] = {table[i].IsEnabled(eTraceDebug), &table[i]};
  }
  UI::CTickCrossList items(m_tree);
  // Walking the map puts the items into the tree in name order.
  for (const auto& [shown, entry] : m_categories)
    items.InsertItem(shown.c_str(), entry.first ? 1 : 0, entry.first ? kTick : kCross, false);
  // Selecting an item at once gives the tick key something to act on before the operator moves.
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
}

bool CContextList::Choose(const std::string& shownName, bool chosen) {
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
    if (std::string(m_tree.GetItemText(item)) != shownName) continue;
    UI::CTickCrossList(m_tree).SetItemImage(item, chosen ? kTick : kCross);
    m_tree.SetItemData(item, chosen ? 1 : 0);
    // Image, item data and map must change together: toggling reads the image, but the stored
    // string is built from the map. The name matched a tree item, so it is already in the map and
    // no entry without a category is created.
    m_categories[shownName].first = chosen;
    return true;
  }
  return false;
}

void CContextList::Toggle() {
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return;
  int image = 0, selected = 0;
  m_tree.GetItemImage(item, image, selected);
  Choose(std::string(m_tree.GetItemText(item)), image != kTick);
}

// Writes the category's own name, not the label in the tree. With the default and a category "Net"
// chosen the result is ";Net;", which the filter reads back as the default followed by Net.
std::string CContextList::BuildContexts() const {
  std::string contexts;
  for (const auto& [shown, entry] : m_categories) {
    if (!entry.first) continue;
    const char* name = entry.second->GetName();
    contexts += std::string(name ? name : "") + ";";
  }
  return contexts;
}

// ---- The dialog ----

CDebugLoggingDialog::CDebugLoggingDialog(int highestPort) : UI::CStandaloneDialog(kDialogId) {
  m_serial.m_nHighestPort = highestPort;
  auto contexts = std::make_unique<CContextList>();
  // The plain pointer is taken before the move empties the unique pointer; the entry itself then
  // belongs to the dialog.
  m_pContexts = contexts.get();
  AddEntry(std::move(contexts));
  AddEntry(std::make_unique<UI::CSetCaption>(std::string("Debug Logging")));
  AddSoftkey(std::make_unique<CTickCrossSoftkey>(*m_pContexts));
  AddSoftkey(std::make_unique<CSerialOutputSoftkey>(m_serial));
  // This key reads the filter flag while the dialog is still being constructed, which works
  // because members are initialised before the constructor body runs.
  AddSoftkey(std::make_unique<CDefaultEnabledSoftkey>(*this));
}

void RunDebugLoggingDialog(const std::string& baseName, int highestPort) {
  CDebugLoggingDialog dialog(highestPort);
  if (dialog.DoModal() != IDOK) return;
  SDebugLoggingChoice choice;
  // Built from the map and not from the tree control, so it still works after the dialog's window
  // has closed.
  choice.m_strContexts = dialog.GetContexts().BuildContexts();
  choice.m_bSerialEnabled = dialog.GetSerial().m_bEnabled;
  choice.m_nSerialPort = dialog.GetSerial().m_nPort;
  choice.m_bDefaultFiltered = dialog.IsDefaultFiltered();
  StoreDebugLoggingChoice(baseName, choice);
}

}  // namespace units
