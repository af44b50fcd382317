/*
 * Lets the user pick a present device and read its parameters by number. The selection dialog
 * lists the devices by name, and its OK opens the parameter dialog for the selected one. There a
 * query goes out as a published message and the answer arrives in ProcessMessage. m_bOutstanding
 * allows one query at a time, and the soft key stays blank until an answer comes.
 */
#include "Kelvor/dialogs/service/ParamEditDialogs.h"

#include <climits>
#include <cstdio>
#include <utility>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/UniqueIdKinds.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "host/controls/Controls.h"

namespace service {

std::vector<SParamEditDevice> MakeParamEditDevices(const CDeviceSet& devices) {
  std::vector<SParamEditDevice> entries;
  for (const CDeviceEntry& entry : devices) entries.push_back({entry.m_nDeviceCode, GetDeviceEntryName(entry)});
  return entries;
}

// Reads the leading digits and stops at the first other character: "12a" gives 12, "-5" and an
// empty text give 0.
int ParseParameterNumber(const std::string& text) {
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    // Checked after every digit, so the wider type never overflows; "2147483648" comes back as
    // INT_MAX.
    if (number > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(number);
}

CDeviceNameListBoxEntry::CDeviceNameListBoxEntry(int controlId, std::vector<SParamEditDevice> devices)
    : m_nControlId(controlId), m_devices(std::move(devices)) {
  // Reads the member, because the parameter of nearly the same name has been moved from.
  if (!m_devices.empty()) m_strPreselected = m_devices.front().m_strName;
}

void CDeviceNameListBoxEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_list); }

void CDeviceNameListBoxEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  if (!m_list.m_hWnd) return;
  m_list.ResetContent();
  for (size_t i = 0; i < m_devices.size(); ++i) {
    const int row = m_list.AddString(m_devices[i].m_strName.c_str());
    // A sorted list may put the text at a row other than i, so the row carries the index into
    // m_devices. Of several equal names, the first one added is selected.
    m_list.SetItemData(row, i);
    if (m_devices[i].m_strName == m_strPreselected && m_list.GetCurSel() < 0) m_list.SetCurSel(row);
  }
}

SParamEditDevice CDeviceNameListBoxEntry::GetSelectedDevice() const {
  const int row = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  if (row < 0) return {};
  const size_t index = m_list.GetItemData(row);
  return index < m_devices.size() ? m_devices[index] : SParamEditDevice{};
}

void CNumericEditEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_edit); }

void CNumericEditEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  if (!m_edit.m_hWnd) return;
  m_edit.SetCharacterClasses(8);
  // A query made without typing anything therefore asks for parameter 0.
  m_edit.SetText("0");
}

CDeviceParamEditDlg::CDeviceParamEditDlg(SParamEditDevice device)
    : CSubscribingDialog(kDialogId), m_device(std::move(device)) {
  AddEntry(std::make_unique<UI::CSetControlText>(kText, "Using Device: " + m_device.m_strName));
  AddEntry(std::make_unique<CNumericEditEntry>(kParameter));
  AddSoftkey(UI::MakeFunctorSoftkey(
      "Query", [this] { QueryParameter(); }, 0));
}

void CDeviceParamEditDlg::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  ::SetFocus(::GetDlgItem(m_hWnd, kParameter));
}

void CDeviceParamEditDlg::SetQueryCaption(bool shown) {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kQueryKey)) button->SetCaption(shown ? "Query" : "", 0);
}

void CDeviceParamEditDlg::QueryParameter() {
  if (m_bOutstanding) return;
  char text[64] = {};
  ::GetDlgItemText(m_hWnd, kParameter, text, sizeof text);
  if (text[0] == '\0') return;
  m_nParameter = ParseParameterNumber(text);
  CParamEditQueryRequest request;
  request.m_nParameter = m_nParameter;
  request.m_nDeviceCode = m_device.m_nCode;
  // The flag, the caption and the emptied value are set before publishing; set afterwards, they
  // could overwrite what an answer had already brought.
  m_bOutstanding = true;
  SetQueryCaption(false);
  ::SetDlgItemText(m_hWnd, kValue, "");
  (new CMessage<CParamEditQueryRequest>(MakePooled<CParamEditQueryRequest>(request)))->Publish();
}

// The response carries the parameter in 16 bits, so the number asked is cut to its low 16 bits
// before the two are compared.
void CDeviceParamEditDlg::ProcessMessage(std::shared_ptr<const CParamEditQueryResponse> response) {
  // Only the answer for the parameter and device asked shows a value.
  const bool ours = response->m_wParameter == static_cast<uint16_t>(m_nParameter & 0xFFFF) &&
                    response->m_nDeviceCode == m_device.m_nCode;
  // Stays "Error" unless the number replaces it when m_nError is 0, or "None" does for kNoReader.
  char value[32] = "Error";
  if (ours && response->m_nError == 0) std::snprintf(value, sizeof value, "%u", response->m_dwValue);
  // A device whose handler reads no parameters is no failed read: the dialog says so in words.
  const bool none = ours && response->m_nError == CParamEditQueryResponse::kNoReader;
  if (none) {
    std::snprintf(value, sizeof value, "None");
    ::SetDlgItemText(m_hWnd, kText, (m_device.m_strName + " has no parameters to read.").c_str());
  }
  ::SetDlgItemText(m_hWnd, kValue, value);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Param Edit DLG Response: Param ID %d, Param Value %u",
                     static_cast<int>(response->m_wParameter), response->m_dwValue);
  m_bOutstanding = false;
  SetQueryCaption(true);
}

CParamEditSelectDeviceDlg::CParamEditSelectDeviceDlg(const CDeviceSet& presentDevices)
    : UI::CStandaloneDialog(kDialogId), m_devices(MakeParamEditDevices(presentDevices)) {
  if (m_devices.empty()) return;
  auto list = std::make_unique<CDeviceNameListBoxEntry>(kList, m_devices);
  // Taken before the move, which hands the entry over to the dialog. With no devices it stays
  // null, and OnOK then does nothing.
  m_pList = list.get();
  AddEntry(std::move(list));
}

// Does not end the selection dialog: the list is there again once the parameter dialog closes,
// ready for another device. Code -1 stands for no device selected.
void CParamEditSelectDeviceDlg::OnOK() {
  if (!m_pList) return;
  const SParamEditDevice device = m_pList->GetSelectedDevice();
  if (device.m_nCode == -1) return;
  CDeviceParamEditDlg dialog(device);
  dialog.DoModal();
}

// The devices are taken once, as the dialog is built; one that appears later is listed at the next
// opening.
INT_PTR RunParamEditSelectDeviceDialog() {
  CParamEditSelectDeviceDlg dialog(GetPresentDevices());
  return dialog.DoModal();
}

}  // namespace service
