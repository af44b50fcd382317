// The run screen's soft keys: each shown key's label, what a release and a long press do, and the
// simple UI events and configuration changes that relabel them.

#include <cmath>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "Kelvor/runscreen/SoftkeyPictures.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "NavigationEngineLib/guidance/ActiveProfile.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/units/Utilities.h"
#include "settings/access/SettingsAccessors.h"

namespace {
// The flip and origin keys act only on a loaded profile that has points.
bool HasProfileWithPoints(const CActiveProfile* active) {
  // The checks run left to right, so a null active profile or one with no profile inside gives
  // false, and callers may dereference m_pActiveProfile once this returns true.
  return active && active->m_pProfile && active->m_pProfile->HasPoints();
}

bool PictureKeys(const SSoftkeyFacts& f) { return f.m_nControlBoxType == 2 || f.m_nControlBoxType == 3; }
// Picture keys on a 2D system.
bool PictureMode(const SSoftkeyFacts& f) { return PictureKeys(f) && f.m_bIs2DSystemType; }
// With compact labels the depth, slope, dual slope and origin keys show just their number, and the
// profile key's text is left alone. Control box type 1 never gets them, whatever the run screen.
bool CompactLabels(const SSoftkeyFacts& f) { return f.m_nControlBoxType != 1 && f.m_bHas2DExcavatorRunScreen; }

// The picture of the table for the key, shown with an empty caption; false when there is none.
bool ShowPicture(CSoftkeyButton& key, uint32_t pictureKey) {
  // Zero from the table means no picture. The key is then left untouched, so a caller can write
  // its text label in the same statement. On success the old caption is cleared, so text meant to
  // lie over the picture has to be set after this call.
  const uint32_t picture = ResolveSoftkeyPicture(pictureKey);
  if (!picture) return false;
  key.SetBitmapId(picture);
  key.SetCaption(std::string(), 0);
  return true;
}

std::string Text(UINT id) { return LoadResourceString(id); }

}  // namespace

// The box shown while a touch point is pending. It listens on the message bus for simple UI event
// 152 and closes itself with IDOK, so the same event that opens the box through OnSimpleUIEvent
// also accepts the touch point when it comes a second time.
class CDisplayManager::CTouchPointMessageBox final : public CWindowsMessageHandlerAdapter<CQM_MessageBox> {
 public:
  // "Touch Point", "Touch Point Initiated" and what to do next.
  CTouchPointMessageBox() : CWindowsMessageHandlerAdapter<CQM_MessageBox>(4333, 4334, 4335) {}
  // The subscription holds this object's address, so it must be gone before the object is. The box
  // lives on the stack of RunTouchPoint, and this covers the paths on which OnBoxDestroyed did not
  // run.
  ~CTouchPointMessageBox() override { Unsubscribe(); }

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override {
    // An event can only end the dialog while its window exists, hence the handle check next to the
    // null check.
    if (payload && static_cast<int>(payload->GetEvent()) == 152 && m_hWnd) EndDialog(IDOK);
  }

 protected:
  // Subscribing waits until the box has its window. Dropping any earlier subscription first keeps
  // it to a single one, so an event is not handled twice.
  void OnBoxInitialised() override {
    Unsubscribe();
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  }
  void OnBoxDestroyed() override { Unsubscribe(); }

 private:
  void Unsubscribe() { UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this); }
};

// Opens the touch point box and publishes how it went: change 66 at the start, then 67 for OK or
// 68 for anything else. The box is modal but messages still arrive while it is open, so this
// method can be entered again; m_pTouchPointBox makes that second call return at once.
void CDisplayManager::RunTouchPoint() {
  const std::shared_ptr<CSoftkeyButton>& key = GetKey(ESoftkeySlot::eTouchPoint);
  if (m_pTouchPointBox || !key) return;
  // The function key gives the position in the shown row: F1 is 0 and F3 is 2. The key must be the
  // very one standing at that position now, so a touch point key that exists but is not on the
  // current row starts nothing.
  const int position = static_cast<int>(key->GetVirtualKey()) - VK_F1;
  if (position < 0 || position >= 6 || m_shown[static_cast<size_t>(position)] != key) return;
  CTouchPointMessageBox box;
  m_pTouchPointBox = &box;
  PublishConfigurationChange(static_cast<EConfigurationChange>(66), 0);
  const INT_PTR answer = box.DoModal();
  // The pointer refers to a local object and is cleared straight after the modal loop, before the
  // box goes out of scope and before the result is published to others.
  m_pTouchPointBox = nullptr;
  if (answer == IDOK) {
    Log(eTraceInfo, "Touch point accepted");
    PublishConfigurationChange(static_cast<EConfigurationChange>(67), 0);
  } else {
    Log(eTraceInfo, "Touch point abandoned");
    PublishConfigurationChange(static_cast<EConfigurationChange>(68), 0);
  }
}

// The accept goes out at once; "Laser Accepted" stays for at least a second without holding the
// UI thread, with the display area in its other mode until the message goes.
void CDisplayManager::AcceptLaser() {
  PublishConfigurationChange(static_cast<EConfigurationChange>(70), 0);
  // The mode is read before it is flipped, because the callback has to put back this value and not
  // the flipped one.
  const bool mode = m_pServices->IsChildControlInSecondMode();
  m_pServices->FitChildControlToClient(!mode);
  CActionMessageWindow message(GetMainWindow());
  // The callback is in place before the message is shown or told to hide, so its removal cannot be
  // missed. It holds the services weakly: if they are gone by the time the message goes, nothing
  // is restored and their life is not prolonged.
  message.WhenRemoved([services = std::weak_ptr<CDisplayManagerServices>(m_pServices), mode] {
    if (const auto alive = services.lock()) alive->FitChildControlToClient(mode);
  });
  message.ShowText(4365);
  message.Hide(1000);
}

// The label rules of the run screen's keys, one row a command: each row's handler writes the
// key's caption, value text, picture and colour from the facts last read.
struct CSoftkeyLabelRules {
  using M = CDisplayManager;
  using Handler = void (*)(M& m, CSoftkeyButton& key);
  struct Row {
    UINT command;
    Handler handler;
  };
  // A key that shows its picture in picture mode and its prefix otherwise.
  struct PictureRow {
    UINT command;
    uint32_t picture;
    int option;  // the operator option that colours the prefix; kNoColour: none
  };
  static constexpr int kNoColour = -1;
  static const Row kRows[];
  static const PictureRow kPictureRows[];

