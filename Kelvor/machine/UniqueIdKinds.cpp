/*
 * Turns a J1939 NAME and bus address into a kind number, a kind number into a display text, and a
 * device entry into a connection record. Recognition cuts the NAME into bit fields and branches on
 * the manufacturer, then on the function and instance. The texts come from one table, but some
 * depend on the machine, the control box or the brand selector at the moment of the call, so they
 * should not be cached across a change of setup. The connection record takes its text from the
 * entry name, which falls back to the table.
 */
#include "Kelvor/machine/UniqueIdKinds.h"

#include <atomic>
#include <cstdio>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ControlBox.h"
#include "settings/schema/MachineCodes.h"

namespace {
// Atomic so that it can be replaced while other threads are asking for names; null leaves the
// texts as they are.
std::atomic<CBrandTextSelector> g_brandSelector{nullptr};

std::string Brand(const char* text) {
  // Loaded once, so the null test and the call see the same pointer even if it is replaced in
  // between.
  CBrandTextSelector selector = g_brandSelector.load();
  return selector ? selector(text) : std::string(text);
}

// Tells GetUniqueIdName how to pick between a row's two texts. The MillerPlaner text is the second
// one for eSideshift but the first one for the two programmable forms.
enum ENameForm {
  ePlain,
  eBrand,
  eSideshift,     // the "Horizontal" text on a MillerPlaner
  eProgrammableLeftRight,  // grader or MillerPlaner text, else the lift/tilt text
  eProgrammableHorizontal, // MillerPlaner text, else the sideshift text
  eBox1Only,      // the first text on control box type 1, else the second
};

struct CKindName {
  int m_nKind;
  ENameForm m_eForm;
  const char* m_pszText;
  // Null is fine only for ePlain and eBrand; the other forms may return it as a std::string, which
  // must not be built from null.
  const char* m_pszOther;  // the alternative text of the forms that have one
};

// Searched from the top and the first match wins, so the order is free (81 stands next to 39) but
// a kind must not appear twice. A kind without a row, such as 6, gets the fallback text.
const CKindName kKindNames[] = {
    {1, ePlain, "GPSMaster", nullptr},
    {2, ePlain, "GPSSlave", nullptr},
    {3, ePlain, "QYJ155", nullptr},
    {4, ePlain, "NK255", nullptr},
    {5, ePlain, "NK255 Right", nullptr},
    {8, ePlain, "QWKx65", nullptr},
    {15, eBrand, "GX735 - Lift/Tilt", nullptr},
    {16, eSideshift, "GX735 - Sideshift", "GX735 - Horizontal"},
    {17, eBrand, "GX739 - Lift/Tilt", nullptr},
    {18, eSideshift, "GX739 - Sideshift", "GX739 - Horizontal"},
    {19, eSideshift, "GX739 - Sideshift", "GX739 - Horizontal"},
    {20, eSideshift, "GX739 - Sideshift", "GX739 - Horizontal"},
    {21, eBrand, "GX785 - Lift/Tilt", nullptr},
    {22, eSideshift, "GX785 - Sideshift", "GX785 - Horizontal"},
    {23, ePlain, "Brackentide K7:W3", nullptr},
    {24, ePlain, "Helmark EHC", nullptr},
    {25, ePlain, "HM EHC + WQ", nullptr},
    {26, ePlain, "KV83 - Pitch", nullptr},
    {27, ePlain, "KV83 - Pitch", nullptr},
    {28, ePlain, "KV835 XSlope", nullptr},
    {29, ePlain, "KV835 Pitch", nullptr},
    {30, eBrand, "KV755 - Blade Slope", nullptr},
    {31, eBrand, "KV755 - Blade Pitch", nullptr},
    {32, ePlain, "KV755 - Machine Roll", nullptr},
    {33, ePlain, "KV755 - Mainfall", nullptr},
    {34, ePlain, "KV755 Blade On Ground", nullptr},
    {35, ePlain, "PB83 Boom", nullptr},
    {36, ePlain, "KV655 - Boom", nullptr},
    {37, ePlain, "KV655 - VA Boom", nullptr},
    {38, ePlain, "PB83 Stick", nullptr},
    {39, ePlain, "KV655 - Stick", nullptr},
    {81, ePlain, "KV655 - Stick", nullptr},
    {40, ePlain, "PB83 Bucket", nullptr},
    {41, ePlain, "KV655 - Bucket", nullptr},
    {42, ePlain, "KV655 - Bucket Tilt", nullptr},
    {43, ePlain, "KV655 Calculated Tilt", nullptr},
    {44, ePlain, "KV635 - Pitch/Roll", nullptr},
    {45, ePlain, "Brackentide VZQ Arm Sensors", nullptr},
    {47, ePlain, "WQ755", nullptr},
    {48, ePlain, "Quenrix QJ655", nullptr},
    {49, ePlain, "UW755 - Left", nullptr},
    {50, ePlain, "UW755 - Right", nullptr},
    {51, ePlain, "VJ - Left", nullptr},
    {52, ePlain, "VJ - Right", nullptr},
    {53, ePlain, "Radio", nullptr},
    {55, ePlain, "OB587", nullptr},
    {56, ePlain, "PF635", nullptr},
    {57, ePlain, "Sculvin", nullptr},
    {58, ePlain, "KV79x - Unconfigured", nullptr},
    {59, ePlain, "KV79x - Boom", nullptr},
    {60, ePlain, "KV79x - Stick", nullptr},
    {61, ePlain, "KV79x - Bucket", nullptr},
    {62, ePlain, "KV79x - VA Boom", nullptr},
    {63, ePlain, "KV79x - Bucket Tilt", nullptr},
    {64, ePlain, "KV79x - Pitch/Roll", nullptr},
    {65, ePlain, "KV79x - Pitch/Roll", nullptr},
    {66, eProgrammableLeftRight, "Programmable Valve Left/Right", "Programmable Valve Lift/Tilt"},
    {67, eProgrammableHorizontal, "Programmable Valve Horizontal", "Programmable Valve Sideshift"},
    {68, ePlain, "KV 855", nullptr},
    {69, ePlain, "HZQVN Left", nullptr},
    {70, ePlain, "HZQVN Right", nullptr},
    {71, ePlain, "Varnok VD-6", nullptr},
    {72, ePlain, "Helmark E-Stick", nullptr},
    {73, ePlain, "KV79x Left", nullptr},
    {74, ePlain, "KV79x Right", nullptr},
    {76, eBox1Only, "ZB655 - Left", "ZB655 - Left (Unsupported)"},
    {77, eBox1Only, "ZB655 - Right", "ZB655 - Right (Unsupported)"},
    {78, ePlain, "ZB755 - Left", nullptr},
    {79, ePlain, "ZB755 - Right", nullptr},
    {80, ePlain, "PB83 Calibration", nullptr},
    {82, ePlain, "IO Switches", nullptr},
    {83, ePlain, "CAN Switches", nullptr},
    {91, ePlain, "YF735", nullptr},
    {95, ePlain, "Unknown UniqueID", nullptr},
};

// Asks the machine object when there is one and otherwise the stored machine type, so names can be
// formed before the machine has been built.
bool IsMillerPlaner() {
  auto machine = GetMachine();
  return machine ? machine->m_bIsMillerPlaner : ReadStoredMachineType() == eMillerPlaner;
}
bool IsGraderOrPlaner() {
  auto machine = GetMachine();
  return machine ? machine->m_bIsGrader || machine->m_bIsMillerPlaner : IsGraderFamilyType(ReadStoredMachineType());
}

// NAME fields.
int Manufacturer(uint64_t name) { return static_cast<int>((name >> 21) & 0x7FF); }
// Five bits starting at 35; bits 32 to 34 below them hold the ECU instance, which is not used
// here. With 0x8108 as the upper 32 bits of the NAME, the function is 0x81 (129) and the function
// instance is 1.
int FunctionInstance(uint64_t name) { return static_cast<int>((name >> 35) & 0x1F); }
int Function(uint64_t name) { return static_cast<int>((name >> 40) & 0xFF); }
// Starts at 49 because bit 48 is reserved.
int VehicleSystem(uint64_t name) { return static_cast<int>((name >> 49) & 0x7F); }
int IndustryGroup(uint64_t name) { return static_cast<int>((name >> 60) & 0x7); }

// The instance is a zero-based index into the list, and one past its end is unknown: {1, 2, 2}
// gives 2 for instance 2 and the unknown kind for instance 3.
int ByInstance(int instance, std::initializer_list<int> kinds) {
  if (instance < 0 || instance >= static_cast<int>(kinds.size())) return kUnknownUniqueIdKind;
  return *(kinds.begin() + instance);
}

// Serves manufacturer 139 and also the functions of manufacturer 33 that have no case of their
// own, so a row added here applies to both.
int RecogniseManufacturer139(int function, int instance, int address) {
  switch (function) {
    case 56: return 53;
    case 66: return 83;
    case 129:
      // The instance counts only at address 29; at any other address function 129 is kind 17
      // whatever its instance.
      if (address == 29) return ByInstance(instance, {21, 22});
      return 17;
    case 130: return 0;
    case 136: return ByInstance(instance, {30, 31, 32, 33});
    case 142: return 47;
    case 143: return ByInstance(instance, {78, 79});
    case 144: return ByInstance(instance, {4, 5, 6});
    case 145: return address == 255 ? 8 : 91;
    case 160: return ByInstance(instance, {1, 2, 2});
    default: return kUnknownUniqueIdKind;
  }
}
}  // namespace

