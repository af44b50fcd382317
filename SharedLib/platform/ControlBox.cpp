/*
 * Answers questions about the control box from one stored type and a few recorded levels. The type
 * selects the model name, device code, features and scale bitmaps, so it has to be set before
 * these are asked for; until then it is 1. The type and the levels are separate atomics, so each
 * can be read from any thread, but two of them read together are not one consistent snapshot.
 */
#include "SharedLib/platform/ControlBox.h"

#include <atomic>
#include <iterator>

#include "SharedLib/platform/ResourceString.h"
#include "host/kernel/OperatingSystem.h"
#include "host/kernel/Process.h"

namespace {

std::atomic<LONG> g_lControlBoxType{1};
std::atomic<BYTE> g_bBacklightLevel{15};
std::atomic<BYTE> g_bKeypadBacklightLevel{3};
std::atomic<BYTE> g_bInternalLightbarLevel{0};

// Relaxed order is enough because no other data is published through the type.
LONG Type() { return g_lControlBoxType.load(std::memory_order_relaxed); }

// Lightbar-scale bitmaps by kind.
const LONG kType3InternalScales[] = {5325, 5326, 5328, 5330, 5331, 5329};
const LONG kType3Scales[] = {20619, 20639, 20640, 20620};
const LONG kInternalScales[] = {500, 499, 498, 497, 496, 495};
const LONG kScales[] = {5283, 5284, 5285, 5286};

template <size_t N>
LONG Pick(const LONG (&ids)[N], DWORD kind) {
  // The table's own length is the limit: kind 4 has a bitmap in the six-entry internal tables but
  // gives 0 in the four-entry ones. The kind is unsigned, so there is no lower bound to test.
  return kind < N ? ids[kind] : 0;
}

}  // namespace

void SetControlBoxType(LONG type) { g_lControlBoxType.store(type); }
LONG GetControlBoxType() { return Type(); }
bool IsControlBoxType1() { return Type() == 1; }
bool IsControlBox1() { return Type() == 1; }

std::string GetControlBoxModelName(LONG modelFlag) {
  switch (Type()) {
    case 1:
      return modelFlag == 1 ? "PX765" : "PY455";
    case 2:
      return "PX795";
    case 3:
      return "PX715";
    default:
      return "Unspecified";
  }
}

std::string GetControlBoxTypeText(LONG modelFlag) { return "Control Box Type = " + GetControlBoxModelName(modelFlag); }

LONG GetControlBoxDeviceCode() {
  switch (Type()) {
    case 2:
      return 81;
    case 3:
      return 82;
    default:
      // Type 1 and unknown types share this code.
      return 14;
  }
}

std::string GetOSVersionText() { return "OS Version = " + GetOSName(); }
// The system this program runs on, not the one the unit was first built for.
std::string GetOSName() { return host::GetOperatingSystemName(); }
std::string GetHardwareRevision() { return LoadResourceString(20005); }

std::string GetSerialNumber() {
  char name[12];  // the unit's serial number is its computer name, asked with 12 characters
  DWORD size = sizeof name;
  if (!GetComputerName(name, &size)) return "NoSerial";
  // The size serves as the text's length after the call, so the string does not depend on a
  // terminator.
  return std::string(name, size);
}

std::string GetLauncherPath() { return std::string(); }

BYTE GetBacklightLevel() { return g_bBacklightLevel.load(); }
void SetBacklightLevel(BYTE level) { g_bBacklightLevel.store(level); }
BYTE GetKeypadBacklightLevel() { return g_bKeypadBacklightLevel.load(); }
void SetKeypadBacklightLevel(BYTE level) { g_bKeypadBacklightLevel.store(level); }
BYTE GetInternalLightbarLevel() { return g_bInternalLightbarLevel.load(); }
void SetInternalLightbarLevel(BYTE level) { g_bInternalLightbarLevel.store(level); }
bool HasKeypadBacklight() { return Type() == 2 || Type() == 3; }
bool HasInternalLightbar() { return Type() == 2 || Type() == 3; }
// Unlike the two tests above, this one is also true for unknown types.
bool HasExternalLightbarOption() { return Type() != 2; }

// Segments 1 to 3 and 5 to 7 have three bits each and the centre has six, bits 9 to 14. They do
// not overlap and together fill the 24 bits of the all mask, so a change to one must be matched in
// its neighbours.
DWORD GetLightbarSegment1Mask() { return 0x7; }
DWORD GetLightbarSegment2Mask() { return 0x38; }
DWORD GetLightbarSegment3Mask() { return 0x1C0; }
DWORD GetLightbarCentreMask() { return 0x7E00; }
DWORD GetLightbarSegment5Mask() { return 0x38000; }
DWORD GetLightbarSegment6Mask() { return 0x1C0000; }
DWORD GetLightbarSegment7Mask() { return 0xE00000; }
DWORD GetLightbarAllMask() { return 0xFFFFFF; }
// The finer masks cut across the segments: bit 8 is the top of segment 3, bit 15 the bottom of
// segment 5, and the three pairs between them make up the centre, 0x7E00.
DWORD GetLightbarBit8Mask() { return 0x100; }
DWORD GetLightbarBits9To10Mask() { return 0x600; }
DWORD GetLightbarBits11To12Mask() { return 0x1800; }
DWORD GetLightbarBits13To14Mask() { return 0x6000; }
DWORD GetLightbarBit15Mask() { return 0x8000; }
DWORD GetLightbarAddress() { return 254; }
DWORD GetExternalLightbar1Address() { return 33; }
DWORD GetExternalLightbar2Address() { return 34; }
DWORD GetExternalLightbar3Address() { return 35; }

LONG GetLightbarScaleBitmapId(DWORD kind, bool internalLightbar) {
  // Type 3 has its own bitmaps; types 1, 2 and unknown ones share the other two tables.
  if (Type() == 3) return internalLightbar ? Pick(kType3InternalScales, kind) : Pick(kType3Scales, kind);
  return internalLightbar ? Pick(kInternalScales, kind) : Pick(kScales, kind);
}

LONG GetBeeperVolumeSteps() { return 3; }