  // kNoColour gives colour 0 without asking for any option's state.
  static COLORREF Colour(const M& m, int option) {
    return option == kNoColour ? 0 : GetOperatorOptionSoftkeyState(m.m_facts, option);
  }

  static void Focus(M& m, CSoftkeyButton& key) {
    static const UINT kNames[3] = {20308, 20309, 4295};
    static const uint32_t kPictures[3] = {150, 154, 153};
    const SSoftkeyFacts& f = m.m_facts;
    // A focus outside 0 to 2 is labelled as 0, which also keeps both table lookups in range.
    const int focus = f.m_nBladeFocus >= 0 && f.m_nBladeFocus <= 2 ? f.m_nBladeFocus : 0;
    if (!PictureKeys(f) || !ShowPicture(key, kPictures[focus])) key.SetValueText(Text(kNames[focus]), Colour(m, 92));
  }

  // The loaded design's folder, "None" without one.
  static void Design(M& m, CSoftkeyButton& key) {
    const SSoftkeyFacts& f = m.m_facts;
    key.SetValueText(f.m_strDesignFolderName.empty() ? Text(1269) : f.m_strDesignFolderName, 0);
  }

  static void Laser(M& m, CSoftkeyButton& key) {
    const bool used = m.m_facts.m_bLaserUsedForGuidance;
    if (!ShowPicture(key, used ? 160 : 161)) key.SetValueText(Text(used ? 2084 : 2085), Colour(m, 174));
  }

  // The log data key's status word: mapping refused, card full, paused, loading or on / off.
  static std::string LogStatus(M& m, CSoftkeyButton& key, bool* pictured) {
    const SSoftkeyFacts& f = m.m_facts;
    const int mode = f.m_nTerrainRecordingMode;
    // Recording between points needs the guidance to allow it; ToggleTerrainRecording tests the
    // same pair and ignores the key in that state.
    if (m.m_bMappingBetweenPoints && !f.m_bMappingAllowedByGuidance) return Text(2864);
    std::string status;
    if (m.m_pServices->IsStorageCardFull())
      status = Text(2544);
    else if (mode != 0 && f.m_bCoveragePaused)
      status = Text(2500);
    else if (mode != 0 && f.m_bCoverageLoading)
      status = Text(20199);
    *pictured = mode >= 1 && mode <= 5 && ShowPicture(key, m.m_bRecordingOn ? 163 : 164);
    // Mode 2 has its own pair of words; the other modes share the common on and off pair. The word
    // is used only when there is neither a picture nor a warning, since the picture itself already
    // tells on from off.
    const UINT onOff = mode == 2 ? (m.m_bRecordingOn ? 2496 : 2494) : (m.m_bRecordingOn ? 2493 : 2495);
    if (!*pictured && status.empty()) status = Text(onOff);
    return status;
  }

  static void LogData(M& m, CSoftkeyButton& key) {
    const SSoftkeyFacts& f = m.m_facts;
    const int mode = f.m_nTerrainRecordingMode;
    // Modes above 8 have no entry in the label table, and mode 5 needs a design folder and a
    // method from 0 to 6. Otherwise the caption is blanked, but the option's colour is still
    // applied.
    if (mode > 8 || (mode == 5 && (!f.m_bHasDesignFolderName || !(f.m_nMethod >= 0 && f.m_nMethod <= 6)))) {
      key.SetCaption(std::string(), Colour(m, 113));
      return;
    }
    // Modes 0 and 6 to 8 have no label, so the key shows the status alone. Mode 3 with recording
    // on and no picture or warning gives text 2491 followed by text 2493.
    static const UINT kLabels[9] = {0, 2489, 2490, 2491, 2492, 2522, 0, 0, 0};
    const std::string label = kLabels[mode] ? Text(kLabels[mode]) : std::string();
    bool pictured = false;
    // LogStatus may set the picture and clear the caption on the way, so it has to run before the
    // caption is written below.
    const std::string status = LogStatus(m, key, &pictured);
    // The picture names the log; beside it the caption is the status word alone.
    key.SetCaption(label.empty() || pictured ? status : label + status, Colour(m, 113));
  }

  static void PositioningDevice(M& m, CSoftkeyButton& key) {
    const int mast = m.m_facts.m_nMastSensorType;
    // The mast sensor type picks the operator option that colours the key: 3 gives option 119, 4
    // and 5 give 140, 1 and 2 give 139. Any other type leaves it without an option colour.
    const int option = mast == 3 ? 119 : (mast == 4 || mast == 5) ? 140 : (mast == 1 || mast == 2) ? 139 : kNoColour;
    // Over its device's picture the key carries no text; only the colour changes.
    key.SetCaption(key.GetBitmapId() ? std::string() : key.GetPrefix(), Colour(m, option));
  }

  static void Toggle(M& m, CSoftkeyButton& key) {
    // The picture follows the target cross slope, whose sign the release of this key reverses.
    key.SetBitmapId(GetCrossSlopePictureId(m.m_facts.m_dTargetCrossSlope, true));
    key.SetCaption(std::string(), 0);
  }

  static void Depth(M& m, CSoftkeyButton& key) {
    const SSoftkeyFacts& f = m.m_facts;
    // Memories are counted from zero and shown from one, so memory 0 reads "1". The slope and dual
    // slope keys do the same.
    const std::string number = std::to_string(f.m_nDepthMemory + 1);
    key.SetCaption(
        CompactLabels(f) ? number : FormatString2(key.GetPrefix(), number, FormatDistanceText(f.m_dDepthMemory, true)),
        0);
  }

  static void Slope(M& m, CSoftkeyButton& key) {
    const SSoftkeyFacts& f = m.m_facts;
    const std::string number = std::to_string(f.m_nSlopeMemory + 1);
    // The memory holds an angle in radians while the formatter takes a ratio, hence the tangent:
    // about 0.7854 becomes 1.0, a one-to-one slope.
    const std::string slope = FormatSlopeWithSymbol(std::tan(f.m_dSlopeMemory), f.m_nSlopeUnits);
    key.SetCaption(CompactLabels(f) ? number : FormatString2(key.GetPrefix(), number, slope), 0);
  }

