#pragma once
// The technician's query of one parameter of a device: a list of the machine's present devices,
// and for the chosen one a parameter number, the Query key and the value the device answered.
// One query at a time: the key is blank until the answer to the last one has come. An answer
// shows its value only when it is for the parameter and device asked; any other shows "Error".
// UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/ParamEditQuery.h"
#include "settings/DeviceSet.h"

namespace service {

struct SParamEditDevice {
  int m_nCode = -1;
  std::string m_strName;
};

// One entry per device of the set, in its order, with its display name.
std::vector<SParamEditDevice> MakeParamEditDevices(const CDeviceSet& devices);
// The parameter number of the edit's text: its leading decimal digits; none gives 0.
int ParseParameterNumber(const std::string& text);

class CDeviceNameListBoxEntry : public UI::CEntry {
 public:
  CDeviceNameListBoxEntry(int controlId, std::vector<SParamEditDevice> devices);
  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  // Code -1 and no name when nothing is selected.
  SParamEditDevice GetSelectedDevice() const;
  CListBox& GetListBox() { return m_list; }

 private:
  int m_nControlId;
  CListBox m_list;
  std::string m_strPreselected;
  std::vector<SParamEditDevice> m_devices;
};

// An edit entry over a numeric edit control; it shows 0 when the dialog opens.
class CNumericEditEntry : public UI::CEntry {
 public:
  explicit CNumericEditEntry(int controlId) : m_nControlId(controlId) {}
  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  CQM_Edit& GetEdit() { return m_edit; }

 private:
  int m_nControlId;
  CQM_Edit m_edit;
};

class CDeviceParamEditDlg : public UI::CSubscribingDialog<MaxRate<CParamEditQueryResponse>, UI::CStandaloneDialog> {
 public:
  static constexpr UINT kDialogId = 5205;
  static constexpr int kText = 3517;
  static constexpr int kParameter = 3477;
  static constexpr int kValue = 3520;
  static constexpr int kQueryKey = 0;

  explicit CDeviceParamEditDlg(SParamEditDevice device);

  void OnAfterInit() override;
  // Publishes the query of the typed parameter; nothing while one is outstanding or the field is
  // empty.
  void QueryParameter();
  bool IsQueryOutstanding() const { return m_bOutstanding; }
  using CSubscribingDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CParamEditQueryResponse> response) override;

 private:
  void SetQueryCaption(bool shown);

  SParamEditDevice m_device;
  int m_nParameter = 0;
  bool m_bOutstanding = false;
};

class CParamEditSelectDeviceDlg : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5204;
  static constexpr int kList = 3508;

  explicit CParamEditSelectDeviceDlg(const CDeviceSet& presentDevices);

  // Opens the query dialog for the selected device; the list stays open.
  void OnOK() override;
  CDeviceNameListBoxEntry* GetListEntry() const { return m_pList; }

 private:
  std::vector<SParamEditDevice> m_devices;
  CDeviceNameListBoxEntry* m_pList = nullptr;
};

// The configuration menu's "Parameter Editing": over the machine's present devices.
INT_PTR RunParamEditSelectDeviceDialog();

}  // namespace service