// Passing null goes back to the unchanged texts.
void SetBrandTextSelector(CBrandTextSelector selector) { g_brandSelector = selector; }

std::string GetUniqueIdName(int kind, int deviceCode) {
  for (const CKindName& row : kKindNames) {
    if (row.m_nKind != kind) continue;
    switch (row.m_eForm) {
      case ePlain:
        // Kind 4 is one kind for several mounting positions, so the side comes from the device
        // code; other codes get the bare name.
        if (kind == 4) {
          if (deviceCode == 22) return std::string(row.m_pszText) + " - Left";
          if (deviceCode == 23) return std::string(row.m_pszText) + " - Center";
          if (deviceCode == 24) return std::string(row.m_pszText) + " - Right";
        }
        return row.m_pszText;
      case eBrand: return Brand(row.m_pszText);
      case eSideshift: return IsMillerPlaner() ? row.m_pszOther : row.m_pszText;
      case eProgrammableLeftRight: return IsGraderOrPlaner() ? row.m_pszText : row.m_pszOther;
      case eProgrammableHorizontal: return IsMillerPlaner() ? row.m_pszText : row.m_pszOther;
      case eBox1Only: return IsControlBoxType1() ? row.m_pszText : row.m_pszOther;
    }
  }
  return "###Unknown###";
}