  static void DualSlope(M& m, CSoftkeyButton& key) {
    const SSoftkeyFacts& f = m.m_facts;
    const std::string number = std::to_string(f.m_nDualSlopeMemory + 1);
    key.SetCaption(CompactLabels(f) ? number : FormatString1(key.GetPrefix(), number), 0);
  }

  static bool ProfileLoaded(const M& m) { return m.m_pActiveProfile && m.m_pActiveProfile->m_pProfile; }

  static void Origin(M& m, CSoftkeyButton& key) {
    // Zero stands for no loaded profile. With one loaded the zero-based origin is shown from one,
    // so the first point reads 1.
    const std::string n = std::to_string(ProfileLoaded(m) ? m.m_pActiveProfile->m_nOrigin + 1 : 0);
    key.SetCaption(CompactLabels(m.m_facts) ? n : FormatString1(key.GetPrefix(), FormatString1(Text(4378), n)), 0);
  }

  static void Profile(M& m, CSoftkeyButton& key) {
    // A compact key has no room for a name that a number could replace, so it returns with
    // whatever caption it has.
    if (CompactLabels(m.m_facts)) return;
    key.SetCaption(
        FormatString1(key.GetPrefix(), ProfileLoaded(m) ? m.m_pActiveProfile->m_strProfileName : std::string()), 0);
  }

  static void Sensors(M& m, CSoftkeyButton& key) {
    // The cast is unchecked: command 5195 must only be given to a key made as a
    // CVerticalSetupSoftkeyButton.
    m.UpdateSensorsKeyIcons(static_cast<CVerticalSetupSoftkeyButton&>(key));
  }

  static void Proofing(M& m, CSoftkeyButton& key) {
    if (!ShowPicture(key, m.m_bProofing ? 169 : 170))
      key.SetValueText(Text(m.m_bProofing ? 2493 : 2495), Colour(m, 154));
  }

  static void RecordPoint(M& m, CSoftkeyButton& key) {
    if (!ShowPicture(key, 165)) key.SetCaption(key.GetPrefix(), Colour(m, 210));
  }

  // Mode 0, 1 or 2 indexes both tables; a value outside that range leaves the key as it was.
  // CycleMappingMode steps through the same three values.
  static void Mapping(M& m, CSoftkeyButton& key) {
    static const uint32_t kPictures[3] = {164, 5673, 163};
    static const UINT kWords[3] = {2495, 5522, 2493};
    const int mode = m.m_facts.m_nCompactionMappingMode;
    if (mode < 0 || mode > 2) return;
    if (!ShowPicture(key, kPictures[mode])) key.SetValueText(Text(kWords[mode]), Colour(m, 113));
  }

  static void PictureKey(M& m, CSoftkeyButton& key, const PictureRow& row) {
    if (!PictureMode(m.m_facts) || !ShowPicture(key, row.picture))
      key.SetCaption(key.GetPrefix(), Colour(m, row.option));
  }

  static void HorizontalOffset(M& m, CSoftkeyButton& key) {
    const std::string name = GetSelectedElementText();
    // An absent line can come as an empty string or as the resource word for none. The word is
    // compared in its loaded form, so both sides have to come from the same language's resources.
    const bool none = name.empty() || name == Text(1269);
    // A key that carries its picture (picture keys: 146 itself on a blade machine) shows only the
    // line's name over it.
    const uint32_t picture = ResolveSoftkeyPicture(146);
    if (picture != 0) {
      key.SetBitmapId(picture);
      key.SetCaption(none ? std::string() : name, Colour(m, 95));
    } else {
      key.SetCaption(none ? Text(20283) : Text(20284) + name, Colour(m, 95));
    }
  }

  // The vertical offset's value on the working surface it applies to, and that surface's picture.
  static std::string VerticalOffsetValue(const SSoftkeyFacts& f, uint32_t* picture) {
    *picture = 148;
    // The picture is set to the default 148 before this return, so the caller has a valid key to
    // look up even when no value applies.
    if (f.m_nMethod < 0 || f.m_nMethod > 6) return std::string();
    switch (f.m_nVerticalOffsetAppliedTo) {
      case 0: return f.m_strReferenceSurfaceName;
      case 1: *picture = 5586; return FormatDistanceText(f.m_dLayeredLift, true);
      case 2: *picture = 5580; return FormatDistanceText(f.m_dPerpendicularLift, true);
      case 4: *picture = 5582; return FormatDistanceText(f.m_dVerticalLift, true);
      default: return std::string();
    }
  }

  static void VerticalOffset(M& m, CSoftkeyButton& key) {
    uint32_t picture = 148;
    const std::string text = VerticalOffsetValue(m.m_facts, &picture);
    // ShowPicture empties the caption, so the value is written after it and lies over the picture.
    // Without a picture the text needs its lead-in from resource 1188, or resource 20287 alone
    // when there is no value.
    if (ShowPicture(key, picture))
      key.SetCaption(text, Colour(m, 96));
    else
      key.SetCaption(text.empty() ? Text(20287) : Text(1188) + text, Colour(m, 96));
  }

  static void Direction(M& m, CSoftkeyButton& key) {
    // Works on a copy, so an unknown value is logged and drawn as direction 2 while m_nDirection
    // keeps what it had. UI events 17, 18 and 19 store 0, 1 and 2.
    int direction = m.m_nDirection;
    if (direction < 0 || direction > 2) {
      m.Log(eTraceFatal, "CDisplayManager::CreateSoftkeys: Unknown direction - cannot label direction softkey.");
      direction = 2;
    }
    static const UINT kWords[3] = {20666, 20667, 20668};
    static const uint32_t kPictures[3] = {157, 159, 158};
    if (PictureKeys(m.m_facts))
      key.SetBitmapId(ResolveSoftkeyPicture(kPictures[direction]));
    else
      key.SetValueText(Text(kWords[direction]), Colour(m, 93));
  }
};

