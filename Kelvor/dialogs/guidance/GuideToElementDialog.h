#pragma once
// "Guide to Horizontal Alignment": the line horizontal guidance follows. The list offers the
// loaded design's elements at their offset indexes, the dynamic-lift alignments, the named
// alignments nearest the machine first, automatic selection of the road alignment, a line picked
// on the plan view (the graphical selection inside the dialog), a 3D line and none. OK stores the
// choice (Common\Options\OnlineGuidance ElementID and AutoSelectElement) and announces it with
// configuration change 7. UI thread only.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/GraphicalScreenControl.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "host/mfc/Ctrls.h"

class CCrossSectionDesignEntities;
class CNamedAlignmentCollection;

namespace guidance {

// Waits once for the next message of type T: subscribes, waits at most the given time for one
// to be published, and unsubscribes. The message arrives on the publishing thread.
template <class T>
class CWaitForMessage : public CMessageTrigger {
 public:
  ~CWaitForMessage() override { Unsubscribe(); }

  // The message published while waiting, or null when none came in time.
  std::shared_ptr<const T> Wait(DWORD milliseconds) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_pMessage.reset();
      m_bArrived = false;
    }
    SubscribeToMessage<T>(this);
    m_bSubscribed = true;
    std::shared_ptr<const T> message;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_arrived.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bArrived; });
      message = std::move(m_pMessage);
    }
    Unsubscribe();
    return message;
  }

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const T> message) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_bArrived) return;
      m_pMessage = std::move(message);
      m_bArrived = true;
    }
    m_arrived.notify_all();
  }

 private:
  void Unsubscribe() {
    if (!m_bSubscribed) return;
    m_bSubscribed = false;
    UnsubscribeFromMessage<T>(this);
  }

  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::shared_ptr<const T> m_pMessage;
  bool m_bArrived = false;
  bool m_bSubscribed = false;
};

using CGuideToElementMessages =
    MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>, MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>>>;

class CGuideToElementDialog
    : public UI::CSubscribingDialog<CGuideToElementMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 37;
  static constexpr int kTallList = 135;
  static constexpr int kShortList = 136;
  static constexpr int kOneLineStatic = 167;
  static constexpr int kTwoLineStatic = 170;
  static constexpr int kSelectionControl = 660;

  // The codes the rows carry besides offset indexes and named alignments (id + kNamedBase).
  static constexpr LONG kAutoSelect = 0x7FFFFFFC;
  static constexpr LONG k3DLine = 0x7FFFFFFD;
  static constexpr LONG kPlanLine = 0x7FFFFFFE;
  static constexpr LONG kNone = 0x7FFFFFFF;
  static constexpr LONG kNamedBase = 0x8000;
  // How long the dialog waits for the design's cross section when it opens.
  static constexpr DWORD kCrossSectionWaitMs = 500;
  // The half length of the line across the guided line that finds the named alignments.
  static constexpr double kSearchHalfLength = 100;

  explicit CGuideToElementDialog(CWnd* parent);

  // The list and the static in use, the rows' codes top down and the caption.
  CListBox& GetList() { return *m_pList; }
  std::vector<LONG> GetRowCodes() const;
  std::string GetStaticText() const;
  std::string GetCaption();
  bool IsGraphicalSelectionShown() const { return m_bGraphicalShown; }
  // Where the named alignments are looked for (tests give their own); the program keeps the
  // process's.
  void SetNamedAlignments(CNamedAlignmentCollection* collection) { m_pNamedAlignments = collection; }

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) override;

 private:
  int AddRow(const std::string& text, LONG code, int at = -1);
  void FillList();
  void AddElementRows(const CCrossSectionDesignEntities* entities);
  void AddNamedAlignmentRows();
  void SelectCurrentRow();
  void UpdateDescription();
  void StartGraphicalSelection();
  void EndGraphicalSelection(unsigned int result);
  void SetStaticText(const std::string& text);
  void EndWith(int result);
  void CloseForDesignChange();

  int m_nModel = 0;
  CListBox m_tallList;
  CListBox m_shortList;
  CListBox* m_pList = &m_tallList;
  int m_nStatic = kOneLineStatic;
  int m_nInitialRow = -1;
  bool m_bGraphicalShown = false;
  bool m_bAutoSelectRow = false;
  bool m_bGraphicalChanged = false;
  bool m_bDescriptions = false;
  bool m_bListAvailable = true;
  bool m_bEnded = false;
  bool m_bHaveNamedAlignments = false;
  std::shared_ptr<const CNamedAlignmentNameList> m_pNames;
  CNamedAlignmentCollection* m_pNamedAlignments = nullptr;
  CGraphicalScreenControl m_selection;
};

}  // namespace guidance
