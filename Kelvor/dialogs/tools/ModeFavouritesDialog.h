#pragma once
// "Mode Favorites": the operator ticks the guidance modes (system types) the mode soft key is to
// step between; the unticked ones are the excluded list. The modes come from a facts function
// the program hands over (read again on UI event 157, a change of the connected devices); the
// current mode is always listed. OK refuses to exclude every mode. When the dialog goes it
// stores the program-wide list (SaveModeFavourites: only while favourites are supported), so
// an accepted list is stored and after Esc the unchanged one is written back. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "host/mfc/Ctrls.h"

namespace tools {

struct SModeFavouritesFacts {
  std::vector<int> m_available;   // the system types available for the machine type, in order
  int m_nMachineSystemType = 46;  // the machine type's own system type (46: none)
  int m_nCurrent = 46;            // the current system type
  std::function<std::string(int systemType)> m_name;
};

class CModeFavoritesDialogImpl : public UI::CSubscribingDialog<MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>>,
                                                               CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 6018;
  static constexpr int kTree = 813;
  static constexpr UINT kMarks = 20280;
  static constexpr UINT kToggleIcon = 20281;
  static constexpr int kToggleKey = 0;  // soft key 1
  static constexpr int kNoSystemType = 46;
  static constexpr unsigned int kDevicesChanged = 157;

  explicit CModeFavoritesDialogImpl(std::function<SModeFavouritesFacts()> facts, CWnd* parent = nullptr);
  ~CModeFavoritesDialogImpl() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;

  int GetChosenMode() const { return m_nChosen; }
  // The modes listed, in tree order, and whether each is ticked.
  std::vector<std::pair<int, bool>> GetListed() const;
  CTreeCtrl& GetTree() { return m_tree; }

 private:
  void Fill();
  static bool IsTicked(const CTreeCtrl& tree, HTREEITEM item);

  std::function<SModeFavouritesFacts()> m_facts;
  std::vector<uint32_t> m_excluded;  // as loaded
  int m_nChosen = kNoSystemType;
  bool m_bChanged = false;
  CTreeCtrl m_tree;
  CImageList m_images;
};

// The configuration menu's favourite modes: runs the dialog over the program's modes; its result,
// the chosen mode in *selected after OK.
int RunModeFavourites(std::function<SModeFavouritesFacts()> facts, int* selected);

}  // namespace tools
