#pragma once
// "Mast Measurements": the wizard over a CMastMeasurements record. Welcome; the bolt holes to
// measure (motor graders with several bolt-hole positions); the measurements, a list of every
// value per bolt hole and mast with its editor below, where electric masts can also be raised
// and lowered; and one of three finish pages (complete, incomplete, nothing measured). Each
// page runs the next modally; Back leaves the previous page open, Finish and Esc unwind the
// chain. Nothing is stored unless the chain ends with Finish. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/dimensions/MastMeasurements.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/CustomList.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "host/mfc/Ctrls.h"
#include "host/mfc/GdiObject.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace dimensions {

// What a page of the wizard shares: its number, the record, the chain and Esc.
class CMastWizardPage : public UI::CSubscribingDialog<
                            MaxRate<CResponse, MaxRate<CDeviceHandlerConnectionInfo, MaxRate<CCANSensorDiagnostics>>>,
                            CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr int kHeading = 20587;
  static constexpr int kBackKey = 4;
  static constexpr int kForwardKey = 5;
  static constexpr UINT kForwardBitmap = 20215;
  static constexpr UINT kBackBitmap = 20216;

  CMastWizardPage(UINT dialogId, int page, CMastMeasurements& record, CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  int GetPageNumber() const { return m_nPage; }
  CMastMeasurements& GetRecord() { return m_record; }

 protected:
  // Runs the next page; false leaves this page open.
  bool Chain();
  // Esc: at once when nothing changed, otherwise after the abandon question.
  void Abandon(bool unchanged);
  void End(INT_PTR result);
  void SetKey(int index, const std::string& caption, UINT bitmap);

  const int m_nPage;
  CMastMeasurements& m_record;
};

class CWelcomeDialog : public CMastWizardPage {
 public:
  static constexpr UINT kDialogId = 20560;
  CWelcomeDialog(CMastMeasurements& record, CWnd* parent) : CMastWizardPage(kDialogId, 0, record, parent) {}
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;

 private:
  CBitmapFloatingPage m_picture;
};

class CBoltHolesDialog : public CMastWizardPage {
 public:
  static constexpr UINT kDialogId = 1081;
  static constexpr int kTree = 813;
  static constexpr UINT kCheckStrip = 20280;
  static constexpr UINT kToggleBitmap = 20281;

  CBoltHolesDialog(CMastMeasurements& record, CWnd* parent) : CMastWizardPage(kDialogId, 1, record, parent) {}
  void OnAfterInit() override;
  void OnOK() override;
  void SoftkeyReleased(int index) override;
  // Toggles the selected hole.
  void ToggleSelected();
  bool SelectHole(int hole);

 private:
  void UpdateForwardKey();
  CTreeCtrl m_tree;
  CImageList m_images;
};

// The height point choice, stepped in the order the points are offered: the receiver's lower
// housing (3), the centre of either target (4, then 0 where the machine supports it), the
// measure-up tool (1), the mast top (2). Points below the minimum are skipped.
class CHeightPointEdit : public CCStringLabelledEnumEdit {
 public:
  static constexpr int kOrder[] = {3, 4, 0, 1, 2};
  CHeightPointEdit() : CCStringLabelledEnumEdit(0, 4, 1) {}
  void Increment(int steps) override { Step(steps); }
  void Decrement(int steps) override { Step(-steps); }

 private:
  void Step(int steps);
};

class CMeasurementsDialog : public CMastWizardPage {
 public:
  static constexpr UINT kDialogId = 20561;
  static constexpr int kList = 20547;
  static constexpr int kValueLabel = 20588;
  static constexpr int kValueEdit = 20551;
  static constexpr int kUnit = 20546;
  static constexpr int kPointLabel = 20556;
  static constexpr int kPointEdit = 20552;
  static constexpr UINT kPreviousBitmap = 20549;
  static constexpr UINT kNextBitmap = 20550;
  static constexpr UINT kHeightPointItem = 0x103;
  static constexpr int kLeftMast = 49;
  static constexpr int kRightMast = 50;

  CMeasurementsDialog(CMastMeasurements& record, CWnd* parent);
  ~CMeasurementsDialog() override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  BOOL PreTranslateMessage(MSG* message) override;
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  // The list: each item's code and its text.
  struct SItem {
    UINT m_nCode;
    std::string m_strLabel;
  };
  const std::vector<SItem>& GetItems() const { return m_items; }
  int GetSelected() const { return m_nSelected; }
  std::string GetItemValueText(int index) const;
  void Select(int index);
  // Commits the shown editor; false leaves the item selected.
  bool CommitCurrentItem(bool quiet);
  // For tests: in the program the operator types the text.
  void SetEditText(const std::string& text);
  CHeightPointEdit& GetPointEdit() { return m_pointEdit; }
  bool IsMoving() const { return m_pRequest != nullptr; }
  const std::shared_ptr<const CRequest>& GetHeldRequest() const { return m_pRequest; }

  static int KindOf(UINT code) { return static_cast<int>(code >> 16); }
  static int HoleOf(UINT code) { return static_cast<int>((code >> 8) & 0xff); }
  static int SlotOf(UINT code) { return (code & 2) ? 0 : 1; }

 private:
  void BuildList();
  std::string ValueText(UINT code) const;
  bool ValidateAndStore(int kind, int hole, int slot, bool quiet);
  bool CheckInFromBladeTip(double value, double width);
  void UpdateMastSoftkeys();
  void Move(bool raise);
  void SelectKind(int kind);
  double Scale(int kind) const;

  std::vector<SItem> m_items;
  CCustomList m_list;
  CQM_Edit m_edit;
  CHeightPointEdit m_pointEdit;
  int m_nSelected = -1;
  CDialogDistanceValueScalerFormatter m_distance;
  std::unique_ptr<CActionMessageWindow> m_message;
  std::shared_ptr<const CRequest> m_pRequest;
  bool m_bLeftUsable = false;
  bool m_bRightUsable = false;
  int m_nLeftState = 4;
  int m_nRightState = 4;
  int m_nOutstanding = 0;
  bool m_bFailureShown = false;
  DWORD m_dwLastConnectionInfo = 0;
};

// The three finish pages: complete (3), no measurements (4), incomplete (5).
class CFinishDialog : public CMastWizardPage {
 public:
  static constexpr UINT kDialogId = 20562;
  CFinishDialog(CMastMeasurements& record, CWnd* parent, UINT dialogId = kDialogId, int page = 3)
      : CMastWizardPage(dialogId, page, record, parent) {}
  void OnAfterInit() override;
  void OnOK() override { End(IDOK); }

 private:
  CBitmapFloatingPage m_picture;
};
class CFinishNoMeasurementsDialog : public CFinishDialog {
 public:
  static constexpr UINT kDialogId = 20563;
  CFinishNoMeasurementsDialog(CMastMeasurements& record, CWnd* parent) : CFinishDialog(record, parent, kDialogId, 4) {}
};
class CFinishIncompleteDialog : public CFinishDialog {
 public:
  static constexpr UINT kDialogId = 1085;
  CFinishIncompleteDialog(CMastMeasurements& record, CWnd* parent) : CFinishDialog(record, parent, kDialogId, 5) {}
};

}  // namespace dimensions