std::string GetDeviceEntryName(const CDeviceEntry& entry) {
  // Shows the raw NAME only when nothing better is known and both of its words are there; -1 marks
  // a missing word.
  if (entry.IsUnrecognisedJ1939() && entry.m_nUniqueIdKind == kUnknownUniqueIdKind &&
      entry.m_anIdentityWords[0] != -1 && entry.m_anIdentityWords[1] != -1) {
    // Each word goes through uint32_t first. Widening a negative low word directly would extend
    // its sign and set all the upper 32 bits, wiping out the high word.
    const uint64_t name = static_cast<uint32_t>(entry.m_anIdentityWords[0]) |
                          (static_cast<uint64_t>(static_cast<uint32_t>(entry.m_anIdentityWords[1])) << 32);
    char text[64];
    // The parts are address, function and instance, then industry group, manufacturer and vehicle
    // system, all in hex: 0x1d[81:01][02:45:00] is function 129 of manufacturer 69 at address 29.
    // The longest result has 22 characters, so the buffer is ample.
    std::snprintf(text, sizeof text, "0x%02x[%02x:%02x][%02x:%02x:%02x]", entry.m_anIdentityWords[2] & 0xFF,
                  Function(name), FunctionInstance(name), IndustryGroup(name), Manufacturer(name), VehicleSystem(name));
    return text;
  }
  // These two kinds are named by model and position instead of by their table rows; any model code
  // other than 2 and 4 gets the KJ205 text.
  if (entry.m_nUniqueIdKind == 1 || entry.m_nUniqueIdKind == 2) {
    std::string text = entry.m_nModelCode == 2 ? "KJ225" : entry.m_nModelCode == 4 ? "QWK09x" : "KJ205";
    switch (entry.m_nDeviceCode) {
      case 16: text += " - Left"; break;
      case 17: text += " - Center"; break;
      case 18: text += " - Right"; break;
      case 19: text += " - Cab"; break;
      default: break;
    }
    return text;
  }
  return GetUniqueIdName(entry.m_nUniqueIdKind, entry.m_nDeviceCode);
}

