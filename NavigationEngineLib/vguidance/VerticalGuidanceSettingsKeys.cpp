/*
 * Declares the vertical guidance keys in the settings store and keeps dependent keys in step.
 * Declaring fills a fresh set of key handles, publishes it through an atomic pointer and registers
 * two hooks, so it must run before other code here can use the keys. The pre-commit hook completes
 * a change set with linked offsets, insets, memory indices and current memory values, and the
 * post-commit hook turns the committed revision into configuration change messages. The memory
 * lists are stored as one text each, which the parse and format functions at the end convert; the
 * pre-commit hook relies on parsing never giving an empty list.
 */
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "NavigationEngineLib/vguidance/VerticalGuidanceCodes.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/DisplayUnits.h"

namespace {

using store::CKeyAttributes;
using store::CKeyID;
using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

// Sent with parameter 1 or 0, as OnVerticalGuidanceSettingsCommitted decides; the two memory
// changes below are sent with 0.
constexpr unsigned int kGuidanceSettingsChanged = 18;
constexpr unsigned int kDepthMemoryChanged = 53;
constexpr unsigned int kSlopeMemoryChanged = 54;
// The registrant tag, named after the source as the settings layer's is.
constexpr const char* kHookName = ".\\VerticalGuidanceSettings";

// What readers get before the first declaration: a set of handles not yet initialised, so that the
// pointer below is never null.
const CVerticalGuidanceKeys kUnbound{};

// The handles in force. A re-declaration publishes a new set; the sets it replaces stay, as
// readers on other threads may still hold them (one per machine or system change).
std::atomic<const CVerticalGuidanceKeys*> g_pKeys{&kUnbound};
// Serialises declarations and guards the list below. Readers take no lock; they go through the
// atomic pointer.
std::mutex g_declareLock;
// Owns every declared set, the one in force included, since a set is added as soon as it is
// published. The vector is allocated and never deleted, so the references given out by
// GetVerticalGuidanceKeys stay valid even while static objects are destroyed at exit.
std::vector<std::unique_ptr<CVerticalGuidanceKeys>>& RetiredKeys() {
  static auto* retired = new std::vector<std::unique_ptr<CVerticalGuidanceKeys>>;
  return *retired;
}

// A key with neither limits nor warning limits: kNoValue in each of the four places.
CKeyAttributes Open(double defaultValue) {
  return store::MakeKeyAttributes(defaultValue, kNoValue, kNoValue, kNoValue, kNoValue);
}
CKeyAttributes Limits(double defaultValue, double min, double max) {
  return store::MakeKeyAttributes(defaultValue, min, max, kNoValue, kNoValue);
}
// The outer pair is the limit, the inner pair the range without a warning: the insets accept 0 to
// 100 m but are expected within 0 to 10 m.
CKeyAttributes Warned(double defaultValue, double min, double max, double warnMin, double warnMax) {
  return store::MakeKeyAttributes(defaultValue, min, max, warnMin, warnMax);
}
// The default is a coordinate text with all three parts not set, and the key is nullable, so a
// point never entered can be told from one at the origin.
CKeyAttributes NoCoord() {
  CKeyAttributes a = store::MakeTextKeyAttributes(store::FormatCoordText(C3DCoord{kNoValue, kNoValue, kNoValue}));
  a.nullable = true;
  return a;
}

// Slopes are stored as angles, so a slope of 10 % is atan(0.1), about 0.0997 rad, and 0.1 % is
// about 0.001 rad.
const double kAtan01 = std::atan(0.1);
const double kAtan0001 = std::atan(0.001);
const double kHalfPi = 1.5707963267948966;

// The declaration, in the order the keys take in the store.
void Declare(store::CAppSettings& s, CVerticalGuidanceKeys& k) {
  // Initialises one handle and lists it in m_all, so a key added through Init cannot be left out
  // of that list.
  auto Init = [&](auto& key, const char* name, const CKeyAttributes& attributes) {
    key.Initialise(s, name, attributes);
    k.m_all.push_back(key);
  };
  // clang-format off
  Init(k.CurrentDepthMemoryValue, "Temp.VGSettings.2DMemories.CurrentDepthMemoryValue", Open(0));
  Init(k.CurrentSlopeMemoryValue, "Temp.VGSettings.2DMemories.CurrentSlopeMemoryValue", Open(0));
  Init(k.VerticalOffsetAdjustmentEntry, "Display.VGSettings.General.VerticalOffsetAdjustmentEntry", Limits(0.01, 0, 0.125));
  Init(k.TargetCrossSlopeAdjustmentDozer, "Display.VGSettings.General.TargetCrossSlopeAdjustmentDozer", Limits(0, 0, kAtan01));
  Init(k.TargetCrossSlopeAdjustmentGrader, "Display.VGSettings.General.TargetCrossSlopeAdjustmentGrader", Limits(kAtan0001, 0, kAtan01));
  // The 3D and 2D methods are kept in separate keys. The value 7 is within both ranges, while
  // CVerticalGuidanceSettings::Is3DMethodId counts only 0 to 6 as 3D methods.
  Init(k.InsetMethodEntry3D, "Display.VGSettings.General.InsetMethodEntry3D", Limits(0, 0, 7));
  Init(k.InsetMethodEntry2D, "Display.VGSettings.General.InsetMethodEntry2D", Limits(10, 7, 19));
  Init(k.CrossSlopeFocusInsetEntry, "Display.VGSettings.General.CrossSlopeFocusInsetEntry", Warned(0, 0, 100, 0, 10));
  // Has the focus inset's limits but is copied as nullable, so that kNoValue can say there is no
  // second inset; the pre-commit hook depends on this.
  Init(k.CrossSlopeNonFocusInsetEntry, "Display.VGSettings.General.CrossSlopeNonFocusInsetEntry", store::CopyKeyAttributes(Warned(0, 0, 100, 0, 10), true));
  Init(k.UseOverCutProtection, "Display.VGSettings.General.UseOverCutProtection", Open(1));
  Init(k.AutoReverseCrossSlope, "Display.VGSettings.General.AutoReverseCrossSlope", Open(0));
  Init(k.LiftInsetDistance3D, "Display.VGSettings.General.3DLiftInsetDistance", Warned(0, 0, 100, 0, 10));
  Init(k.CrossSlopeInsetDistance3D, "Display.VGSettings.General.3DCrossSlopeInsetDistance", Warned(0, 0, 100, 0, 10));
  // The sources are kept per system type as well as per side, and the 2D and 3D pairs start from
  // different defaults.
  Init(k.LeftSensorType2D, "Display.VGSettings.General.LeftSensorType2D", Limits(1, 0, 4));
  Init(k.RightSensorType2D, "Display.VGSettings.General.RightSensorType2D", Limits(0, 0, 4));
  Init(k.LeftSensorType3D, "Display.VGSettings.General.LeftSensorType3D", Limits(2, 0, 4));
  Init(k.RightSensorType3D, "Display.VGSettings.General.RightSensorType3D", Limits(2, 0, 4));
  // An empty text is a valid list: it parses as index 0 with the single entry 0.
  Init(k.DepthMemory, "Display.VGSettings.2DMemories.DepthMemory", store::MakeTextKeyAttributes(""));
  Init(k.SlopeMemory, "Display.VGSettings.2DMemories.SlopeMemory", store::MakeTextKeyAttributes(""));
  Init(k.DualSlopeMemory, "Display.VGSettings.2DMemories.DualSlopeMemory", store::MakeTextKeyAttributes(""));
  // No limits here, because the valid range depends on the length of the list; NormaliseMemory
  // brings the index into it before each commit.
  Init(k.CurrentDepthMemoryIdx, "Display.VGSettings.2DMemories.CurrentDepthMemoryIdx", Open(0));
  Init(k.CurrentSlopeMemoryIdx, "Display.VGSettings.2DMemories.CurrentSlopeMemoryIdx", Open(0));
  Init(k.CurrentDualSlopeMemoryIdx, "Display.VGSettings.2DMemories.CurrentDualSlopeMemoryIdx", Open(0));
  Init(k.CurrentLevelAndSlopingPlaneMemoryIndex, "Display.VGSettings.3DLite.Memories.CurrentLevelAndSlopingPlaneMemoryIndex", Open(0));
  Init(k.LevelAndSlopingPlaneMemory, "Display.VGSettings.3DLite.Memories.LevelAndSlopingPlaneMemory", store::MakeTextKeyAttributes(""));
  Init(k.CurrentAlignmentsWithProfileMemoryIndex, "Display.VGSettings.3DLite.Memories.CurrentAlignmentsWithProfileMemoryIndex", Open(0));
  Init(k.AlignmentsWithProfileMemory, "Display.VGSettings.3DLite.Memories.AlignmentsWithProfileMemory", store::MakeTextKeyAttributes(""));
  Init(k.CurrentPadsOrPitsMemoryIndex, "Display.VGSettings.3DLite.Memories.CurrentPadsOrPitsMemoryIndex", Open(0));
  Init(k.PadsOrPitsMemory, "Display.VGSettings.3DLite.Memories.PadsOrPitsMemory", store::MakeTextKeyAttributes(""));
  Init(k.CurrentFoundationsAndFootingsMemoryIndex, "Display.VGSettings.3DLite.Memories.CurrentFoundationsAndFootingsMemoryIndex", Open(0));
  Init(k.FoundationsAndFootingsMemory, "Display.VGSettings.3DLite.Memories.FoundationsAndFootingsMemory", store::MakeTextKeyAttributes(""));
  Init(k.LaserCatcherEnabled, "Display.VGSettings.Hex.LaserCatcherEnabled", Open(1));
  Init(k.CabRotationEnabled, "Display.VGSettings.Hex.CabRotationEnabled", Open(1));
  Init(k.TargetCrossSlope, "Operation.VGSettings.General.TargetCrossSlope", Limits(0, -kHalfPi, kHalfPi));
  // The default lies outside the limits on purpose: kNoValue means not set, which a default of 0
  // could not express. The lift vertical offsets further down start at a real 0 instead.
  Init(k.LeftLaserReferenceOffset, "Operation.VGSettings.General.LeftLaserReferenceOffset", Limits(kNoValue, -10000, 10000));
  Init(k.RightLaserReferenceOffset, "Operation.VGSettings.General.RightLaserReferenceOffset", Limits(kNoValue, -10000, 10000));
  Init(k.LeftSonicReferenceOffset, "Operation.VGSettings.General.LeftSonicReferenceOffset", Limits(kNoValue, -10000, 10000));
  Init(k.RightSonicReferenceOffset, "Operation.VGSettings.General.RightSonicReferenceOffset", Limits(kNoValue, -10000, 10000));
  Init(k.LeftLaserLiftVerticalOffset, "Operation.VGSettings.General.LeftLaserLiftVerticalOffset", Limits(0, -10000, 10000));
  Init(k.RightLaserLiftVerticalOffset, "Operation.VGSettings.General.RightLaserLiftVerticalOffset", Limits(0, -10000, 10000));
  Init(k.LeftSonicLiftVerticalOffset, "Operation.VGSettings.General.LeftSonicLiftVerticalOffset", Limits(0, -10000, 10000));
  Init(k.RightSonicLiftVerticalOffset, "Operation.VGSettings.General.RightSonicLiftVerticalOffset", Limits(0, -10000, 10000));
  Init(k.LeftSonicBenchSetpoint, "Operation.VGSettings.General.LeftSonicBenchSetpoint", Limits(kNoValue, -10000, 10000));
  Init(k.RightSonicBenchSetpoint, "Operation.VGSettings.General.RightSonicBenchSetpoint", Limits(kNoValue, -10000, 10000));
  Init(k.LastSeenSonicTypeLeft, "Operation.VGSettings.General.LastSeenSonicTypeLeft", Limits(0, 0, 2));
  Init(k.LastSeenSonicTypeRight, "Operation.VGSettings.General.LastSeenSonicTypeRight", Limits(0, 0, 2));
  // The same range as GetOffsetLowerLimit and GetOffsetUpperLimit of CVerticalGuidanceSettings;
  // change them together.
  Init(k.VerticalOffsetEntry, "Operation.VGSettings.General.VerticalOffsetEntry", Limits(0, -300, 300));
  // The default 3 is eSurfaceDesign, the value that ResetVerticalGuidanceDesignValues also
  // restores.
  Init(k.VerticalOffsetAppliedTo, "Operation.VGSettings.General.VerticalOffsetAppliedTo", Limits(3, 0, 5));
  Init(k.VerticalLift, "Operation.VGSettings.General.VerticalLift", Limits(0, -300, 300));
  Init(k.PerpendicularLift, "Operation.VGSettings.General.PerpendicularLift", Limits(0, -300, 300));
  Init(k.ReferenceSurfaceIDEntry, "Operation.VGSettings.General.ReferenceSurfaceIDEntry", Limits(0, 0, 255));
  Init(k.LayeredLiftValue, "Operation.VGSettings.General.LayeredLiftValue", Limits(0, -300, 300));
  Init(k.BenchHeightAdjustment, "Operation.VGSettings.General.BenchHeightAdjustment", Limits(0, -10000, 10000));
  Init(k.BenchHeight, "Operation.VGSettings.General.BenchHeight", Limits(kNoValue, -10000, 10000));
  Init(k.BenchPoint2D, "Operation.VGSettings.2DBench.2dBenchPoint", NoCoord());
  Init(k.ReferencePoint2D, "Operation.VGSettings.2DBench.2dReferencePoint", NoCoord());
  Init(k.BenchMode2D, "Operation.VGSettings.2DBench.2dBenchMode", Limits(0, 0, 4));
  Init(k.HexRotationBenchOffset2D, "Operation.VGSettings.2DBench.2dHexRotationBenchOffset", Open(kNoValue));
  // clang-format on
  k.MachineLaserCatcherEnabled.Find(s, "Machine.Dimensions.Hex.LaserCatcherEnabled");
}

// Returns a revision, sets nothing. Reading at the temporary revision sees the set's pending
// values, and ChangedInRevision asked with it tells which keys the set writes.
LONG SetRevision(const store::CChangeSet& changeSet) { return changeSet.GetTemporaryRevision(); }

}  // namespace

