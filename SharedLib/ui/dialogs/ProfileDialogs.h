#pragma once
// The 2D excavator profile dialogs: the selection dialog, in which the operator picks the active
// profile and creates, edits and deletes profiles, and the editor, in which the points of one
// profile are set with the arrow keys and recorded with the bucket. A profile is one file in the
// profile folder, named after the profile; the names come from the folder's listing or from the
// name dialog, which refuses anything that could leave the folder.
//
// The editor records bucket points only from excavator positions that are fresh (younger than
// kBucketMaxAgeMs) and whose arm sensors report no error; while the position is stale or not good
// enough for automatic control the "Use Bucket" / "Point Here" key is blank and does nothing.
// UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/dialogs/ProfileArrowSteps.h"
#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "SharedLib/ui/dialogs/ProfileViewControl.h"
#include "host/mfc/Ctrls.h"

// What the selection dialog publishes: configuration change 72 (the active profile changed).
inline constexpr int kActiveProfileChanged = 72;

class CProfileSelectionDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kTemplate = 4312;
  static constexpr int kList = 4313;
  static constexpr int kView = 4314;
  static constexpr int kGap = 5;

  CProfileSelectionDialog();
  ~CProfileSelectionDialog() override;

  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int position) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const std::string& GetCurrentName() const { return m_strCurrent; }
  size_t GetProfileCount() const { return m_profiles.size(); }
  CListBox& GetList() { return m_list; }

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  void OnBeforeInit() override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;

 private:
  void LoadProfiles();
  void FillList();
  void OnSelectionChanged();
  // The selected profile; null for "[None]" or no selection.
  std::shared_ptr<CProfileEditingModel> Selected() const;
  void SetEditKeys(bool shown);
  void StoreSelection();
  void CreateNew();
  void EditSelected();
  void DeleteSelected();

  CListBox m_list;
  std::unique_ptr<CProfileDisplay> m_pView;
  std::vector<std::shared_ptr<CProfileEditingModel>> m_profiles;
  std::string m_strCurrent;
  bool m_bActiveEdited = false;
  bool m_bSubscribed = false;
  bool m_bBoxShown = false;
};

class CProfileEditor : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kTemplate = 4313;
  static constexpr int kView = 4314;
  static constexpr int kDescription = 3468;
  static constexpr UINT kForwardBitmap = 20216;
  static constexpr UINT kBackBitmap = 20479;
  // A bucket position older than this counts as absent.
  static constexpr DWORD kBucketMaxAgeMs = 1000;
  static constexpr DWORD kBucketCheckMs = 250;
  // Bytes the storage must have free for a profile to be saved.
  static constexpr ULONGLONG kMinimumFreeBytes = 4096;
  // The nine arm sensors whose error makes the bucket point unusable.
  static constexpr uint32_t kArmSensorErrors = 0x1FF;

  explicit CProfileEditor(std::shared_ptr<CProfileEditingModel> profile);
  ~CProfileEditor() override;

  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int position) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  bool IsChanged() const { return m_bChanged; }
  bool IsRecording() const { return m_bRecording; }
  bool IsOriginMessageShown() const { return m_pOriginMessage != nullptr; }
  const std::shared_ptr<CProfileEditingModel>& GetProfile() const { return m_pProfile; }

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  void OnBeforeInit() override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;

 private:
  void Redraw();
  void RefreshKeys();
  void SetKey(int position, const std::string& caption, UINT bitmap = 0);
  void SetBucketKeyBlanked(bool blanked);
  void HideOriginMessage();
  bool Save();

  std::shared_ptr<CProfileEditingModel> m_pProfile;
  std::unique_ptr<CProfileDisplay> m_pView;
  std::unique_ptr<CProfileDisplay> m_pDescription;
  int m_nBucketFocus = 2;
  int m_nOriginSet = 0;
  bool m_bNewProfile = false;
  bool m_bChanged = false;
  bool m_bMirrored = false;
  bool m_bRecording = false;
  bool m_bBucketKeyBlanked = false;
  bool m_bSubscribed = false;
  std::unique_ptr<CActionMessageWindow> m_pOriginMessage;
  std::string m_strBucketCaption = "Use\nBucket";
  CProfileArrowSteps m_arrowSteps;
  DWORD m_dwLastBucketTick = 0;
  DWORD m_dwLastGoodPositionTick = 0;
  bool m_bHadGoodPosition = false;
  std::shared_ptr<CThreadedTimer> m_pBucketTimer;
};
