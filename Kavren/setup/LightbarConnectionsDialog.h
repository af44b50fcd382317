#pragma once
// "Lightbar Connections": gives the paver's single (centre) lightbar its bus address and lets the
// operator mirror its output. Opening tells the lightbar thread to show its test pattern (simple
// UI event 11), "Set" asks it to assign address 34 (event 10), "Invert" flips
// Machine.Paver.Lightbars.CentreInverted at once and announces configuration change 13, and
// closing by either key ends the test pattern (event 12). UI thread only.
//
// The grade program's dialog of the same name (Kelvor/dialogs/setup/LightbarConnectionsDialog.h)
// serves up to three lightbars by position with texts by machine layout, and its events are 11 to
// 13 (light one, start the test, end it) where these are 10 to 12.

#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "settings/KeyID.h"

namespace setup {

class CSetAddressSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CSetAddressSoftkey(unsigned int address);
  void Released(CWnd& dialog) override;

 private:
  unsigned int m_nAddress;
};

class CInvertBoolSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CInvertBoolSoftkey(store::CKeyID<int> key);
  void Released(CWnd& dialog) override;

 private:
  store::CKeyID<int> m_key;
};

class CLightbarConnectionsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 39;
  static constexpr unsigned int kCentreAddress = 34;

  CLightbarConnectionsDialog();
  ~CLightbarConnectionsDialog() override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  HBITMAP m_ahPictures[3] = {};
};

}  // namespace setup