void PublishVerticalGuidanceChange(unsigned int change, unsigned int parameter) {
  auto message = MakePooled<CConfigurationChangeMessage>(
      CConfigurationChangeMessage{static_cast<EConfigurationChange>(change), parameter});
  (new CMessage<CConfigurationChangeMessage>(std::shared_ptr<const CConfigurationChangeMessage>(std::move(message))))
      ->Publish();
}

namespace {

// One memory list's step of the change-set hook: the index is brought into the list, the text
// follows the index and the current value (when the list has one) follows the entry.
template <class Parsed>
void NormaliseMemory(store::CChangeSet& set, const CKeyID<std::string>& text, const CKeyID<int>& index,
                     const CKeyID<double>* current, Parsed (*parse)(const std::string&),
                     std::string (*format)(int, const decltype(Parsed::m_values)&)) {
  // Works on the pending values. When the set touches neither the text nor the index, the list is
  // left alone and its text is not reformatted.
  const LONG revision = SetRevision(set);
  if (!text.ChangedInRevision(revision) && !index.ChangedInRevision(revision)) return;
  const Parsed parsed = parse(text.GetValue(revision));
  int wanted = index.GetValue(revision);
  // At least 1, as both parsers add a zero entry to an empty list; the fallback to entry 0 below
  // therefore always finds one.
  const int count = static_cast<int>(parsed.m_values.size());
  // A negative index is as far outside the list as one past its end.
  if (wanted < 0 || wanted >= count) {
    // For example, index 5 with the text "2:1:2:3" becomes index 0, the text is rewritten as
    // "0:1.000000:2.000000:3.000000" and the current value becomes 1.
    wanted = 0;
    index.SetValue(0, &set);
  }
  // The index key wins over the index inside the text. The comparison uses the stored index as
  // read, not the corrected m_nIndex, so a text whose own index is out of range is rewritten too.
  if (wanted != parsed.m_nStoredIndex) text.SetValue(format(wanted, parsed.m_values), &set);
  // Dual entries are pairs and cannot be written to a double key, so this branch must not be
  // compiled for them; a run-time test of the pointer alone would not do.
  if constexpr (std::is_same_v<Parsed, CParsedMemories>) {
    if (current) current->SetValue(parsed.m_values[static_cast<size_t>(wanted)], &set);
  }
}

}  // namespace

