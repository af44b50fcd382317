#pragma once
// The two set-up screens for the serial line between a radio and the device it serves:
// "Control Box's Radio Port" (the display computer's port the radio is on, its baud rate and
// parity, and whether GGA position data goes out to an external VRS device) and "GPS Radio Port"
// (baud rate and parity between the GNSS receiver and its radio). Neither talks to a device: OK
// writes what changed and announces it with configuration changes (43 and 81, or 36), and the
// device handlers take the new values up. Esc after a change asks before it drops the changes.
// UI thread only.

#include <vector>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/EnumEdit.h"

namespace radio {

// The baud rates of the edits, by edit value.
constexpr DWORD kBaudRates[] = {2400, 4800, 9600, 19200, 38400};
// The edit value of a stored rate: 4 (38400) for a rate the table does not hold.
int BaudIndexOf(DWORD rate);
// The rate of an edit value: 38400 for a value outside 0..3.
DWORD BaudRateOf(int index);

}  // namespace radio

// What both screens share: the baud-rate and parity edits, OK and the abandon question.
class CRadioPortDialogBase : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr int kBaudEdit = 298;
  static constexpr int kParityEdit = 300;

  CCStringLabelledEnumEdit& GetBaudEdit() { return m_baud; }
  CLabelledEnumEdit& GetParityEdit() { return m_parity; }

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  CRadioPortDialogBase(UINT dialogId, CWnd* parent, LONG storedRate, LONG storedParity);
  virtual bool HasChanged();
  // Writes the settings and announces them.
  virtual void Save() = 0;

  int m_nReadBaudIndex;
  int m_nReadParity;
  CCStringLabelledEnumEdit m_baud;
  CLabelledEnumEdit m_parity;
};

class CControlBoxRadioSettingsDialog : public CRadioPortDialogBase {
 public:
  static constexpr UINT kDialogId = 1044;
  static constexpr int kPortEdit = 299;
  static constexpr int kGGAEdit = 301;
  static constexpr int kGGAGroup = 3505;
  static constexpr int kGGALabels[] = {3506, 3507};

  explicit CControlBoxRadioSettingsDialog(CWnd* parent);

  // The ports offered, in the port edit's order.
  const std::vector<int>& GetPorts() const { return m_vecPorts; }
  bool IsGGAOffered() const { return m_bGGAOffered; }
  CCStringLabelledEnumEdit& GetPortEdit() { return m_port; }
  CLabelledEnumEdit& GetGGAEdit() { return m_gga; }

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;

 private:
  bool HasChanged() override;
  void Save() override;
  int SelectedPort();

  int m_nReadPort;
  bool m_bReadGGA;
  bool m_bGGAOffered;
  std::vector<int> m_vecPorts;
  CCStringLabelledEnumEdit m_port;
  CLabelledEnumEdit m_gga;
};

class CRadioSettingsDialog : public CRadioPortDialogBase {
 public:
  static constexpr UINT kDialogId = 55;

  explicit CRadioSettingsDialog(CWnd* parent);

 private:
  void Save() override;
};
