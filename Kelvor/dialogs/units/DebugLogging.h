#pragma once
// Debug logging: which trace categories of the program log write their debug lines, whether the
// categories not chosen are cut down to fatal lines, and whether the log is mirrored to a serial
// port. The choice is a group of five settings under one base name, applied when the service
// dialog's OK stores it and again at every start-up; the group counts only once the dialog has
// stored it (".Enabled" holds the access code), so a first start keeps the built-in trace
// settings. UI thread only.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/mfc/Ctrls.h"

namespace units {

constexpr int kDebugLoggingAccessCode = 2718081;

// The five keys of a base name, declared in the store with their defaults.
struct SDebugLoggingKeys {
  explicit SDebugLoggingKeys(const std::string& base);
  std::string m_strEnabled, m_strContexts, m_strSerialPort, m_strSerialEnabled, m_strDefaultFiltered;
};

struct SDebugLoggingChoice {
  std::string m_strContexts;  // each chosen category's name followed by ";"
  bool m_bSerialEnabled = false;
  int m_nSerialPort = 0;
  bool m_bDefaultFiltered = false;
};

// Every category logs from information (or, filtered, only fatal) up; each name of the contexts
// that a ";" ends then logs every level (found, or registered when new; empty: the default).
void ApplyTraceFilter(bool defaultFiltered, const std::string& contexts);
// The stored group applied, when ".Enabled" holds the access code; else nothing changes.
void ApplyDebugLoggingSettings(const std::string& baseName);
// OK: stores the choice in one change set (".Enabled" the access code) and applies it.
void StoreDebugLoggingChoice(const std::string& baseName, const SDebugLoggingChoice& choice);

// The serial key's state: disabled, then trace output (port 0), then ports 1 to the highest.
struct SSerialOutputState {
  bool m_bEnabled = false;
  int m_nPort = 0;
  int m_nHighestPort = 3;
  void Press();
  std::string GetLabel() const;
};

// The tree of trace categories, ticked when the category's debug lines are logged.
class CContextList : public UI::CEntry {
 public:
  static constexpr int kTree = 20664;
  static constexpr UINT kImages = 20280;
  static constexpr int kCross = 0;
  static constexpr int kTick = 2;

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  // The current item ticked or crossed.
  void Toggle();
  // The chosen names in name order, each followed by ";".
  std::string BuildContexts() const;
  CTreeCtrl& GetTree() { return m_tree; }
  // Ticks or crosses the item of the shown name (a test's way to the tree).
  bool Choose(const std::string& shownName, bool chosen);

 private:
  CTreeCtrl m_tree;
  CQM_ImageList m_images;
  std::map<std::string, std::pair<bool, TraceCategory*>> m_categories;
};

class CDebugLoggingDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 20672;

  explicit CDebugLoggingDialog(int highestPort);

  CContextList& GetContexts() { return *m_pContexts; }
  SSerialOutputState& GetSerial() { return m_serial; }
  bool IsDefaultFiltered() const { return m_bFiltered; }
  void ToggleFiltered() { m_bFiltered = !m_bFiltered; }

 private:
  CContextList* m_pContexts = nullptr;
  SSerialOutputState m_serial;
  bool m_bFiltered = false;
};

// Opened by configuration menu command 5: runs the dialog; OK stores and applies the choice.
void RunDebugLoggingDialog(const std::string& baseName, int highestPort);

}  // namespace units
