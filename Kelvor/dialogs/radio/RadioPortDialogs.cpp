/*
 * Lets the user edit the serial line settings of a radio in two modal screens that share one base
 * class. A constructor reads the stored values, and the base keeps them as the reference for
 * HasChanged. The edits hold small indexes rather than baud rates or port numbers, so values are
 * translated on the way in and again in Save. DoDataExchange binds the edits to their controls and
 * OnAfterInit labels them. OnOK calls the derived Save after a change, and Save writes the
 * settings before it publishes the configuration changes.
 */
#include "Kelvor/dialogs/radio/RadioPortDialogs.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "settings/schema/MachineSections.h"

namespace {

constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
// The parity and GGA labels.
constexpr UINT kParityNone = 25740;
constexpr UINT kParityOdd = 25741;
constexpr UINT kParityEven = 25742;
constexpr UINT kNo = 25743;
constexpr UINT kYes = 25744;

constexpr int kConfigurationChangeGPSRadio = 36;
constexpr int kConfigurationChangeRadio = 43;
constexpr int kConfigurationChangeRadioPort = 81;
// The GNSS receiver's record, whose flag word says whether it takes a GGA output.
constexpr int kGNSSReceiverDevice = 1;
// Bit 10, mask 0x0400, tested in element 2 of the record's further values.
constexpr WORD kGGACapability = 1 << 10;

using namespace regid;

// Keys are positions in kBaudRates, the same numbers BaudIndexOf returns, so label 3 reads
// "19200". A new rate in the table gets a label here, but the 0..4 range of the edit and
// BaudRateOf have to follow it.
std::map<uint8_t, std::string> BaudLabels() {
  std::map<uint8_t, std::string> labels;
  for (uint8_t i = 0; i < std::size(radio::kBaudRates); ++i) labels[i] = std::to_string(radio::kBaudRates[i]);
  return labels;
}

// Brings a stored number into the range of an edit: a stored parity of 7 becomes 2, and -1 becomes
// 0. The clamped number is also the reference for HasChanged, so the correction alone does not
// count as a change.
int Clamp(LONG value, int low, int high) { return static_cast<int>(std::clamp<LONG>(value, low, high)); }

// The line settings are whole numbers of the radio section.
LONG ReadRadioLong(const CRegEntryID& id) {
  // Without the section's key the value is 0, which the screens show as 38400 baud and no parity.
  CKelvorRegKey* key = GetSectionKey(ESection::eRadio);
  return key ? key->GetLong(id) : 0;
}
void WriteRadioLong(const CRegEntryID& id, LONG value) {
  if (CKelvorRegKey* key = GetSectionKey(ESection::eRadio)) key->SetLong(id, value, eLogAlways);
}

// The receiver takes a GGA output: its capability while it is connected, assumed while it is not;
// without a record it is not offered.
bool IsGGAOfferedByReceiver() {
  const std::shared_ptr<const CDeviceHandlerConnectionInfo> record = FindDeviceHandlerInfo(kGNSSReceiverDevice);
  if (!record) return false;
  // Tested before the flag word, so a record without the capability bit still offers GGA while the
  // receiver is not found.
  if (record->m_nConnectionState == CDeviceHandlerConnectionInfo::eNotFound) return true;
  return (record->m_awFurtherValues[2] & kGGACapability) != 0;
}

}  // namespace

namespace radio {

// With 57600 stored, the index read is 4 and the edit also starts at 4, so nothing counts as
// changed. The 57600 stays stored until another setting changes; Save then writes 38400.
int BaudIndexOf(DWORD rate) {
  for (int i = 0; i < static_cast<int>(std::size(kBaudRates)); ++i)
    if (kBaudRates[i] == rate) return i;
  return 4;
}

DWORD BaudRateOf(int index) { return index >= 0 && index <= 3 ? kBaudRates[index] : 38400; }

}  // namespace radio

// ---- Both screens ----

CRadioPortDialogBase::CRadioPortDialogBase(UINT dialogId, CWnd* parent, LONG storedRate, LONG storedParity)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(dialogId, parent),
      m_nReadBaudIndex(radio::BaudIndexOf(static_cast<DWORD>(storedRate))),
      m_nReadParity(Clamp(storedParity, 0, 2)),
      m_baud(0, 4, m_nReadBaudIndex),
      m_parity(0, 2, m_nReadParity) {}

// Ties the edit objects to the dialog's controls by their IDs; labels and focus in OnAfterInit
// depend on this binding.
void CRadioPortDialogBase::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kBaudEdit, m_baud);
  DDX_Control(exchange, kParityEdit, m_parity);
}

void CRadioPortDialogBase::OnAfterInit() {
  m_baud.SetLabels(BaudLabels());
  // The edit values 0, 1 and 2 are also the numbers stored for parity, so Save writes them
  // untranslated.
  m_parity.SetLabels({{0, kParityNone}, {1, kParityOdd}, {2, kParityEven}});
  m_baud.SetFocus();
}

// Compares edit values, not stored rates. The override for the control box adds its port and GGA
// to this test, and both OnOK and OnCancel reach it through the virtual call.
bool CRadioPortDialogBase::HasChanged() {
  return m_baud.GetValue() != m_nReadBaudIndex || m_parity.GetValue() != m_nReadParity;
}