// One command may appear once only across this table and kPictureRows: the search stops at the
// first match and reads this table first. The five Focus rows are the same commands that
// SoftkeyReleased sends to CycleFocus, so a new focus command has to be added in both places.
const CSoftkeyLabelRules::Row CSoftkeyLabelRules::kRows[] = {
    {1185, Focus},
    {1213, Focus},
    {2441, Focus},
    {2442, Focus},
    {3341, Focus},
    {1190, Design},
    {2083, Laser},
    {2161, LogData},
    {2829, PositioningDevice},
    {2940, PositioningDevice},
    {20068, PositioningDevice},
    {20101, PositioningDevice},
    {3071, Toggle},
    {4285, Depth},
    {4286, Slope},
    {5320, DualSlope},
    {4289, Origin},
    {4287, Profile},
    {5195, Sensors},
    {3271, Proofing},
    {5274, RecordPoint},
    {5521, Mapping},
    {20283, HorizontalOffset},
    {20287, VerticalOffset},
    {20665, Direction},
};

// Each row is command, picture, colour option. The picture is used only in picture mode; with
// kNoColour the prefix is drawn in colour 0.
const CSoftkeyLabelRules::PictureRow CSoftkeyLabelRules::kPictureRows[] = {
    {5411, 6066, 140},         // electric mast
    {5648, 5638, kNoColour},   // target slope
    {5651, 148, 96},           // elevation offset
    {5659, 5659, kNoColour},   // lift elevation offset
    {20580, 5636, kNoColour},  // bench left
    {20581, 5637, kNoColour},  // bench right
};

// Relabels one key from m_facts and the manager's own state. It does not read the facts again, so
// they have to be up to date before the call.
void CDisplayManager::UpdateSoftkeyLabel(CSoftkeyButton& key) {
  for (const CSoftkeyLabelRules::Row& row : CSoftkeyLabelRules::kRows) {
    if (row.command == key.GetCommand()) return row.handler(*this, key);
  }
  for (const CSoftkeyLabelRules::PictureRow& row : CSoftkeyLabelRules::kPictureRows) {
    if (row.command == key.GetCommand()) return CSoftkeyLabelRules::PictureKey(*this, key, row);
  }
  // Any other key keeps the caption it was made with.
}

void CDisplayManager::UpdateSensorsKeyIcons(CVerticalSetupSoftkeyButton& key) {
  const SSoftkeyFacts& f = m_facts;
  key.SetCaption(key.GetPrefix(), GetOperatorOptionSoftkeyState(f, 149));
  // Picture keys draw the whole combination of method and sources as one picture, and the separate
  // side icons below are skipped.
  if (PictureKeys(f)) {
    key.SetSensorPicture(f.m_nMethod, f.m_nLeftSource, f.m_nRightSource);
    return;
  }
  // Worked through for source 1: the angle is positive, so unless the formatter reads it as level
  // the icon is 2, or 0 when the cross section direction inverts it. Other sources ignore the
  // angle.
  const double angle = 0.78539816339744831;  // 45 degrees: the sign alone decides the icon
  key.SetSensorIcons(GetSensorIconIndex(f.m_nLeftSource, angle, m_bCrossSectionDirection, f.m_nSlopeUnits),
                     GetSensorIconIndex(f.m_nRightSource, angle, m_bCrossSectionDirection, f.m_nSlopeUnits),
                     f.m_nMethod == 10 ? 16 : CVerticalSetupSoftkeyButton::kNoIcon);
}

// Maps a sensor source to its icon index. Only source 1 depends on the slope: 1 is level, and 0
// and 2 are the two tilts, which swap when invert is set. At -0.785 without invert the result is
// 0. Sources without an icon give kNoIcon.
int GetSensorIconIndex(int source, double angle, bool invert, int slopeUnits) {
  switch (source) {
    case 1:
      // Level wherever the operator would read the slope as level or zero in the slope units.
      if (Formatters::Slope(static_cast<ESlopeUnits>(slopeUnits)).GetSlopeDirection(std::tan(angle)) == 1) return 1;
      if (angle > 0) return invert ? 0 : 2;
      return invert ? 2 : 0;
    case 2: return 3;
    case 3: return 5;
    case 4: return 6;
    default: return CVerticalSetupSoftkeyButton::kNoIcon;
  }
}