int RecognizeUniqueIdKind(uint64_t name, int address) {
  const int manufacturer = Manufacturer(name);
  const int function = Function(name);
  const int instance = FunctionInstance(name);
  // The bounds are the lowest and highest manufacturer handled below, so a new case outside them
  // also needs the bounds widened.
  if (manufacturer < 8 || manufacturer > 139) return kUnknownUniqueIdKind;
  switch (manufacturer) {
    case 8: return function == 3 || function == 129 ? 23 : kUnknownUniqueIdKind;
    case 33:
      if (function == 128) return 24;
      if (function == 140) return 25;
      return RecogniseManufacturer139(function, instance, address);
    case 69: {
      // A working copy, because function 129 may be turned into 131 below.
      int f = function;
      if (f == 34 || f == 56) return 53;
      if (f == 144) return 84;
      if (f == 129) {
        const int group = IndustryGroup(name);
        if (group == 2) return ByInstance(instance, {15, 16});
        if (group == 3) return ByInstance(instance, {51, 52});
        // In other industry groups 129 is treated as 131: group 0 with instance 1 gives 50. Groups
        // 2 and 3 have already returned, even for an instance outside their lists.
        f = 131;
      }
      if (f == 131) return ByInstance(instance, {49, 50});
      return kUnknownUniqueIdKind;
    }
    case 139: return RecogniseManufacturer139(function, instance, address);
    default: return kUnknownUniqueIdKind;
  }
}

CDeviceHandlerConnectionInfo MakeConnectionRecordForEntry(const CDeviceEntry& entry, bool notConnected) {
  CDeviceHandlerConnectionInfo record;
  record.m_nExpectation = 1;
  record.m_nSystemDevice = entry.m_nUniqueIdKind;
  record.SetConnectionState(notConnected ? CDeviceHandlerConnectionInfo::eNotFound
                                         : CDeviceHandlerConnectionInfo::eConnected);
  record.m_strStatusText = GetDeviceEntryName(entry);
  // A negative word means that no version is known, and the record then keeps the version it was
  // created with.
  if (entry.m_nFifthWord >= 0) {
    // The entry's word holds a two-part application version, major in the low byte.
    CSoftwareVersionPair versions = CSoftwareVersionPair::UnknownTwoPart();
    // 0x0203 gives major 3 and minor 2; higher bits are ignored. The build is marked as absent,
    // and the rest of the pair stays unknown.
    versions.m_application = CSoftwareVersion(CSoftwareVersion::kNoBuild, static_cast<BYTE>(entry.m_nFifthWord & 0xFF),
                                              static_cast<BYTE>((entry.m_nFifthWord >> 8) & 0xFF));
    record.SetSoftwareVersion(versions);
  }
  return record;
}