// Saves before the base class closes the dialog. Without a change neither the registry nor the
// device handlers hear of the OK.
void CRadioPortDialogBase::OnOK() {
  if (HasChanged()) Save();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CRadioPortDialogBase::OnCancel() {
  // Returning without the base call keeps the screen open with the edits as they are; an unchanged
  // screen skips the question.
  if (HasChanged() && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// ---- Control box's radio port ----

CControlBoxRadioSettingsDialog::CControlBoxRadioSettingsDialog(CWnd* parent)
    : CRadioPortDialogBase(kDialogId, parent, ReadRadioLong(Radio::ControlBoxBaudRate),
                           ReadRadioLong(Radio::ControlBoxParity)),
      m_nReadPort(ReadByte(ESection::eRadio, Radio::CommPort)),
      m_bReadGGA(ReadBool(ESection::eRadio, Radio::ControlBoxGGA)),
      m_bGGAOffered(IsGGAOfferedByReceiver()),
      m_vecPorts(ListAvailableSerialPorts(1)),
      m_port(0, std::max(0, static_cast<int>(m_vecPorts.size()) - 1), 0),
      m_gga(0, 1, m_bReadGGA ? 1 : 0) {
  // Turns the stored port number into its position in the list: with ports 1, 3, 4, 5, 6 a stored
  // 3 gives position 1. A port not in the list gives position 0, which HasChanged then sees as
  // another port.
  const auto listed = std::find(m_vecPorts.begin(), m_vecPorts.end(), m_nReadPort);
  m_port.SetValue(listed == m_vecPorts.end() ? 0 : static_cast<int>(listed - m_vecPorts.begin()));
}

void CControlBoxRadioSettingsDialog::DoDataExchange(CDataExchange* exchange) {
  CRadioPortDialogBase::DoDataExchange(exchange);
  DDX_Control(exchange, kPortEdit, m_port);
  DDX_Control(exchange, kGGAEdit, m_gga);
}

void CControlBoxRadioSettingsDialog::OnAfterInit() {
  CRadioPortDialogBase::OnAfterInit();
  std::map<uint8_t, std::string> ports;
  for (size_t i = 0; i < m_vecPorts.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "COM%i", m_vecPorts[i]);
    ports[static_cast<uint8_t>(i)] = name;
  }
  m_port.SetLabels(ports);
  // A single port leaves nothing to choose, so the edit is disabled.
  m_port.EnableWindow(m_vecPorts.size() != 1);
  m_gga.SetLabels({{0, kNo}, {1, kYes}});
  const int show = m_bGGAOffered ? SW_SHOW : SW_HIDE;
  m_gga.ShowWindow(show);
  // The group frame and the two labels have no member objects, so they are shown or hidden by ID
  // together with the edit.
  for (int id : {kGGAGroup, kGGALabels[0], kGGALabels[1]}) ::ShowWindow(::GetDlgItem(m_hWnd, id), show);
}

// Translates the edit's position back to a port number. When the list is empty the stored port is
// returned, so it neither counts as a change nor gets lost in Save.
int CControlBoxRadioSettingsDialog::SelectedPort() {
  const int index = m_port.GetValue();
  return index >= 0 && index < static_cast<int>(m_vecPorts.size()) ? m_vecPorts[static_cast<size_t>(index)]
                                                                   : m_nReadPort;
}

// Ports are compared by number, because a position has no meaning outside the current list. A
// hidden GGA edit is left out.
bool CControlBoxRadioSettingsDialog::HasChanged() {
  return CRadioPortDialogBase::HasChanged() || SelectedPort() != m_nReadPort ||
         (m_bGGAOffered && (m_gga.GetValue() != 0) != m_bReadGGA);
}

// Writes all four settings even if one changed. The announcements come last, so a handler that
// reads the settings on hearing them finds the new values.
void CControlBoxRadioSettingsDialog::Save() {
  WriteRadioLong(Radio::ControlBoxBaudRate, static_cast<LONG>(radio::BaudRateOf(m_baud.GetValue())));
  WriteRadioLong(Radio::ControlBoxParity, m_parity.GetValue());
  WriteByte(ESection::eRadio, Radio::CommPort, static_cast<BYTE>(SelectedPort()));
  // Not offered: the stored choice goes back as it was.
  WriteBool(ESection::eRadio, Radio::ControlBoxGGA, m_bGGAOffered ? m_gga.GetValue() != 0 : m_bReadGGA);
  PublishConfigurationChange(kConfigurationChangeRadio, 0);
  PublishConfigurationChange(kConfigurationChangeRadioPort, 0);
}

// ---- GPS radio port ----

CRadioSettingsDialog::CRadioSettingsDialog(CWnd* parent)
    : CRadioPortDialogBase(kDialogId, parent, ReadRadioLong(Radio::BaudRate), ReadRadioLong(Radio::Parity)) {}

// Uses the entries without the ControlBox prefix, so the two screens do not overwrite each other's
// line settings.
void CRadioSettingsDialog::Save() {
  WriteRadioLong(Radio::BaudRate, static_cast<LONG>(radio::BaudRateOf(m_baud.GetValue())));
  WriteRadioLong(Radio::Parity, m_parity.GetValue());
  PublishConfigurationChange(kConfigurationChangeGPSRadio, 0);
}