// The acquire pairs with the release in DeclareVerticalGuidanceSettingsKeys, so a reader that sees
// the new pointer also sees the filled handles. Load once and keep the reference for one piece of
// work, as a second call may return a newer set.
const CVerticalGuidanceKeys& GetVerticalGuidanceKeys() { return *g_pKeys.load(std::memory_order_acquire); }

// Builds the complete set privately and publishes it last, so that no reader meets a half-filled
// one.
void DeclareVerticalGuidanceSettingsKeys(store::CAppSettings& keyStore) {
  std::lock_guard<std::mutex> guard(g_declareLock);
  auto keys = std::make_unique<CVerticalGuidanceKeys>();
  Declare(keyStore, *keys);
  // Searched after Declare, so that the keys just declared are found. The Temp keys are not
  // matched: they are announced by their own changes 53 and 54.
  for (const char* pattern : {"Operation.VGSettings*", "Display.VGSettings*"})
    for (const store::CKeyIDBase& key : keyStore.FindKeys(pattern)) keys->m_watched.push_back(key);
  // Published before the hooks are registered, as both hooks fetch their handles through
  // GetVerticalGuidanceKeys.
  g_pKeys.store(keys.get(), std::memory_order_release);
  RetiredKeys().push_back(std::move(keys));
  keyStore.AddPostCommitCallback(OnVerticalGuidanceSettingsCommitted, kHookName);
  keyStore.AddPreCommitCallback(NormaliseVerticalGuidanceChangeSet, kHookName);
  // Giving up a design (the registry's reset, the plan view's new 3D line) resets these keys.
  SetDesignVerticalGuidanceResetHook(ResetVerticalGuidanceDesignValues);
}