// Runs the short-press action of the key at a position from 0 to 5. The order of the guards
// matters: the suppress flag is used up first, even under a locked UI, so it cannot linger and
// swallow a later press. CancelLongPress comes before the position check, so any accepted release
// ends the pending long press.
void CDisplayManager::SoftkeyReleased(int index) {
  if (m_bSuppressNextRelease) {
    m_bSuppressNextRelease = false;
    return;
  }
  if (m_pServices->IsUILocked()) return;
  CancelLongPress();
  if (index < 0 || index >= 6) return;
  // The shared pointer is copied because an action may open a dialog and the shown row may change
  // meanwhile; the copy keeps the button alive until the switch is done.
  const std::shared_ptr<CSoftkeyButton> key = m_shown[static_cast<size_t>(index)];
  // A key whose window exists but is hidden does not act.
  if (!key || (key->m_hWnd && !key->IsWindowVisible())) return;
  CDisplayManagerServices& host = *m_pServices;
  switch (key->GetCommand()) {
    case 220:
      if (host.IsBenchRotationAvailable()) host.RunDialog("C2DHexBenchRotationDialog", 226);
      break;
    case 1190:
      // "No Data Card", "Please insert a data card containing your designs.", "Or press Esc to
      // cancel."
      if (host.IsStorageCardPresent() || host.AskForStorageCard(20004, 20051, 20052))
        host.RunDialog("CSelectDesignFileDialog", 1);
      break;
    case 1205: host.RunDialog("CConfigMenuDialog", 0); break;
    case 1452:
    case 1582: host.RunDialog("CAdjustBrightnessDialog", 0); break;
    case 1185:
    case 1213:
    case 2441:
    case 2442:
    case 3341: CycleFocus(); break;
    case 2083:
      // The new value goes to the store, not into m_facts. Change 28 is then published, and
      // OnConfigurationChange answers it by refreshing the keys.
      host.StoreLaserUsedForGuidance(!m_facts.m_bLaserUsedForGuidance);
      PublishConfigurationChange(static_cast<EConfigurationChange>(28), 0);
      break;
    case 2161: ToggleTerrainRecording(); break;
    case 2487: host.RunDialog("CClearMapDialog", m_facts.m_nTerrainRecordingMode); break;
    case 2829: host.RunDialog("CGPSDialog", 0); break;
    case 2940: host.RunDialog("CLaserDialog", 0); break;
    case 3071: host.StoreTargetCrossSlope(-m_facts.m_dTargetCrossSlope); break;
    case 3271: RunProofing(); break;
    case 4285: host.StepDepthMemory(1); break;
    case 4286:
      if (!m_facts.m_bIs3DLite)
        host.StepSlopeMemory(1);
      else
        host.SelectNextLspMemory();
      break;
    case 4287:
      // Without a card: "No Data Card", "Please insert a data card to continue.", "Or press Esc
      // to cancel."
      if (host.IsStorageCardPresent())
        host.RunDialog("CProfileSelectionDialog", 0);
      else
        host.AskForStorageCard(20004, 20003, 20052);
      break;
    case 4288:
      if (HasProfileWithPoints(m_pActiveProfile.get())) {
        m_pActiveProfile->m_bInverted = !m_pActiveProfile->m_bInverted;
        SaveAndPublishActiveProfile(m_pActiveProfile);
      }
      break;
    case 4289:
      // Change 65 goes out even when no profile with points is loaded; only the step of the origin
      // depends on the profile.
      PublishConfigurationChange(static_cast<EConfigurationChange>(65), 0);
      if (HasProfileWithPoints(m_pActiveProfile.get())) {
        StepOrigin(*m_pActiveProfile);
        SaveAndPublishActiveProfile(m_pActiveProfile);
      }
      break;
    case 4284: AcceptLaser(); break;
    case 4290: PublishConfigurationChange(static_cast<EConfigurationChange>(61), 0); break;
    case 4291: RunTouchPoint(); break;
    case 4454: {
      // One tick is taken for both messages, so the operator activity and the switch request carry
      // the same time.
      const DWORD now = GetCurrentTickCount();
      PublishTimeOfOperatorActivity(now);
      PublishToggleAutoManualSwitchState(2, now);
      break;
    }
    case 5195: CycleSensors(); break;
    case 5274: host.RunDialog("CRecordPointDialog", 0); break;
    case 5320:
      host.StepDualSlopeMemory(1, true);
      PublishConfigurationChange(static_cast<EConfigurationChange>(55), 0);
      break;
    case 5411: host.RunDialog("CElectricMastDialog", 5412); break;
    case 5521: CycleMappingMode(); break;
    case 5648: host.RunDialog("RunVerticalSetup", 0); break;
    case 5651: host.RunDialog("CElevationOffsetDlg", 0); break;
    case 5659: host.RunDialog("Lift elevation offset dialog", 0); break;
    case 20068: host.RunDialog("CTamsoDialog", 0); break;
    case 20101: host.RunDialog("CQYJDialog", 0); break;
    case 20283: host.RunDialog("CHorizontalSetupDialog", 0); break;
    case 20287: host.RunDialog("CVerticalOffsetDialog", 0); break;
    case 20580:
    case 20581: StartBenching(key->GetCommand() == 20580); break;
    case 20665: host.RunDialog("CDirectionSelectionDialog", 0); break;
    default: break;  // a command without an action
  }
}

// Runs the long-press action. It arrives as simple UI event 132 with the position as its value, so
// it may be out of date by the time it is handled; the timer must still be pending, have fired and
// belong to the same position.
void CDisplayManager::OnLongPress(int position) {
  // Only the pending timer's own expiry is a long press.
  if (!m_pKeyDownTimer || !m_pKeyDownTimer->HasFired() || m_pKeyDownTimer->GetPosition() != position) return;
  m_pKeyDownTimer.reset();
  if (m_pServices->IsShutdownRequested()) return;
  // Set before any dialog opens, so the release that ends this press is swallowed instead of
  // running the short action too. It is set even for an empty position or a key without a
  // long-press action.
  m_bSuppressNextRelease = true;
  const std::shared_ptr<CSoftkeyButton> key = m_shown[static_cast<size_t>(position)];
  if (!key) return;
  CDisplayManagerServices& host = *m_pServices;
  switch (key->GetCommand()) {
    case 220: PublishConfigurationChange(static_cast<EConfigurationChange>(63), 0); break;
    case 4285: host.RunDialog("C2DHexDepthMemoriesDialog", 0); break;
    case 4286:
      if (m_facts.m_bIs3DLite)
        host.RunDialog("EditSlopeMemoriesForMethod", m_facts.m_nMethod);
      else
        host.RunDialog("C2DHexSlopeMemoriesDialog", 0);
      break;
    case 4290: PublishConfigurationChange(static_cast<EConfigurationChange>(65), 0); break;
    case 5195:
      // The list is not reloaded under the open dialog (simple UI event 157).
      m_bVerticalSetupOpen = true;
      host.RunDialog("RunVerticalSetup", 1);
      m_bVerticalSetupOpen = false;
      break;
    case 5274: host.RunDialog("CRecordPointDialog", 1); break;
    case 5320: host.RunDialog("C2DHexDualSlopeMemoriesDialog", 0); break;
    case 20580:
    case 20581: {
      const bool left = key->GetCommand() == 20580;
      // Asked silently here: unlike a short press, a long press on a side that cannot bench shows
      // no message.
      if (!CanBench(left, false)) break;
      // A laser side benches in the laser dialog, preset to that side (1 left, 2 right; 0 is
      // the laser key's own opening, with no side chosen).
      const int source = left ? m_facts.m_nLeftSource : m_facts.m_nRightSource;
      host.RunDialog(source == 3 ? "CLaserDialog" : "C1DBenchDialog", left ? 1 : 2);
      break;
    }
    default: break;
  }
}

// Left goes to centre where the machine has one, else to right; centre to right; right to left.
void CDisplayManager::CycleFocus() {
  const int focus = m_facts.m_nBladeFocus;
  // Stored values are 0 for left, 2 for centre and 1 for right. With a centre focus the cycle runs
  // 0, 2, 1, 0; without one it runs 0, 1, 0. Any other value returns to 0.
  m_pServices->StoreBladeFocus(focus == 0 ? (m_facts.m_bMachineHasCentreFocus ? 2 : 1) : focus == 2 ? 1 : 0);
  PublishConfigurationChange(static_cast<EConfigurationChange>(0), 0);
}

