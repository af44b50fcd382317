#pragma once
// The configuration menu's feature switches, a "Yes"/"No" list each: production reporting (the
// Production entry ProductionReportingStatus), laser-catcher support and cab-rotation support of
// excavators (the display's guidance store keys). Each opens on the stored state, stores the
// choice on OK only when it changed, announces it, and asks before Esc throws a change away.
// UI thread only.

#include <memory>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/ListBoxEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/mfc/Ctrls.h"

namespace setup {

constexpr UINT kYesText = 20082;
constexpr UINT kNoText = 20083;

class CProductionReportingDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1057;
  static constexpr int kList = 598;
  static constexpr int kChange = 49;

  explicit CProductionReportingDialog(CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  CListBox& GetList() { return m_list; }

 private:
  bool IsChanged() const;

  CListBox m_list;
  bool m_bStored = false;
};

// Reads and writes an integer store key for a list-box entry.
struct SStoreIntPolicy {
  static bool Read(void*, const std::string& key, int* value);
  static void Write(void*, const std::string& key, int value);
};
using CStoreKeyListEntry = UI::CListBoxEntry<void, std::string, SStoreIntPolicy>;

// One switch on a store key: configuration change `change` and then 18 after a stored change.
class CStoreKeySwitchDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4363;
  static constexpr int kList = 598;
  static constexpr int kGroup = 239;
  static constexpr int kGuidanceSettingsChange = 18;

  CStoreKeySwitchDialog(const std::string& key, int change);
  CStoreKeyListEntry& GetList() { return *m_pList; }

 private:
  CStoreKeyListEntry* m_pList = nullptr;
};

namespace LaserCatcherSupportDialog {
constexpr const char* kKey = "Display.VGSettings.Hex.LaserCatcherEnabled";
constexpr int kChange = 71;
class CLaserCatcherSupportDialog : public CStoreKeySwitchDialog {
 public:
  CLaserCatcherSupportDialog() : CStoreKeySwitchDialog(kKey, kChange) {}
};
}  // namespace LaserCatcherSupportDialog

namespace CabRotationSupportDialog {
constexpr const char* kKey = "Display.VGSettings.Hex.CabRotationEnabled";
constexpr int kChange = 73;
constexpr UINT kCaption = 5292;
class CCabRotationSupportDialog : public CStoreKeySwitchDialog {
 public:
  CCabRotationSupportDialog() : CStoreKeySwitchDialog(kKey, kChange) {}
  void OnAfterInit() override;
};
}  // namespace CabRotationSupportDialog

}  // namespace setup