// In metres. The cases divide 0.6549 ft by the feet per metre of the US survey foot and of the
// international foot; both give about 0.1996 m, and other units get a plain 0.2 m.
double GetDefaultVerticalGuidanceInsetDistance() {
  switch (GetDistanceUnits()) {
    case 0: return 0.6549 / 3.28083333333;
    case 2: return 0.6549 / 3.28083989501;
    default: return 0.2;
  }
}

// All five values go into one change set, so they are committed as one revision and no reader sees
// a lift without its surface. VerticalOffsetEntry and the target cross slope are kept.
void ResetVerticalGuidanceDesignValues() {
  const CVerticalGuidanceKeys& k = GetVerticalGuidanceKeys();
  store::CChangeSet set;
  k.VerticalLift.SetValue(0, &set);
  k.PerpendicularLift.SetValue(0, &set);
  k.LayeredLiftValue.SetValue(0, &set);
  k.VerticalOffsetAppliedTo.SetValue(eSurfaceDesign, &set);
  k.ReferenceSurfaceIDEntry.SetValue(0, &set);
  set.Commit();
}

// Its corrections are written into the set being committed, so they take effect in the same
// revision as the change that called for them.
void NormaliseVerticalGuidanceChangeSet(store::CChangeSet& set) {
  const CVerticalGuidanceKeys& k = GetVerticalGuidanceKeys();
  // The handles belong to one store; a set of another store, or one not bound yet, has nothing
  // that they could read.
  if (!set.IsBound() || set.GetStore() != k.InsetMethodEntry2D.GetStore()) return;
  const LONG revision = SetRevision(set);

  // Linked lift offsets move together; when both sides changed the right one wins.
  const bool leftChanged = k.LeftLaserLiftVerticalOffset.ChangedInRevision(revision);
  const bool rightChanged = k.RightLaserLiftVerticalOffset.ChangedInRevision(revision);
  // Only the laser pair is linked here. With left 0.05 and right 0.02 in one set both become 0.02;
  // with left 0.05 alone the right becomes 0.05. Choosing the linked method without changing an
  // offset copies nothing.
  if ((leftChanged || rightChanged) && k.InsetMethodEntry2D.GetValue(revision) == eVGMLiftLiftLinked) {
    if (rightChanged)
      k.LeftLaserLiftVerticalOffset.SetValue(k.RightLaserLiftVerticalOffset.GetValue(revision), &set);
    else
      k.RightLaserLiftVerticalOffset.SetValue(k.LeftLaserLiftVerticalOffset.GetValue(revision), &set);
  }

  // A new 3D method brings its insets. The focus inset is not nullable: its none becomes 0.
  if (k.InsetMethodEntry3D.ChangedInRevision(revision)) {
    const double d = GetDefaultVerticalGuidanceInsetDistance();
    // For the centre, focus and tips methods this replaces insets that the same set may already
    // hold, so a caller wanting others must commit them after the method. The custom-one method
    // keeps the focus inset, and the remaining methods keep both.
    switch (k.InsetMethodEntry3D.GetValue(revision)) {
      case eVGM3DCentre:
        k.CrossSlopeFocusInsetEntry.SetValue(kNoValue, &set);
        k.CrossSlopeNonFocusInsetEntry.SetValue(kNoValue, &set);
        break;
      case eVGM3DFocus:
        k.CrossSlopeFocusInsetEntry.SetValue(d, &set);
        k.CrossSlopeNonFocusInsetEntry.SetValue(kNoValue, &set);
        break;
      case eVGM3DTips:
        k.CrossSlopeFocusInsetEntry.SetValue(d, &set);
        k.CrossSlopeNonFocusInsetEntry.SetValue(d, &set);
        break;
      case eVGM3DCustomOne: k.CrossSlopeNonFocusInsetEntry.SetValue(kNoValue, &set); break;
      default: break;
    }
  }

  // Writing the current value here makes it part of the revision, which is how the post-commit
  // hook notices it and publishes change 53 or 54.
  NormaliseMemory(set, k.DepthMemory, k.CurrentDepthMemoryIdx, &k.CurrentDepthMemoryValue, ParseMemoryText,
                  FormatMemoryText);
  NormaliseMemory(set, k.SlopeMemory, k.CurrentSlopeMemoryIdx, &k.CurrentSlopeMemoryValue, ParseMemoryText,
                  FormatMemoryText);
  // The dual list has no current-value key, hence the null pointer; from the post-commit hook its
  // changes go out only as change 18.
  NormaliseMemory(set, k.DualSlopeMemory, k.CurrentDualSlopeMemoryIdx, nullptr, ParseDualMemoryText,
                  FormatDualMemoryText);
}

