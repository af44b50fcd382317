#pragma once
// "Select Design File": the design folders of the data card with their kinds, and "[None]". The
// operator chooses the design the machine is guided to, creates level, slope and map designs,
// edits level and slope designs and toggles the road side slope; the program opens it in
// automatic mode to reload the last design at start-up.
//
// Choosing a design hands it over to the navigation processor: positions are suspended, every
// module drops the old design (tracked notification 0, which the navigation processor answers
// after unloading; its reply brings notification 1), and on the reply of 1 the new design is
// published. The dialog shows "Loading design. Please wait ..." until configuration change 6
// reports the load result. Positions are resumed on every way out. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/design/DesignHandOver.h"
#include "Kelvor/dialogs/design/DesignList.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"

class CActionMessageWindow;

namespace design {

class CSelectDesignFileDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 32;
  static constexpr int kListControl = 220;
  static constexpr int kLoadingText = 165;
  static constexpr UINT kPostedOK = 5120;
  static constexpr int kAutomatic = 0;
  static constexpr int kOperator = 1;
  static constexpr UINT kNoneText = 20058;

  CSelectDesignFileDialog(CWnd* parent, int openMode);
  ~CSelectDesignFileDialog() override;

  BOOL OnInitDialog() override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> reply) override;
  void ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> entities) override;

  // The load results of configuration change 6.
  void OnDesignLoadResult(unsigned int result);

  CTwoColumnListBox& GetList() { return m_list; }
  const CDesignList& GetDesignList() const { return m_designs; }
  bool IsLoading() const { return m_bLoading; }
  bool IsCancelRequested() const { return m_bCancelRequested; }
  bool IsWaitingForLinework() const { return m_bWaitingForLinework; }
  bool ArePositionsSuspended() const { return m_handOver.IsSuspended(); }
  int GetSelectedIndex() const { return m_nSelectedIndex; }
  const std::string& GetSelectedName() const { return m_strSelectedName; }
  int GetSelectedKind() const { return m_nSelectedKind; }

  bool SelectDesignByName(const std::string& name);

 private:
  void BuildDesignList();
  void ClearDesignList();
  int FindDesignIndex(const std::string& name) const;
  std::string CurrentDesignName() const;
  void OnDesignSelectionChanged();
  void SetCreateSoftkeys();
  void SetEditSoftkey();
  void UpdateSideSlopeSoftkey(bool shown);
  void EnterLoadingState();
  void LeaveLoadingState();
  void StartHandOver();
  void OnUnloaded();
  void DeselectAfterUnload();
  void ReselectLoadedDesign();
  void FinishSuccessfulLoad();
  void OnLineworkLoaded();
  void RunLineSelection(int mode);
  bool CanCreateDesign();
  void CreateDesign(int key);
  void EditSelectedDesign();
  void ToggleSideSlope();
  bool JXDHasType1Surface(int row) const;
  void EndWith(INT_PTR result);

  const int m_nOpenMode;
  CTwoColumnListBox m_list;
  CDesignList m_designs;
  SDesignPrefixes m_prefixes;
  CDesignHandOver m_handOver;
  std::unique_ptr<CActionMessageWindow> m_pTransient;
  std::string m_strLoadedName;
  std::string m_strSideSlopeCaption;
  int m_nCurrentIndex = -1;
  int m_nSelectedIndex = -1;
  std::string m_strSelectedName;
  int m_nSelectedKind = eListKindNone;
  bool m_bLoading = false;
  bool m_bCancelRequested = false;
  bool m_bUnloadInProgress = false;
  // An Esc during the unload loads the design that was in use again instead of the chosen one.
  bool m_bRestoringDesign = false;
  bool m_bDesignEdited = false;
  bool m_bEditPending = false;
  bool m_bWaitingForLinework = false;
  bool m_bSubscribed = false;
  bool m_bEntitiesSubscribed = false;
};

}  // namespace design