// Steps to the next sensor combination after the current one and wraps to the first at the end.
// The change is requested with a CSetSystemType message rather than written into m_facts here.
// While a request is being published the list is not loaded again, so a nested call works on the
// same list.
void CDisplayManager::CycleSensors() {
  if (!m_bSensorChangeInProgress) m_sensorCombos.Load();
  const SSensorTriple current{m_facts.m_nMethod, m_facts.m_nLeftSource, m_facts.m_nRightSource};
  SSensorTriple found;
  if (!m_sensorCombos.GetNext(current.m_nMethod, current.m_nLeft, current.m_nRight, &found.m_nMethod, &found.m_nLeft,
                              &found.m_nRight) &&
      !m_sensorCombos.GetFirst(&found.m_nMethod, &found.m_nLeft, &found.m_nRight))
    return;
  const SSensorTriple* next = &found;
  const std::shared_ptr<CSoftkeyButton> key = GetKey(ESoftkeySlot::eSensors);
  // The step can lead back to the current combination, for instance when it is the only one in the
  // list. There is then nothing to request.
  if (*next == current) {
    if (key) UpdateSoftkeyLabel(*key);
    return;
  }
  m_bSensorChangeInProgress = true;
  if (key) UpdateSoftkeyLabel(*key);
  Log(eTraceInfo, "SoftkeyReleased: Change to: %s",
      GetSensorCombinationText(next->m_nLeft, next->m_nRight, next->m_nMethod).c_str());
  auto request = std::make_shared<CSetSystemType>();
  request->m_nMethod = next->m_nMethod;
  request->m_nLeft = next->m_nLeft;
  request->m_nRight = next->m_nRight;
  PublishSetSystemType(std::move(request));
  m_bSensorChangeInProgress = false;
}

namespace {

// Terrain recording covers the modes other than 0, 6, 7 and 8, while CanMap takes just 6 and 7.
// The two can never both be true, which lets event 84 try one and then the other.
bool CanRecordTerrain(const SSoftkeyFacts& f) {
  const int mode = f.m_nTerrainRecordingMode;
  return f.m_bQJ655MastConfigured && f.Option(113) && mode != 0 && mode != 6 && mode != 7 && mode != 8 &&
         f.m_nModel != 0;
}
bool CanMap(const SSoftkeyFacts& f) {
  const int mode = f.m_nTerrainRecordingMode;
  return f.m_bQJ655MastConfigured && f.Option(113) && (mode == 6 || mode == 7) && f.m_nModel != 0;
}
// Modes 0 and 2 are available wherever mapping is supported in recording mode 6 or 7; mode 1 also
// needs the automatic capability. Anything else, such as 3 after stepping past the end, is
// unavailable.
bool IsMappingModeAvailable(const SSoftkeyFacts& f, int mode) {
  if (!f.m_bCompactionMappingSupported || (f.m_nTerrainRecordingMode != 6 && f.m_nTerrainRecordingMode != 7))
    return false;
  if (mode == 0 || mode == 2) return true;
  return mode == 1 && f.m_bAutoMappingCapability;
}

}  // namespace

// Switches recording on or off, or returns without a change when a condition fails. Paused or
// loading coverage blocks both directions. Only switching on asks for a card; switching off works
// without one.
void CDisplayManager::ToggleTerrainRecording() {
  const SSoftkeyFacts& f = m_facts;
  if (!CanRecordTerrain(f)) return;
  if (m_bMappingBetweenPoints && !f.m_bMappingAllowedByGuidance) return;
  if ((f.m_nTerrainRecordingMode != 0 && f.m_bCoveragePaused) || f.m_bCoverageLoading) return;
  const bool on = !m_bRecordingOn;
  if (on) {
    // Recording needs a card: the box comes back until one is in or the operator cancels.
    while (!m_pServices->IsStorageCardPresent())
      if (!m_pServices->AskForStorageCard(20004, 2135, 20086)) return;
  }
  // The member and the stored setting are both updated before the notification, so a listener that
  // reads either one finds the new state.
  m_bRecordingOn = on;
  m_pServices->StoreTerrainRecordingOn(on);
  NotifyDeviceConfigurationChange(static_cast<EDeviceConfigurationChangeEvent>(1),
                                  static_cast<unsigned int>(f.m_nCoverageTargetKZQ));
}

// Returns false only when mapping does not apply, so the caller can try something else; true means
// the press was used, even if the mode comes out the same.
bool CDisplayManager::CycleMappingMode() {
  const SSoftkeyFacts& f = m_facts;
  if (!CanMap(f)) return false;
  int mode = f.m_nCompactionMappingMode + 1;
  // From 0 the step to 1 falls through to 2 without the automatic capability. From 1 it goes to 2,
  // and from 2 the step to 3 is unavailable and returns to 0.
  if (!IsMappingModeAvailable(f, mode)) mode = mode == 1 && IsMappingModeAvailable(f, 2) ? 2 : 0;
  m_pServices->StoreCompactionMappingMode(mode);
  PublishConfigurationChange(static_cast<EConfigurationChange>(88), 0);
  return true;
}

// The proofing summary, only over coverage that is running on a compaction target; with proofing
// on the summary must end with OK before proofing is announced.
void CDisplayManager::RunProofing() {
  const SSoftkeyFacts& f = m_facts;
  const int mode = f.m_nTerrainRecordingMode;
  if (!f.m_bCoverageHasTarget || f.m_bCoveragePaused || (mode != 6 && mode != 7)) return;
  // With proofing off the summary is skipped and the change is published at once. m_bProofing is
  // not altered here.
  if (m_bProofing && m_pServices->RunDialogForResult("CKZQProofingSummaryDialog", 0) != IDOK) return;
  PublishConfigurationChange(static_cast<EConfigurationChange>(23), 0);
}