void OnVerticalGuidanceSettingsCommitted(LONG revision) {
  const CVerticalGuidanceKeys& k = GetVerticalGuidanceKeys();
  if (k.CurrentDepthMemoryValue.ChangedInRevision(revision)) PublishVerticalGuidanceChange(kDepthMemoryChanged, 0);
  if (k.CurrentSlopeMemoryValue.ChangedInRevision(revision)) PublishVerticalGuidanceChange(kSlopeMemoryChanged, 0);

  // Becomes true when neither method key changed and at least one of the six keys below did. Other
  // keys changed in the same commit do not clear it: a new target cross slope together with a new
  // flag still sends 1.
  bool offsetsOnly = false;
  if (!k.InsetMethodEntry3D.ChangedInRevision(revision) && !k.InsetMethodEntry2D.ChangedInRevision(revision)) {
    const store::CKeyIDBase* const offsets[] = {&k.LeftLaserLiftVerticalOffset,
                                                &k.LeftSonicLiftVerticalOffset,
                                                &k.RightLaserLiftVerticalOffset,
                                                &k.RightSonicLiftVerticalOffset,
                                                &k.TargetCrossSlope,
                                                &k.VerticalOffsetEntry};
    for (const store::CKeyIDBase* key : offsets) offsetsOnly = offsetsOnly || key->ChangedInRevision(revision);
  }
  // The first changed key is enough: however many keys a commit changes, change 18 goes out once.
  for (const store::CKeyIDBase& key : k.m_watched) {
    if (key.ChangedInRevision(revision)) {
      PublishVerticalGuidanceChange(kGuidanceSettingsChanged, offsetsOnly ? 1 : 0);
      return;
    }
  }
}

