#pragma once
// The beeper's options: each sound event in a tree (group members under their group switch),
// switched on or off with soft key 1, heard with "Test" (soft key 6), and the volume stepped with
// soft key 3 where the control box's beeper volume can be adjusted. The dialog edits the
// program's one beeper in place, so a change is heard at once; OK saves the beeper's settings,
// Esc (after asking when something changed) reloads the stored ones. Which events are listed
// follows the facts the program gives of its machine. UI thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/toolkit/Beeper.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "host/mfc/Ctrls.h"

namespace preferences {

// What decides which events are listed and what the grade events call the tool.
struct SBeeperFacts {
  bool m_bAllOptionsForced = false;
  bool m_bControlBoxType2 = false;
  bool m_bMastSensor1Or2 = false;
  bool m_bAutomaticControls = false;
  bool m_bPositioningMast = false;
  bool m_bTotalStation = false;
  bool m_bSonicTracer = false;
  bool m_bLaserReceiver = false;
  bool m_bLaserCatcher = false;
  bool m_bTotalStationMeasureUp = false;
  // "bucket", "drum" or "blade".
  std::string m_strTool = "blade";
  // When set, an event is listed only when this answers true: a program whose beeper keeps only
  // some of the events offers no switch that its settings would not keep.
  std::function<bool(int event)> m_keepsEvent;
};

// The events listed, in tree order.
std::vector<int> GetListedBeeperEvents(const SBeeperFacts& facts);
std::string GetBeeperEventName(int event);
// With %1 replaced by the tool.
std::string GetBeeperEventDescription(int event, const std::string& tool);

class CConfigureBuzzerDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 20559;
  static constexpr int kTree = 20553, kDescription = 20589, kHelp = 20588;
  static constexpr int kSwitchKey = 0, kVolumeKey = 2, kTestKey = 5;
  // The volume key's pictures for levels 1 (up to 33), 2 (up to 66) and 3.
  static constexpr UINT kVolumePictures[3] = {20700, 20701, 20702};
  static constexpr UINT kBitmapStrip = 20280, kTickCrossPicture = 20281;

  CConfigureBuzzerDialog(CBeeper& beeper, SBeeperFacts facts);
  ~CConfigureBuzzerDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CTreeCtrl& GetTree() { return m_tree; }
  // The event of the highlighted item; CBeeper::eNoBeep when none.
  int GetHighlightedEvent() const;
  // Selects the item of an event; false when it is not listed.
  bool HighlightEvent(int event);
  // The tree picture of an event's item; -1 when it is not listed.
  int GetImage(int event) const;

 private:
  void OnHighlightChanged();
  void RedrawImages();
  int ImageFor(int event) const;
  void ShowVolume();

  CBeeper& m_beeper;
  SBeeperFacts m_facts;
  CTreeCtrl m_tree;
  CIconStatic m_help;
  CQM_ImageList m_images;
  std::map<int, HTREEITEM> m_items;
  bool m_bInitialised = false;
};

}  // namespace preferences