// Tells whether the given side can bench: the method must be 8 to 11. Under method 10 a side on an
// electric mast also needs a linked calibration offset below 1e308. With tell set, a refusal is
// explained in a message box; otherwise it is silent.
bool CDisplayManager::CanBench(bool left, bool tell) {
  const SSoftkeyFacts& f = m_facts;
  if (f.m_nMethod < 8 || f.m_nMethod > 11) {
    // " ", "No machine components are able to be benched.", "Press OK to continue."
    if (tell) m_pServices->ShowMessageBox(20102, 3394, 20509);
    return false;
  }
  const bool electricMast = left ? f.m_bLeftElectricMast : f.m_bRightElectricMast;
  if (f.m_nMethod == 10 && electricMast && f.m_dLinkedCalibrationOffset >= 1e308) {
    if (tell) m_pServices->ShowMessageBox(4041, 4041, 4042);
    return false;
  }
  return true;
}

namespace {
CQuickBenchFactory& QuickBenchFactory() {
  // A local static is built on first use, so a factory can be set from another file's static
  // initialiser without depending on their order.
  static CQuickBenchFactory factory;
  return factory;
}
}  // namespace

void SetQuickBenchFactory(CQuickBenchFactory factory) { QuickBenchFactory() = std::move(factory); }

// Starts a quick bench on one side through the factory, or opens the bench processor dialog when
// no factory is set. In that dialog the right side is 0, unlike the 2 used by the long press.
void CDisplayManager::StartBenching(bool left) {
  if (!CanBench(left, true)) return;
  // One bench at a time: the keys of a running one do nothing.
  if (m_pQuickBench) return;
  m_pFinishedQuickBench.reset();
  const CQuickBenchFactory& factory = QuickBenchFactory();
  if (!factory) {
    m_pServices->RunDialog("C1DBenchProcessor", left ? 1 : 0);
    return;
  }
  const int sensorType = left ? m_facts.m_nLeftSource : m_facts.m_nRightSource;
  // The factory may return null, in which case nothing starts and a later press can try again.
  m_pQuickBench = factory(this, sensorType, left);
  // The bench may end (and release itself through OnBenchingFinished) before Start returns.
  std::shared_ptr<CQuickBench> bench = m_pQuickBench;
  if (bench && !bench->Start(m_pMainWindow)) {
    // Clears the member only if it still holds this bench. If the bench ended during Start and
    // another took its place, the newer one must stay.
    if (m_pQuickBench == bench) m_pQuickBench.reset();
  }
}

// Escape cancels a running bench and is consumed. In all other cases, including Escape with no
// bench under way, the key is handled as a soft key press.
bool CDisplayManager::TakeKeyDown(UINT key) {
  if (key == VK_ESCAPE && m_pQuickBench && m_pQuickBench->IsBenching()) {
    m_pQuickBench->CancelBench();
    return true;
  }
  return OnSoftkeyDown(key);
}

// Handles the events that change the run screen. State is stored first and the keys or status bar
// are refreshed after it, because the labels are drawn from that state.
void CDisplayManager::OnSimpleUIEvent(unsigned int event, unsigned int value) {
  switch (event) {
    case 17:
    case 18:
    case 19: {
      static const char* kNames[3] = {"eMachineDirectionFowards", "eMachineDirectionBackwards",
                                      "eMachineDirectionUnknown"};
      // The case labels limit the event to 17 to 19, so the result is 0 to 2 and always fits
      // kNames.
      m_nDirection = static_cast<int>(event - 17);
      if (m_bLogDirectionChanges) Log(eTraceInfo, "The direction of travel has changed to %s", kNames[m_nDirection]);
      RefreshSoftkeys();
      break;
    }
    case 20:
    case 21:
      m_bDirectionKeyShown = event == 21;
      if (m_bLogDirectionChanges)
        Log(eTraceInfo,
            event == 21 ? "The direction of travel UI has been shown." : "The direction of travel UI has been hidden.");
      RefreshSoftkeys();
      break;
    case 26:
      // The refresh comes first so that the decision on moving the focus is made on current facts.
      // Either test flag is passed on to that decision.
      RefreshSoftkeys();
      if (DoesAutoStateChangeMoveFocus(m_facts, m_bTestFlag1 || m_bTestFlag2)) CycleFocus();
      UpdateAutoStatusWindows();
      break;
    case 65:
    case 66:
    case 67:
    case 72:
      // 67: a valve test drives a valve; 72 the other test; 65 and 66 end them.
      m_bTestFlag1 = event == 67;
      // Both flags are rewritten on each of the four events: 67 gives true and false, 72 gives
      // false and true, and 65 and 66 clear both.
      m_bTestFlag2 = event == 72;
      UpdateAutoStatusWindows();
      break;
    case 81:
    case 83: RefreshSoftkeys(); break;
    case 84: {
      // One button serves three functions, chosen by recording mode: 8 opens the record point
      // dialog when a card is in, 6 and 7 cycle the mapping mode, and the remaining modes fall
      // through to switching terrain recording.
      m_pServices->PlayBeep(10);
      const SSoftkeyFacts& f = m_facts;
      if (f.m_bQJ655MastConfigured && f.Option(210) && f.m_nTerrainRecordingMode == 8 && f.m_nModel != 0 &&
          m_pServices->IsStorageCardPresent())
        m_pServices->RunDialog("CRecordPointDialog", 0);
      else if (!CycleMappingMode())
        ToggleTerrainRecording();
      break;
    }
    case 131:
      // Only the pending laser timer's own expiry ends the laser mode, here on the UI thread.
      if (m_pLaserTimer && m_pLaserTimer->HasFired()) {
        m_pLaserTimer.reset();
        m_b2DExcavatorLaserMode = false;
      }
      RefreshSoftkeys();
      UpdateAutoStatusWindows();
      break;
    case 132: OnLongPress(static_cast<int>(value)); break;
    case 152:
      // While the touch point box is open the same event also reaches the box, which closes with
      // OK; RunTouchPoint then does nothing because the box pointer is set.
      if (m_b2DExcavatorLaserMode)
        AcceptLaser();
      else
        RunTouchPoint();
      break;
    case 157:
      if (!m_bVerticalSetupOpen) m_sensorCombos.Load();
      break;
    case 77:
      if (!m_pServices->IsUILocked()) m_pServices->RunDialog("CConfigMenuDialog", static_cast<int>(value));
      break;
    case 153:
      if (!m_bDepthSteppingEnabled) break;
      // The step is signed but travels as an unsigned value: 4294967295 arrives here as -1 and
      // steps backwards.
      m_pServices->AdjustDepthMemory(static_cast<int>(value));
      RefreshSoftkeys();
      break;
    case 154:
      if (!m_bSlopeSteppingEnabled) break;
      // The method decides which memory moves: 13 the slope, 14 the dual slope. Under other
      // methods the event only refreshes the keys.
      if (m_facts.m_nMethod == 13) m_pServices->AdjustSlopeMemory(static_cast<int>(value));
      if (m_facts.m_nMethod == 14) m_pServices->AdjustDualSlopeMemory(static_cast<int>(value));
      RefreshSoftkeys();
      break;
    case 155: m_bDepthSteppingEnabled = value != 0; break;
    case 156: m_bSlopeSteppingEnabled = value != 0; break;
    case 54:
      m_bAvoidanceDisplayOn = false;
      UpdateStatusBar();
      break;
    case 55:
      m_bAvoidanceDisplayOn = true;
      UpdateStatusBar();
      break;
    case 57:
      m_strAvoidance = LoadResourceString(2029);
      UpdateStatusBar();
      break;
    case 58:
      // Clears the text only if it is still the one event 57 set, so the other text, set by event
      // 59, survives a late event 58. Event 60 clears whichever is there.
      if (m_strAvoidance == LoadResourceString(2029)) {
        m_strAvoidance.clear();
        UpdateStatusBar();
      }
      break;
    case 59:
      m_strAvoidance = LoadResourceString(2063);
      UpdateStatusBar();
      break;
    case 60:
      m_strAvoidance.clear();
      UpdateStatusBar();
      break;
    case 146:
    case 147:
      m_pServices->PlayBeep(10);
      m_pServices->AdjustHorizontalOffset(event == 146 ? 1 : -1);
      PublishConfigurationChange(static_cast<EConfigurationChange>(2), 0);
      break;
    case 148:
    case 149:
      // The remote's arrows: the horizontal offset where the machine takes them so, else the
      // plain arrow events.
      if (m_facts.m_bAlternativeArrowHandling)
        PublishSimpleUIEvent(static_cast<int>(event) - 2, value);
      else
        PublishSimpleUIEvent(event == 148 ? 24 : 25, value);
      break;
    case 87:
    case 88:
      m_bBucketActive = event == 87;
      UpdateStatusBar();
      break;
    case 101: UpdateStatusBar(); break;
    default: break;
  }
}