namespace {

// The index (the first part) and the value parts of a memory text.
int SplitMemoryText(const std::string& text, std::vector<std::string>* parts) {
  // The form is "index:value:value", so "1:0.5:0.75" gives index 1 and two parts. A text without a
  // colon is an index with no parts.
  if (text.empty()) return 0;
  size_t start = 0;
  int index = 0;
  bool first = true;
  for (;;) {
    const size_t end = text.find(':', start);
    // A colon at the end yields one more, empty part, which the parsers read as an entry 0; the
    // format functions therefore drop their last colon.
    const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (first) {
      // strtol, not atoi: a number beyond int is a stored text's fault, not undefined behaviour.
      const long value = std::strtol(part.c_str(), nullptr, 10);
      index = value < INT_MIN || value > INT_MAX ? -1 : static_cast<int>(value);
    } else
      parts->push_back(part);
    first = false;
    if (end == std::string::npos) return index;
    start = end + 1;
  }
}

// An index outside the list (a negative one too) selects the first entry.
int IndexInList(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count ? index : 0; }

}  // namespace

// Keeps the index twice: "7:0.1:0.2" gives m_nStoredIndex 7, which tells NormaliseMemory that the
// text is out of date, and m_nIndex 0, which can be used on the list directly.
CParsedMemories ParseMemoryText(const std::string& text) {
  CParsedMemories parsed;
  std::vector<std::string> parts;
  const int index = SplitMemoryText(text, &parts);
  for (const std::string& part : parts) parsed.m_values.push_back(std::strtod(part.c_str(), nullptr));
  // Keeps the promise that entry 0 exists, for an empty text and for one holding just an index.
  if (parsed.m_values.empty()) parsed.m_values.push_back(0);
  parsed.m_nStoredIndex = index;
  parsed.m_nIndex = IndexInList(index, parsed.m_values.size());
  return parsed;
}

CParsedDualMemories ParseDualMemoryText(const std::string& text) {
  CParsedDualMemories parsed;
  std::vector<std::string> parts;
  const int index = SplitMemoryText(text, &parts);
  for (const std::string& part : parts) {
    const size_t comma = part.find(',');
    // Without a comma, substr takes the whole part and the second value is 0: "0:0.02,-0.02:0.05"
    // gives (0.02, -0.02) and (0.05, 0).
    const double a = std::strtod(part.substr(0, comma).c_str(), nullptr);
    const double b = comma == std::string::npos ? 0 : std::strtod(part.c_str() + comma + 1, nullptr);
    parsed.m_values.emplace_back(a, b);
  }
  if (parsed.m_values.empty()) parsed.m_values.emplace_back(0, 0);
  parsed.m_nStoredIndex = index;
  parsed.m_nIndex = IndexInList(index, parsed.m_values.size());
  return parsed;
}

// Writes six decimals, so a value with more is rounded whenever its list is rewritten, even if
// just the index changed.
std::string FormatMemoryText(int index, const std::vector<double>& values) {
  char buffer[400];  // "%lf" of 1e308 takes 316 characters
  std::snprintf(buffer, sizeof buffer, "%d:", index);
  std::string text = buffer;
  for (double value : values) {
    std::snprintf(buffer, sizeof buffer, "%lf:", value);
    text += buffer;
  }
  // Removes the closing colon, which would be read back as an extra entry. With no values it takes
  // the colon after the index and leaves "0", which parses as the single entry 0.
  text.pop_back();
  return text;
}

std::string FormatDualMemoryText(int index, const std::vector<std::pair<double, double>>& values) {
  // Two values of 316 characters with the comma and the colon take 634, so a pair of not-set
  // values still fits.
  char buffer[800];
  std::snprintf(buffer, sizeof buffer, "%d:", index);
  std::string text = buffer;
  for (const auto& [a, b] : values) {
    std::snprintf(buffer, sizeof buffer, "%lf,%lf:", a, b);
    text += buffer;
  }
  text.pop_back();
  return text;
}