// Answers changes published on the bus, many of them by this class itself: the focus, laser,
// mapping and dual slope actions rely on their change coming back here to relabel the keys.
void CDisplayManager::OnConfigurationChange(unsigned int change, unsigned int value) {
  switch (change) {
    case 0:
    case 2:
    case 7:
    case 15:
    case 28:
    case 88:
    case 53:
    case 54:
    case 55: RefreshSoftkeys(); break;
    case 33: {
      // The machine's dimensions changed, the current bucket with them.
      RefreshSoftkeys();
      const bool shown = IsBucketIconWanted();
      // The status bar is redrawn only when the wish for the bucket icon really changed, while the
      // keys are refreshed every time.
      if (shown != m_bBucketIconShown) {
        m_bBucketIconShown = shown;
        UpdateStatusBar();
      }
      break;
    }
    case 21:
    case 24:
      // The recording settings are read before the refresh, because the log data key takes its on
      // or off state from them.
      ReadRecordingSettings();
      RefreshSoftkeys();
      break;
    case 18:
      RefreshSoftkeys();
      // A value of 1 limits the change to the keys; any other value also repaints the current
      // screen and the status windows.
      if (value != 1) {
        PaintCurrentScreen();
        UpdateAutoStatusWindows();
      }
      break;
    case 6:
      m_bStartup = false;
      RefreshSoftkeys();
      Show(true);
      if (GetMainWindow() && GetMainWindow()->m_hWnd) GetMainWindow()->SetFocus();
      break;
    case 76:
      m_bCpuUsageReporting = m_pServices->ReadCpuUsageReporting();
      if (m_cpuLoadLabel.m_hWnd) m_cpuLoadLabel.ShowWindow(m_bCpuUsageReporting ? SW_SHOW : SW_HIDE);
      UpdateCpuLoad();
      break;
    case 72:
      // The active profile changed on the storage: read again; a non-zero value starts it afresh
      // from its first point, unflipped.
      PublishConfigurationChange(static_cast<EConfigurationChange>(65), 0);
      m_pActiveProfile = LoadActiveProfile();
      // Origin 0 is the first point, shown as 1 on the origin key. The reset is made on the
      // freshly loaded profile and before it is saved, so the stored copy and the listeners get it
      // too.
      if (value != 0 && m_pActiveProfile) {
        m_pActiveProfile->m_nOrigin = 0;
        m_pActiveProfile->m_bInverted = false;
      }
      SaveAndPublishActiveProfile(m_pActiveProfile);
      RefreshSoftkeys();
      break;
    case 84:
      InitialiseAutoStatusWindows(m_statusWindows, GetAutoStatusFacts());
      LayOutStatusWindows();
      break;
    case 14:
      if (!UpdateWindowSizes()) Log(eTraceFatal, "Error in CDisplayManager::UpdateWindowSizes()");
      break;
    case 16:
      m_bCrossSectionDirection = GetCrossSectionDirection();
      RefreshSoftkeys();
      break;
    case 69: {
      const int method = m_facts.m_nMethod;
      // The laser mode applies to methods 12 to 14, and to method 15 only with bench mode 2.
      const bool mode = (method == 15 && m_facts.m_n2DBenchMode == 2) || (method >= 12 && method <= 14);
      const bool changed = mode != m_b2DExcavatorLaserMode;
      m_b2DExcavatorLaserMode = mode;
      // Repainting is skipped when the mode stays the same, but the timer call below is made
      // either way. When the timer expires, event 131 ends the mode.
      if (changed) {
        RefreshSoftkeys();
        PaintCurrentScreen();
        UpdateAutoStatusWindows();
      }
      StartLaserTimer();
      break;
    }
    default: break;
  }
}
