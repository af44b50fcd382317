/*
 * Keeps the settings store and the parameters of a connected controller in step, in both
 * directions. Incoming parameters are only queued in m_received; once the read is reported
 * finished, the queue is sorted by id, checked for completeness and applied through one change set
 * with a single commit. The other way round, a store revision sends the keys it changed, encoded
 * by the kind the parameter table gives them, except the revision that came from applying a read.
 * Both directions share m_kinds and m_keys, built from that table at construction, and
 * m_bucketSlots, which pairs controller slots with buckets. The free functions at the top convert
 * between ids, wire bytes and values and touch none of that state.
 */
#include "Kelvor/position/IntegratedHexManager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/trace/Trace.h"
#include "settings/KeySet.h"
#include "settings/schema/CommonSections.h"

namespace {

// Computed once, as the controller's firmware does.
const double kPiN9W3 = 4.0 * std::atan(1.0);

constexpr int kWireMaximum = 64000;  // largest two-byte code of kinds 0 to 3
constexpr int kOffset = 32000;       // the zero of the signed kinds 1 to 3

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign inside a key or bucket name is not read
  // as a format again. Text beyond 1023 characters is cut off by vsnprintf.
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text);
}

// The gate for doubles: refuses the "no value" marker as well as NaN and infinities, so none of
// them gets scaled into wire bytes.
bool Has(double value) { return value != kNoValue && std::isfinite(value); }

// Two overloads, so that the SetNumber template can log an integer or a double with the same call.
std::string Shown(int value) { return std::to_string(value); }
std::string Shown(double value) {
  char text[32];
  snprintf(text, sizeof text, "%g", value);
  return text;
}

// One registered parameter of the first instance: its kind and, where it feeds one, the settings
// key (an integer key where `integer` is set, a double key otherwise).
struct CParameterRow {
  uint16_t m_wId;
  int m_nKind;
  const char* m_pszKey;
  // Must agree with m_nKind: SendChangedKey opens the key as a double for kinds 0 to 3 and as an
  // integer for kinds 4, 5, 7 and 8.
  bool m_bInteger;
};

// The table rows hold this very pointer, and BuildTables recognises them by comparing pointers,
// not text. A row that spells the text out again may not be recognised and would then be looked up
// under this placeholder name.
constexpr const char* kPitchAngleKey = "pitch calibration angle";  // chosen at construction
constexpr const char* kRollAngleKey = "roll calibration angle";

// Keys under Machine.Dimensions.Hex unless they name their own section.
constexpr CParameterRow kParameters[] = {
    {16, 4, nullptr, false},  // bucket focus: the "BladeFocus" registry entry
    {17, 5, nullptr, false},
    {18, 5, "Display.VGSettings.Hex.LaserCatcherEnabled", true},
    {19, 5, "Machine.Dimensions.Hex.CabRotationEnabled", true},
    {20, 5, nullptr, false},  // shared tilt values present
    {21, 5, nullptr, false},
    {22, 4, nullptr, false},
    {23, 5, nullptr, false},
    {32, 0, "Machine.Dimensions.Hex.BoomLength_AB", false},
    {33, 0, "Machine.Dimensions.Hex.BoomLength_AB1", false},
    {34, 0, "Machine.Dimensions.Hex.BoomLength_B1B", false},
    {35, 0, "Machine.Dimensions.Hex.StickLength_BG", false},
    {37, 0, "Machine.Dimensions.Hex.ControlLength3_DG", false},
    {38, 0, "Machine.Dimensions.Hex.ControlLength2_DF", false},
    {39, 0, "Machine.Dimensions.Hex.LinkLength_FH", false},
    {40, 0, "Machine.Dimensions.Hex.BucketRam_CD", false},
    {41, 1, "Machine.Dimensions.Hex.LaserCatcherLength_BL", false},
    {42, 1, "Machine.Dimensions.Hex.LaserCatcherLength_LM", false},
    {43, 1, "Machine.Dimensions.Hex.BoomPivotReachOffset", false},
    {44, 1, "Machine.Dimensions.Hex.BoomPivotLateralOffset", false},
    {45, 0, "Machine.Dimensions.Hex.MachineWidth", false},
    {46, 0, "Machine.Dimensions.Hex.BoomPivotHeight_BC", false},
    {56, 0, "Machine.Dimensions.Hex.StickBucket_HG_ForCalibrationBucket", false},
    {57, 1, "Machine.Dimensions.Hex.HG_Extension_ForCalibrationBucket", false},
    {58, 0, "Machine.Dimensions.Hex.BucketLength_GJ_ForCalibrationBucket", false},
    {59, 0, "Machine.Dimensions.Hex.BJ_WithCalibrationBucket", false},
    {60, 0, "Machine.Dimensions.Hex.ControlLength4_FGCalibration", false},
    {61, 0, "Machine.Dimensions.Hex.BucketRamCalibration_CE", false},
    {62, 0, nullptr, false},
    {63, 0, nullptr, false},
    {64, 8, nullptr, false},  // override flag of 65
    {65, 0, nullptr, false},
    {66, 8, nullptr, false},  // override flag of 67 to 74
    {67, 0, nullptr, false},
    {68, 0, nullptr, false},
    {69, 0, nullptr, false},
    {70, 0, nullptr, false},
    {71, 0, nullptr, false},
    {72, 1, nullptr, false},
    {73, 1, nullptr, false},
    {74, 0, nullptr, false},
    {75, 8, nullptr, false},  // override flag of 76 and 77
    {76, 1, nullptr, false},
    {77, 1, nullptr, false},
    {78, 8, nullptr, false},  // override flag of 79
    {79, 0, nullptr, false},
    {80, 8, nullptr, false},  // override flag of 81
    {81, 0, nullptr, false},
    {95, 8, nullptr, false},  // boom observations
    {96, 3, nullptr, false},
    {97, 3, nullptr, false},
    {98, 1, nullptr, false},
    {99, 3, nullptr, false},
    {175, 8, nullptr, false},  // stick observations
    {176, 3, nullptr, false},
    {177, 3, nullptr, false},
    {178, 1, nullptr, false},
    {255, 8, nullptr, false},  // bucket observations
    {256, 2, nullptr, false},
    {257, 2, nullptr, false},
    {258, 0, nullptr, false},
    {320, 4, "Machine.Dimensions.Hex.BodySensorOrientation", true},
    {321, 3, kPitchAngleKey, false},
    {322, 3, kRollAngleKey, false},
    {336, 1, nullptr, false},  // shared tilt values
    {337, 0, nullptr, false},
    {338, 0, nullptr, false},
    {339, 3, nullptr, false},
    {340, 4, nullptr, false},
    {341, 3, nullptr, false},
    {352, 8, nullptr, false},  // current bucket slot
    {384, 5, nullptr, false},  // bucket slot 1
    {385, 6, nullptr, false},
    {386, 4, nullptr, false},
    {387, 0, nullptr, false},
    {388, 1, nullptr, false},
    {389, 0, nullptr, false},
    {390, 0, nullptr, false},
    {395, 4, nullptr, false},
    {396, 1, nullptr, false},
    {397, 0, nullptr, false},
    {398, 0, nullptr, false},
    {399, 3, nullptr, false},
    {400, 5, nullptr, false},
    {401, 3, nullptr, false},
};

// Bucket slots 2 to 10 register in this order, with these types.
constexpr std::pair<uint16_t, int> kSlotRegistrations[] = {
    {384, 1}, {385, 7}, {386, 1}, {389, 3}, {387, 3}, {388, 3}, {390, 3},
    {395, 1}, {398, 3}, {396, 3}, {397, 3}, {399, 3}, {400, 3}, {401, 3},
};
// Ids of the first observation; RegisterParameters derives those of the later ones. The counts 95,
// 175 and 255 are absent because a list has one count, not one per observation.
constexpr uint16_t kObservationRegistrations[] = {96, 97, 98, 99, 176, 177, 178, 256, 257, 258};

// The parameter-editing type a kind registers with: one byte, a byte block, or two bytes.
int RegistrationType(int kind) {
  // Kinds 0 to 3 and 7 fall through to the two-byte type.
  if (kind == 4 || kind == 5 || kind == 8) return 1;
  if (kind == 6) return 7;
  return 3;
}

// Slots lie 32 ids apart and count from 1: the name of slot 3 is 385 + 32 * 2 = 449.
// SplitParameterId undoes this.
uint16_t SlotId(uint16_t base, int slot) { return static_cast<uint16_t>(base + 32 * (slot - 1)); }

// The ranges hold 4 + 10 + 6 = 20 ids, the number IsParameterSetComplete demands. Adding a
// dimension here means changing that number too.
bool IsCountedDimension(uint16_t id) {
  return (id >= 32 && id <= 35) || (id >= 37 && id <= 46) || (id >= 56 && id <= 61);
}

// The three observation lists: their count id, value ids and settings list.
struct CObservationList {
  uint16_t m_wCount;
  uint16_t m_awValues[3];
  // How many entries of m_awValues count. The 0 that pads a two-field list is not an id and must
  // not be read as one.
  int m_nFields;
  const char* m_pszList;
};
constexpr CObservationList kObservationLists[] = {
    {95, {97, 98, 99}, 3, "Machine.Dimensions.Hex.N7W3BoomCalibration"},
    {175, {177, 178, 0}, 2, "Machine.Dimensions.Hex.N7W3StickCalibration"},
    {255, {257, 258, 0}, 2, "Machine.Dimensions.Hex.N7W3BucketCalibration"},
};
// Indexed by the same field number as Field, FieldOf and m_awValues: field 1 is the height in all
// of them. The orders must change together.
const char* const kObservationFields[] = {"SensorReading", "HeightMeasurement", "BodyPitchReading"};

double& Field(CArmModuleObservation& o, int field) {
  return field == 0 ? o.m_dReading : field == 1 ? o.m_dHeight : o.m_dBodyPitch;
}
double FieldOf(const CArmModuleObservation& o, int field) {
  return field == 0 ? o.m_dReading : field == 1 ? o.m_dHeight : o.m_dBodyPitch;
}

// Compares only the fields the list stores, so a body pitch left over in a two-field observation
// does not make equal lists differ. The comparison is exact, without tolerance.
bool SameObservations(const CArmModuleObservations& a, const CArmModuleObservations& b, int fields) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    for (int f = 0; f < fields; ++f)
      if (FieldOf(a[i], f) != FieldOf(b[i], f)) return false;
  return true;
}

}  // namespace

// ---- Ids and wire forms ----

std::pair<uint16_t, int> SplitParameterId(uint16_t id) {
  struct CBlock {
    uint16_t m_wFirst, m_wLast, m_wSize;
  };
  // Id 450 lies 66 past 384, so it becomes {384 + 66 % 32, 66 / 32 + 1} = {386, 3}; id 114 becomes
  // {98, 3}. The ranges include their last id, so 704 yields number 11 and 136 yields 6; the Apply
  // methods compare the number with their slot count before using it.
  static constexpr CBlock kBlocks[] = {{384, 704, 32}, {96, 136, 8}, {176, 216, 8}, {256, 296, 8}};
  for (const CBlock& b : kBlocks) {
    if (id >= b.m_wFirst && id <= b.m_wLast) {
      const int offset = id - b.m_wFirst;
      return {static_cast<uint16_t>(b.m_wFirst + offset % b.m_wSize), offset / b.m_wSize + 1};
    }
  }
  // Number 0 marks an id that belongs to no repeated block. Real slots and observations start at
  // 1.
  return {id, 0};
}

double DecodeN9W3Double(int kind, const CN9W3Bytes& value) {
  // Low byte first. Each two-byte case checks the size before calling this, since it reads
  // value[1] unconditionally.
  const auto raw = [&] { return static_cast<int>(value[0] | value[1] << 8); };
  switch (kind) {
    case 0: return value.size() < 2 ? kNoValue : raw() / 1000.0;
    case 1: return value.size() < 2 ? kNoValue : (raw() - kOffset) / 1000.0;
    case 2: return value.size() < 2 ? kNoValue : (raw() - kOffset) / 10000.0;
    // The unit is a hundredth of a degree and the result is in radians: raw 41000 gives 9000 * pi
    // / 18000, a quarter turn.
    case 3: return value.size() < 2 ? kNoValue : (raw() - kOffset) * kPiN9W3 / 18000.0;
    case 4:
    case 5:
    case 8: return value.empty() ? kNoValue : value[0];
    case 7: return value.size() < 2 ? kNoValue : raw();
    default: return kNoValue;
  }
}

// Returns -1 for a missing or too short value. The byte kinds and kind 7 cannot produce -1
// themselves, so callers can test for it.
int DecodeN9W3Integer(int kind, const CN9W3Bytes& value) {
  switch (kind) {
    case 4:
    case 5:
    case 8: return value.empty() ? -1 : value[0];
    case 7: return value.size() < 2 ? -1 : value[0] | value[1] << 8;
    case 0:
    case 1:
    case 2:
    case 3: {
      // Fractions are cut towards zero: 2.75 gives 2.
      const double v = DecodeN9W3Double(kind, value);
      return Has(v) ? static_cast<int>(std::trunc(v)) : -1;
    }
    default: return -1;
  }
}

std::string DecodeN9W3Text(const CN9W3Bytes& value) { return std::string(value.begin(), value.end()); }

// Returns nothing, rather than a clamped value, when the number does not fit. The limits follow
// from raw 0 to 64000: 0 to 64 for kind 0, -32 to 32 for kind 1, -3.2 to 3.2 for kind 2, and 320
// degrees either way, in radians, for kind 3.
std::optional<CN9W3Bytes> EncodeN9W3Double(int kind, double value) {
  if (!Has(value)) return std::nullopt;
  double scaled;
  int offset = kOffset;
  switch (kind) {
    case 0:
      scaled = value * 1000;
      offset = 0;
      break;
    case 1: scaled = value * 1000; break;
    case 2: scaled = value * 10000; break;
    case 3: scaled = value * 18000 / kPiN9W3; break;
    case 4:
    case 5:
    case 7:
    case 8: {
      const double t = std::trunc(value);
      // Checked before the cast, because converting a double that int cannot hold is undefined
      // behaviour. The same holds for the scaled value further down.
      if (t < INT32_MIN || t > INT32_MAX) return std::nullopt;
      // The two encoders call each other, but each hands over only kinds that the other handles
      // itself, so this cannot recurse without end.
      return EncodeN9W3Integer(kind, static_cast<int>(t));
    }
    default: return std::nullopt;
  }
  // Digits finer than the wire unit are cut, not rounded: 1.2345 of kind 1 becomes 1234, then raw
  // 33234, sent as the bytes 0xD2 0x81.
  scaled = std::trunc(scaled);
  if (scaled < INT32_MIN || scaled > INT32_MAX) return std::nullopt;
  const long raw = static_cast<long>(scaled) + offset;
  if (raw < 0 || raw > kWireMaximum) return std::nullopt;
  return CN9W3Bytes{static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8)};
}

std::optional<CN9W3Bytes> EncodeN9W3Integer(int kind, int value) {
  if (value == store::kNullInt) return std::nullopt;
  switch (kind) {
    case 4:
    case 5:
    case 8:
      if (value < 0 || value > 255) return std::nullopt;
      return CN9W3Bytes{static_cast<uint8_t>(value)};
    case 7:
      // Kind 7 uses the full two-byte range and has no offset, so the 64000 limit of kinds 0 to 3
      // does not apply to it.
      if (value < 0 || value > 65535) return std::nullopt;
      return CN9W3Bytes{static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    case 0:
    case 1:
    case 2:
    case 3: return EncodeN9W3Double(kind, value);
    default: return std::nullopt;
  }
}

bool IsAcceptableBucketName(const std::string& name) {
  // The length limit counts characters, not bytes: 32 four-byte characters, 128 bytes in all,
  // still pass.
  size_t characters = 0;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    size_t length = 1;
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return false;
      // The name becomes the last segment of a dotted settings path in BindBucket, so a dot inside
      // it would split that segment.
      if (c == '.' || c == '/' || c == '\\' || c == '*' || c == '?') return false;
    } else {
      // A UTF-8 sequence: a lead byte and its continuation bytes, no overlong two-byte form.
      if (c >= 0xC2 && c <= 0xDF)
        length = 2;
      else if (c >= 0xE0 && c <= 0xEF)
        length = 3;
      else if (c >= 0xF0 && c <= 0xF4)
        length = 4;
      else
        return false;
      // Guards the reads of name[i + k] below against a sequence cut off at the end of the name.
      if (i + length > name.size()) return false;
      for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
      // C1 control characters (U+0080 to U+009F) are not printable.
      if (c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;
    }
    i += length;
    ++characters;
  }
  return characters >= 1 && characters <= 32;
}

// ---- Construction ----

CIntegratedHexManager::CIntegratedHexManager(CN9W3DeviceHandler* device) : m_pDevice(device) {
  // Comes first because RegisterParameters walks m_kinds. The tables are filled even without a
  // device, so KindOf works in that case too.
  BuildTables();
  if (!m_pDevice) return;
  RegisterParameters();
  // Both callbacks capture this, which is why the destructor has to take them back.
  m_pDevice->SetParameterReceivedHandler(
      [this](uint16_t id, const CN9W3Bytes& value) { OnParameterReceived(id, value); });
  m_pDevice->m_onConfigurationComplete = [this](bool ok, ESensorConfigurationStatus state) {
    return OnConfigurationComplete(ok, state);
  };
}

CIntegratedHexManager::~CIntegratedHexManager() {
  // Commits whatever the change set still holds. A read that was applied has already committed its
  // own writes in OnConfigurationComplete.
  m_changeSet.Commit();
  // The handler outlives the manager: it must not call back into it.
  if (m_pDevice) {
    m_pDevice->SetParameterReceivedHandler(nullptr);
    m_pDevice->m_onConfigurationComplete = nullptr;
  }
}

void CIntegratedHexManager::BuildTables() {
  store::CAppSettings& settings = store::GetAppSettings();
  // Asked once per manager: if the body sensor changes later, this object goes on using the pitch
  // and roll keys chosen here.
  const bool headingBody = GetExcavatorBodySensor() == 3;
  for (const CParameterRow& row : kParameters) {
    // Stored before the key test, so parameters without a settings key still get registered and
    // decoded.
    m_kinds[row.m_wId] = row.m_nKind;
    if (!row.m_pszKey) continue;
    std::string name = row.m_pszKey;
    if (row.m_pszKey == kPitchAngleKey)
      name = headingBody ? "Machine.YF735.YF735PitchCalibrationAngle" : "Machine.KV635.KV635PitchCalibrationAngle";
    else if (row.m_pszKey == kRollAngleKey)
      name = headingBody ? "Machine.YF735.YF735RollCalibrationAngle" : "Machine.KV635.KV635RollCalibrationAngle";
    bool found;
    store::CKeyIDBase key;
    // The lookup needs the value type, but m_keys stores the untyped base. Users of the map wrap
    // the entry in the matching CKeyID again.
    if (row.m_bInteger) {
      store::CKeyID<int> k;
      found = k.Find(settings, name);
      key = k;
    } else {
      store::CKeyID<double> k;
      found = k.Find(settings, name);
      key = k;
    }
    if (found)
      m_keys[row.m_wId] = key;
    else
      Log("CIntegratedHexManager: no settings key %s - parameter %u is not kept in step", name.c_str(), row.m_wId);
  }
  if (!m_bucketName.Find(settings, "Machine.Dimensions.Hex.ExcavatorBucketName"))
    Log("CIntegratedHexManager: no settings key Machine.Dimensions.Hex.ExcavatorBucketName");
}

void CIntegratedHexManager::RegisterParameters() {
  for (const auto& [id, kind] : m_kinds) m_pDevice->RegisterParameter(id, RegistrationType(kind));
  // Slot 1 and the first observations were registered from m_kinds above, so both loops start at
  // 2.
  for (int slot = 2; slot <= kSlotCount; ++slot)
    for (const auto& [base, type] : kSlotRegistrations) m_pDevice->RegisterParameter(SlotId(base, slot), type);
  // Observations lie 8 ids apart: field 99 of the fifth one registers as 99 + 8 * 4 = 131.
  for (int n = 2; n <= kObservationSlots; ++n)
    for (uint16_t base : kObservationRegistrations)
      m_pDevice->RegisterParameter(static_cast<uint16_t>(base + 8 * (n - 1)), 3);
}

int CIntegratedHexManager::KindOf(uint16_t id) const {
  // Looks up the base id, so one table row serves all slots: 450 is reduced to 386 and gets its
  // kind 4. An unknown id gives -1, which the decoders answer with "no value".
  const auto found = m_kinds.find(SplitParameterId(id).first);
  return found == m_kinds.end() ? -1 : found->second;
}

// ---- A parameter read ----

void CIntegratedHexManager::OnParameterReceived(uint16_t id, const CN9W3Bytes& value) {
  // Nothing is decoded or stored yet, so a read that breaks off leaves the settings as they were.
  m_received.emplace_back(id, value);
}

bool CIntegratedHexManager::OnConfigurationComplete(bool ok, ESensorConfigurationStatus state) {
  // Every read passes the completeness check, whatever state the handler is in: a partial read
  // applied while configured would overwrite settings with what happened to arrive.
  (void)state;
  // m_received is emptied on each way out of this method; otherwise leftovers of a failed read
  // would be counted in the next one.
  if (!ok) {
    m_received.clear();
    return false;
  }
  // The completeness check expects values right behind their count, and the bucket code expects
  // use flag, name and values of a slot in that order; sorting by id provides both. The sort is
  // stable, so where an id came twice, the later value is still applied later.
  std::stable_sort(m_received.begin(), m_received.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!IsParameterSetComplete()) {
    m_received.clear();
    return false;
  }
  m_changedKeys.clear();
  ApplyGeneralParameters();
  ApplyDimensionParameters();
  ApplyObservationParameters();
  ApplyBucketParameters();
  const bool wrote = m_changeSet.IsBound();
  m_changeSet.Commit();
  // A read that changed nothing made no revision: the store's latest one is somebody else's and
  // must still reach the controller.
  if (wrote) m_ownRevision = store::GetAppSettings().GetRevision();
  if (!m_changedKeys.empty()) {
    std::string names;
    for (const std::string& name : m_changedKeys) names += (names.empty() ? "" : ", ") + name;
    Log("N9W3: settings changed by the controller's parameters: %s", names.c_str());
  }
  // Published after the commit, and also when no setting changed.
  PublishConfigurationChange(kDimensionsChanged, 0);
  m_received.clear();
  return true;
}

// Relies on m_received being sorted. It only inspects the queue, so a refusal has no side effects
// on settings or slots.
bool CIntegratedHexManager::IsParameterSetComplete() const {
  const auto fail = [] {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "Failed to get all required parameters from N9W3");
    return false;
  };
  const auto& r = m_received;
  const long size = static_cast<long>(r.size());
  int dimensions = 0;
  bool tilt = false;
  // Position of the last entry with each of these ids; -1 means the id did not arrive.
  std::map<uint16_t, long> last = {{95, -1}, {175, -1}, {255, -1}, {320, -1}, {336, -1}, {352, -1}};
  for (long i = 0; i < size; ++i) {
    const uint16_t id = r[i].first;
    if (IsCountedDimension(id)) ++dimensions;
    if (id == kSharedTiltPresent && DecodeN9W3Integer(5, r[i].second) > 0) tilt = true;
    if (auto found = last.find(id); found != last.end()) found->second = i;
  }
  // Entries are counted, not distinct ids, so a dimension received twice fails the read just as a
  // missing one does.
  if (dimensions != 20) return fail();
  // The `count` x `ids.size()` entries right after position `at` carry ids + 8j, j = 0..count - 1.
  const auto followedBy = [&](long at, int count, std::initializer_list<uint16_t> ids) {
    // Count 2 with ids 97, 98 and 99 demands exactly 97, 98, 99, 105, 106, 107 behind the count.
    // Count 0 demands nothing.
    long next = at + 1;
    for (int j = 0; j < count; ++j)
      for (uint16_t id : ids) {
        if (next >= size || r[next].first != id + 8 * j) return false;
        ++next;
      }
    return true;
  };
  for (const CObservationList& list : kObservationLists) {
    const long at = last[list.m_wCount];
    if (at < 0) return fail();
    const int count = DecodeN9W3Integer(8, r[at].second);
    if (count < 0) return fail();
    const bool ok = list.m_nFields == 3
                        ? followedBy(at, count, {list.m_awValues[0], list.m_awValues[1], list.m_awValues[2]})
                        : followedBy(at, count, {list.m_awValues[0], list.m_awValues[1]});
    if (!ok) return fail();
  }
  if (last[320] < 0 || !followedBy(last[320], 1, {321, 322})) return fail();
  // The shared tilt block is required only when parameter 20 arrived with a value above 0.
  if (tilt && (last[336] < 0 || !followedBy(last[336], 1, {337, 338, 339, 340, 341}))) return fail();
  const long at = last[352];
  if (at < 0) return fail();
  int open = 0;  // the slot whose name came last; 0 before the first name
  int count = 0;
  bool tiltBucket = false;
  // A plain bucket carries 387 to 390 and 395, five values. With style 1 in 395 the six values 396
  // to 401 join them, making eleven.
  const auto closes = [&] { return count == (tiltBucket ? 11 : 5); };
  for (long i = at + 1; i < size; ++i) {
    const auto [base, slot] = SplitParameterId(r[i].first);
    if (base == 385) {
      // The name of another slot ends the open one, so its count is judged here; the last slot has
      // no successor and is judged after the loop.
      if (open != 0 && slot != open && !closes()) return fail();
      if (slot != open) count = 0;
      open = slot;
      continue;
    }
    const bool counted = base == 387 || base == 388 || base == 389 || base == 390 || (base >= 395 && base <= 401);
    // The use flag 384 and parameter 386 do not enter the count.
    if (!counted) continue;
    // Values of a slot whose name has not come belong to no bucket.
    if (open == 0) return fail();
    ++count;
    if (base == 395) tiltBucket = DecodeN9W3Integer(4, r[i].second) == 1;
  }
  if (open != 0 && !closes()) return fail();
  const int current = DecodeN9W3Integer(8, r[at].second);
  // After sorting, open is the highest slot with a name, so the current slot may not lie beyond
  // it. Without any named slot only 0, no bucket in use, passes.
  if (current < 0 || current > open) return fail();
  return true;
}

void CIntegratedHexManager::ApplyGeneralParameters() {
  for (const auto& [id, value] : m_received) {
    if (id < 16 || id > 23) continue;
    if (id == kBucketFocus) {
      const int v = DecodeN9W3Integer(4, value);
      // The wire and the registry number the focus differently: 2 stays 2, 3 becomes 1 and the
      // rest becomes 0. OnConfigurationChange maps back and must be changed along with this.
      const BYTE focus = v == 2 ? 2 : v == 3 ? 1 : 0;
      // Goes straight to the registry and not through the change set, so it is outside the commit
      // that ends the read.
      WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, focus, eLogNever);
      PublishConfigurationChange(kBucketFocusChanged, 0);
    } else if (id == 18 || id == 19 || id == 23) {
      // Any nonzero number is stored as 1. Parameter 23 has no key in the table, so nothing is
      // stored for it.
      const int v = DecodeN9W3Integer(5, value);
      if (auto key = m_keys.find(id); key != m_keys.end()) SetInteger(store::CKeyID<int>(key->second), v != 0 ? 1 : 0);
    }
  }
}

void CIntegratedHexManager::ApplyDimensionParameters() {
  bool flagA = false, flagB = false, flagC = false, flagD = false;
  std::map<uint16_t, double> overrides;
  for (const auto& [id, value] : m_received) {
    if (id < 32 || id > 81) continue;
    const double v = DecodeN9W3Double(KindOf(id), value);
    if ((id >= 32 && id <= 35) || (id >= 37 && id <= 46) || (id >= 56 && id <= 63)) {
      // Ids 62 and 63 are in the range but have no settings key, so the lookup drops them.
      if (auto key = m_keys.find(id); key != m_keys.end()) SetDouble(store::CKeyID<double>(key->second), v);
    } else if (id == 64 || id == 66) {
      flagA = v != 0;
    } else if (id == 75) {
      flagB = v != 0;
    } else if (id == 78) {
      flagC = v != 0;
    } else if (id == 80) {
      flagD = v != 0;
    } else if (id == 65 || id == 76 || id == 77 || id == 79 || id == 81) {
      // Only held back here, because an override's flag and value are separate parameters and both
      // are needed to decide.
      if (Has(v)) overrides[id] = v;
    }
  }
  // The overrides come after the plain values of the same keys, so they win.
  const auto apply = [&](bool flag, uint16_t from, uint16_t to) {
    // An override needs its flag, its value and a key to go to. With flag 80 set and 81 at raw
    // 1250, the key of 38 ends up as 1.25 whatever 38 itself carried.
    const auto value = overrides.find(from);
    const auto key = m_keys.find(to);
    if (flag && value != overrides.end() && key != m_keys.end())
      SetDouble(store::CKeyID<double>(key->second), value->second);
  };
  apply(flagA, 65, 32);
  apply(flagB, 76, 43);
  apply(flagB, 77, 44);
  apply(flagC, 79, 39);
  apply(flagD, 81, 38);
}

void CIntegratedHexManager::ApplyObservationParameters() {
  // Cleared so that observations of an earlier read cannot fill gaps in this one.
  m_boomObservations.clear();
  m_stickObservations.clear();
  m_bucketObservations.clear();
  std::map<uint16_t, int> counts;
  int orientation = -1;
  double pitch = kNoValue, roll = kNoValue;
  for (const auto& [id, value] : m_received) {
    const auto [base, n] = SplitParameterId(id);
    const int kind = KindOf(id);
    if (id == 95 || id == 175 || id == 255) {
      // Kept by id because a missing count must stay distinguishable from a count of 0.
      counts[id] = DecodeN9W3Integer(8, value);
    } else if (n >= 1 && n <= kObservationSlots && base >= 97 && base <= 99) {
      // Id 106 splits into {98, 2} and lands in field 1, the height, of observation 2. The first
      // value to arrive creates the map entry; ReplaceObservations checks later that the other
      // fields came too.
      Field(m_boomObservations[n], base - 97) = DecodeN9W3Double(kind, value);
    } else if (n >= 1 && n <= kObservationSlots && (base == 177 || base == 178)) {
      Field(m_stickObservations[n], base - 177) = DecodeN9W3Double(kind, value);
    } else if (n >= 1 && n <= kObservationSlots && (base == 257 || base == 258)) {
      Field(m_bucketObservations[n], base - 257) = DecodeN9W3Double(kind, value);
    } else if (id == 320) {
      orientation = DecodeN9W3Integer(kind, value);
    } else if (id == 321) {
      pitch = DecodeN9W3Double(kind, value);
    } else if (id == 322) {
      roll = DecodeN9W3Double(kind, value);
    }
  }
  // Must be in the same order as kObservationLists, since one index walks both.
  const std::map<int, CObservation>* tables[] = {&m_boomObservations, &m_stickObservations, &m_bucketObservations};
  for (size_t i = 0; i < std::size(kObservationLists); ++i) {
    const CObservationList& list = kObservationLists[i];
    const auto count = counts.find(list.m_wCount);
    ReplaceObservations(list.m_pszList, list.m_nFields, count != counts.end(),
                        count != counts.end() ? count->second : 0, *tables[i]);
  }
  // A value that did not arrive leaves the stored one alone; the same goes for the two angles
  // below.
  if (orientation != -1)
    if (auto key = m_keys.find(320); key != m_keys.end()) SetInteger(store::CKeyID<int>(key->second), orientation);
  if (Has(pitch))
    if (auto key = m_keys.find(321); key != m_keys.end()) SetDouble(store::CKeyID<double>(key->second), pitch);
  if (Has(roll))
    if (auto key = m_keys.find(322); key != m_keys.end()) SetDouble(store::CKeyID<double>(key->second), roll);
}

// A stored list is replaced only by a whole one: the read must carry the list's count and every
// observation it announces with all its values. Anything less keeps the stored list (and the
// sensor zero offsets computed from it).
void CIntegratedHexManager::ReplaceObservations(const char* list, int fields, bool announced, int count,
                                                const std::map<int, CObservation>& table) {
  CArmModuleObservations fresh;
  bool whole = announced && count >= 0;
  // Count 0 skips the loop and counts as whole, so it empties the stored list. The tables hold no
  // more than kObservationSlots entries, so a larger count finds a gap and is refused.
  for (int n = 1; whole && n <= count; ++n) {
    const auto entry = table.find(n);
    if (entry == table.end()) {
      whole = false;
      break;
    }
    for (int f = 0; f < fields; ++f)
      if (!Has(FieldOf(entry->second, f))) whole = false;
    fresh.push_back(entry->second);
  }
  if (!whole) {
    Log("N9W3: %s incomplete in the controller's parameters - the stored list is kept", list);
    return;
  }
  // Returning here spares an unchanged list the delete and rewrite below, which would otherwise
  // put it into the change set with each read.
  if (SameObservations(fresh, ReadArmModuleObservations(list), fields)) return;
  store::CAppSettings& settings = store::GetAppSettings();
  // Deleted first so that a shorter list leaves no higher-numbered observations behind.
  store::DeleteKeys(settings, list, &m_changeSet);
  const store::CKeyAttributes attributes = store::MakeKeyAttributes(kNoValue, kNoValue, kNoValue, kNoValue, kNoValue);
  for (size_t i = 0; i < fresh.size(); ++i) {
    for (int f = 0; f < fields; ++f) {
      // Stored observations count from 1, giving names that end like
      // N7W3StickCalibration.2.HeightMeasurement.
      store::CKeyID<double> key;
      key.Initialise(settings, std::string(list) + "." + std::to_string(i + 1) + "." + kObservationFields[f],
                     attributes);
      key.SetValue(FieldOf(fresh[i], f), &m_changeSet);
    }
  }
  m_changedKeys.push_back(list);
}

// ---- Writes to the store ----

void CIntegratedHexManager::NoteChanged(const store::CKeyIDBase& key) {
  // A key can be set more than once in a read, for instance by a plain value and its override, but
  // should be named once in the log.
  std::string name = key.GetName();
  if (std::find(m_changedKeys.begin(), m_changedKeys.end(), name) == m_changedKeys.end())
    m_changedKeys.push_back(std::move(name));
}

template <class T>
void CIntegratedHexManager::SetNumber(const store::CKeyID<T>& key, T value) {
  // A key that was not found makes the write a no-op instead of an error.
  if (!key.IsBound()) return;
  if (!key.IsValueInRange(value)) {
    Log("N9W3: %s = %s from the controller is outside the key's range - the stored value is kept",
        key.GetName().c_str(), Shown(value).c_str());
    return;
  }
  if (key.GetValue() != value) NoteChanged(key);
  // Called even when the value equals the current one: a key may be set twice in one read, and the
  // last call has to decide what is committed.
  key.SetValue(value, &m_changeSet);
}

void CIntegratedHexManager::SetDouble(const store::CKeyID<double>& key, double value) { SetNumber(key, value); }
void CIntegratedHexManager::SetInteger(const store::CKeyID<int>& key, int value) { SetNumber(key, value); }

void CIntegratedHexManager::SetText(const store::CKeyID<std::string>& key, const std::string& value) {
  // Text has no range check here; bucket names are vetted by IsAcceptableBucketName before they
  // get this far.
  if (!key.IsBound()) return;
  if (key.GetValue() != value) NoteChanged(key);
  key.SetValue(value, &m_changeSet);
}

// ---- From the store to the controller ----

void CIntegratedHexManager::Write(uint16_t id, const CN9W3Bytes& bytes) {
  if (m_pDevice) m_pDevice->WriteParameter(id, bytes);
}

void CIntegratedHexManager::OnRevision(LONG revision) {
  // A revision that arrives while the controller is not connected sends nothing and is not
  // remembered for later.
  if (!m_pDevice || m_pDevice->GetConnectionInfo().m_nConnectionState != CDeviceHandlerConnectionInfo::eConnected)
    return;
  // This revision holds the values just read from the controller; sending them would only echo
  // them back.
  if (revision == m_ownRevision) return;
  for (const auto& [id, key] : m_keys) SendChangedKey(revision, id, key);
  SendCalibrationObservations(revision);
  SendBuckets(revision);
}

// Returns true only if the value was written. SendBuckets uses this to learn whether a bucket
// changed on the controller.
bool CIntegratedHexManager::SendChangedKey(LONG revision, uint16_t id, const store::CKeyIDBase& key) {
  if (!key.IsBound() || !key.ChangedInRevision(revision)) return false;
  const int kind = KindOf(id);
  if (kind < 0 || kind > 8) return false;
  std::optional<CN9W3Bytes> bytes;
  std::string shown;
  if (kind <= 3) {
    const double v = store::CKeyID<double>(key).GetValue();
    bytes = EncodeN9W3Double(kind, v);
    shown = Shown(v);
  } else if (kind == 6) {
    const std::string text = store::CKeyID<std::string>(key).GetValue();
    // Text travels as its raw bytes, with neither a length nor a terminator added.
    bytes = CN9W3Bytes(text.begin(), text.end());
  } else {
    const int v = store::CKeyID<int>(key).GetValue();
    bytes = EncodeN9W3Integer(kind, v);
    shown = Shown(v);
  }
  // The controller keeps its old value in this case, and the override flags below are left alone
  // as well.
  if (!bytes) {
    Log("N9W3: %s (%s) does not fit controller parameter %u - not sent", key.GetName().c_str(), shown.c_str(), id);
    return false;
  }
  Write(id, *bytes);
  // A plain value the operator set replaces the controller's override of it.
  switch (id) {
    case 32: Write(64, {0}); break;
    case 35:
    case 41:
    case 42: Write(66, {0}); break;
    case 38: Write(80, {0}); break;
    case 39: Write(78, {0}); break;
    case 43:
    case 44: Write(75, {0}); break;
    default: break;
  }
  return true;
}

bool CIntegratedHexManager::AnyKeyChanged(LONG revision, const std::string& name) const {
  // The wildcards on both sides match the name anywhere in a key, so a change to any entry below a
  // list or bucket path is found.
  for (const store::CKeyIDBase& key : store::GetAppSettings().FindKeys("*" + name + "*"))
    if (key.ChangedInRevision(revision)) return true;
  return false;
}

void CIntegratedHexManager::SendCalibrationObservations(LONG revision) {
  for (const CObservationList& list : kObservationLists) {
    // One changed entry resends the whole list.
    if (!AnyKeyChanged(revision, list.m_pszList)) continue;
    const CArmModuleObservations observations = ReadArmModuleObservations(list.m_pszList);
    Write(list.m_wCount, {static_cast<uint8_t>(observations.size())});
    // The controller holds the values of five observations; ids past those belong to other
    // parameters.
    const size_t sent = std::min<size_t>(observations.size(), kObservationSlots);
    for (size_t i = 0; i < sent; ++i) {
      for (int f = 0; f < list.m_nFields; ++f) {
        // Here i counts from 0: the height of the third stick observation goes to 178 + 8 * 2 =
        // 194.
        const uint16_t id = static_cast<uint16_t>(list.m_awValues[f] + 8 * i);
        if (auto bytes = EncodeN9W3Double(KindOf(list.m_awValues[f]), FieldOf(observations[i], f)))
          Write(id, *bytes);
        else
          Log("N9W3: %s %zu does not fit controller parameter %u - not sent", list.m_pszList, i + 1, id);
      }
    }
  }
}

void CIntegratedHexManager::OnConfigurationChange(unsigned code) {
  // Other codes are ignored, among them kDimensionsChanged, which this class publishes itself
  // after a read.
  if (code != kBucketFocusChanged) return;
  const BYTE focus = ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus);
  // The reverse of the mapping in ApplyGeneralParameters: 0 is sent as 1, 1 as 3 and 2 as 2. An
  // unknown registry value is sent as 0.
  const uint8_t value = focus == 0 ? 1 : focus == 1 ? 3 : focus == 2 ? 2 : 0;
  Write(kBucketFocus, {value});
}

// ---- Buckets ----

namespace {

// The bucket entry a slot parameter carries; null for the bases that carry none.
const store::CKeyIDBase* BucketEntry(const CExcavatorBucket& b, uint16_t base) {
  // The pointer leads into the bucket passed in, so it may be followed only while that bucket
  // lives. With a temporary bucket only the test for null is allowed.
  switch (base) {
    case 387: return &b.m_LengthGH;
    case 388: return &b.m_LengthGI;
    case 389: return &b.m_LengthGJ;
    case 390: return &b.m_Width;
    case 395: return &b.m_TiltMechanismStyle;
    case 396: return &b.m_Length_Gi;
    case 397: return &b.m_Length_Gj;
    case 398: return &b.m_Length_jk;
    case 399: return &b.m_TiltAxisAngleAdjustment;
    case 400: return &b.m_NegateRollSensorReadings;
    case 401: return &b.m_TiltCalibration;
    default: return nullptr;
  }
}

// A bucket's key set: prefix "." name.
CExcavatorBucket BindBucket(const std::string& prefix, const std::string& name) {
  return CExcavatorBucket(prefix + "." + name, name);
}
CExcavatorBucket Named(const std::string& name) { return BindBucket(CExcavatorBucket::kBucketsPath, name); }

// A program bucket, not the temporary one of a slot whose name has not come.
bool IsNamedBucket(const CExcavatorBucket& b) {
  // Told apart by path, not by name: GetBucketSlot places temporary buckets under
  // kSetupBucketsPath, where a slot number serves as the name.
  return b.GetPath() == std::string(CExcavatorBucket::kBucketsPath) + "." + b.GetName();
}

// The tilt values shared by the buckets on the machine's own tilt attachment (336 to 341).
struct CSharedTilt {
  // The defaults stand for "not received", so only values that arrived are passed on to buckets;
  // -1 does the same for the integer.
  double m_dGi = kNoValue, m_dGj = kNoValue, m_dJk = kNoValue, m_dAxis = kNoValue, m_dCalibration = kNoValue;
  int m_nNegate = -1;
};

// Each id here must be known to BucketEntry, because SendBuckets dereferences its result without a
// null test.
constexpr uint16_t kSendOrder[] = {388, 387, 389, 390, 395, 398, 396, 397, 399, 400, 401};

}  // namespace

CExcavatorBucket& CIntegratedHexManager::GetBucketSlot(int slot) {
  // An unpaired slot gets a temporary bucket, so that there is something to copy from or write to
  // before a name is known.
  auto found = m_bucketSlots.find(slot);
  if (found == m_bucketSlots.end())
    found = m_bucketSlots.emplace(slot, BindBucket(CExcavatorBucket::kSetupBucketsPath, std::to_string(slot))).first;
  return found->second;
}

uint8_t CIntegratedHexManager::FindBucketSlot(const std::string& name) const {
  // Temporary buckets are passed over, so a bucket named "3" is not confused with the setup entry
  // of slot 3.
  for (const auto& [slot, bucket] : m_bucketSlots)
    if (IsNamedBucket(bucket) && bucket.GetName() == name) return static_cast<uint8_t>(slot);
  return kNoBucketSlot;
}

int CIntegratedHexManager::LowestFreeSlot() const {
  // A slot released by SendBuckets keeps its entry in m_bucketSlots, so it does not count as free.
  // Returns 0 when all slots are taken.
  for (int slot = 1; slot <= kSlotCount; ++slot)
    if (!m_bucketSlots.count(slot)) return slot;
  return 0;
}

CExcavatorBucket CIntegratedHexManager::CopyBucketAs(const CExcavatorBucket& source, const std::string& prefix,
                                                     const std::string& name) {
  CExcavatorBucket bucket = BindBucket(prefix, name);
  store::CAppSettings& settings = store::GetAppSettings();
  // The copy joins the read's change set and is committed together with the other values of the
  // read. The source keys stay in place.
  store::CKeySet(settings, bucket.GetPath())
      .CopyValuesFrom(store::CKeySet(settings, source.GetPath()), &m_changeSet, store::LATEST_REVISION);
  return bucket;
}

// Retires the slot's bucket through the read's change set and empties the slot; the bucket in
// use is cleared when it was this one.
void CIntegratedHexManager::RetireSlot(int slot) {
  const auto found = m_bucketSlots.find(slot);
  if (found == m_bucketSlots.end()) return;
  const CExcavatorBucket& bucket = found->second;
  if (IsNamedBucket(bucket) && m_bucketName.IsBound() && m_bucketName.GetValue() == bucket.GetName())
    SetText(m_bucketName, std::string());
  store::CKeySet(store::GetAppSettings(), bucket.GetPath()).DeleteAll(&m_changeSet);
  m_changedKeys.push_back(bucket.GetPath() + " (retired)");
  // bucket refers into this map entry, so the erase has to follow its last use.
  m_bucketSlots.erase(found);
  m_releasedSlots.erase(slot);
}

void CIntegratedHexManager::ApplyBucketParameters() {
  CSharedTilt shared;
  int current = -1;
  std::set<int> refused;  // slots whose name this read refused: their values go nowhere
  for (const auto& [id, value] : m_received) {
    // Ids arrive sorted, so within a slot the use flag 384 precedes the name 385, and the name
    // precedes the values 387 to 401.
    const auto [base, slot] = SplitParameterId(id);
    const int kind = KindOf(id);
    switch (id) {
      case 336: shared.m_dGi = DecodeN9W3Double(kind, value); continue;
      case 337: shared.m_dGj = DecodeN9W3Double(kind, value); continue;
      case 338: shared.m_dJk = DecodeN9W3Double(kind, value); continue;
      case 339: shared.m_dAxis = DecodeN9W3Double(kind, value); continue;
      case 340: shared.m_nNegate = DecodeN9W3Integer(kind, value); continue;
      case 341: shared.m_dCalibration = DecodeN9W3Double(kind, value); continue;
      case kCurrentBucketSlot: current = DecodeN9W3Integer(kind, value); continue;
      default: break;
    }
    // Parameters outside the blocks have number 0 and stop here. Observation ids get past with
    // numbers from 1, but their bases match no branch below.
    if (slot < 1 || slot > kSlotCount) continue;
    if (base == 384) {
      // Unused on the controller: the program's bucket of that slot goes too. A slot in use keeps
      // its bucket unless this read names the slot after another bucket.
      if (DecodeN9W3Integer(kind, value) == 0) RetireSlot(slot);
    } else if (base == 385) {
      const std::string name = DecodeN9W3Text(value);
      if (!IsAcceptableBucketName(name)) {
        Log("N9W3: bucket name of slot %d refused (%zu bytes) - the slot stays unpaired", slot, value.size());
        m_bucketSlots.erase(slot);
        // Without this mark the slot's following values would open a temporary bucket through
        // GetBucketSlot and be stored there.
        refused.insert(slot);
        continue;
      }
      // An acceptable name later in the same read lifts an earlier refusal.
      refused.erase(slot);
      const auto paired = m_bucketSlots.find(slot);
      if (paired != m_bucketSlots.end() && IsNamedBucket(paired->second)) {
        if (paired->second.GetName() == name) {
          // The same bucket: bound afresh by name, in case the program retired its keys meanwhile.
          paired->second = Named(name);
          m_releasedSlots.erase(slot);
          continue;
        }
        // The slot now carries a different name, so the old pairing and its keys go before the new
        // bucket is made.
        RetireSlot(slot);
      }
      // A copy, not a reference: the next line replaces the map entry this bucket comes from.
      // After RetireSlot the source is a fresh temporary bucket.
      const CExcavatorBucket source = GetBucketSlot(slot);
      m_bucketSlots[slot] = CopyBucketAs(source, CExcavatorBucket::kBucketsPath, name);
    } else if (refused.count(slot)) {
      continue;
    } else if (BucketEntry(CExcavatorBucket(), base)) {
      const store::CKeyIDBase& entry = *BucketEntry(GetBucketSlot(slot), base);
      // These two entries are integer keys; the other bucket values are doubles.
      if (base == 395 || base == 400)
        SetInteger(store::CKeyID<int>(entry), DecodeN9W3Integer(kind, value));
      else
        SetDouble(store::CKeyID<double>(entry), DecodeN9W3Double(kind, value));
    }
  }
  // The shared tilt values reach the buckets that tilt on the machine's attachment (style 0, as
  // committed before this read).
  for (const std::string& name : store::ListChildKeyNames(store::GetAppSettings(), CExcavatorBucket::kBucketsPath)) {
    const CExcavatorBucket bucket = Named(name);
    if (bucket.TiltMechanismStyle() != 0) continue;
    // Each value is tested on its own, so a partly received block changes only what it carried.
    if (Has(shared.m_dGi)) SetDouble(bucket.m_Length_Gi, shared.m_dGi);
    if (Has(shared.m_dGj)) SetDouble(bucket.m_Length_Gj, shared.m_dGj);
    if (Has(shared.m_dJk)) SetDouble(bucket.m_Length_jk, shared.m_dJk);
    if (Has(shared.m_dAxis)) SetDouble(bucket.m_TiltAxisAngleAdjustment, shared.m_dAxis);
    if (shared.m_nNegate != -1) SetInteger(bucket.m_NegateRollSensorReadings, shared.m_nNegate);
    if (Has(shared.m_dCalibration)) SetDouble(bucket.m_TiltCalibration, shared.m_dCalibration);
  }

  // Id 352 sorts before the slots, so the number is held until here, when names have been paired.
  // If it did not arrive, current is still -1 and the bucket in use stays as it is.
  if (current == 0) {
    SetText(m_bucketName, std::string());
  } else if (current >= 1) {
    const auto found = m_bucketSlots.find(current);
    // A slot that is unpaired or still temporary leaves the stored name unchanged.
    if (found != m_bucketSlots.end() && IsNamedBucket(found->second)) SetText(m_bucketName, found->second.GetName());
  }
}

void CIntegratedHexManager::SendBuckets(LONG revision) {
  if (AnyKeyChanged(revision, CExcavatorBucket::kBucketsPath)) {
    const std::vector<std::string> names =
        store::ListChildKeyNames(store::GetAppSettings(), CExcavatorBucket::kBucketsPath);
    bool changed = false;
    bool taken = false;
    CSharedTilt shared;
    for (const std::string& name : names) {
      int slot = FindBucketSlot(name);
      // Captures slot by reference, so it uses the number LowestFreeSlot assigns after this
      // definition.
      const auto announce = [&] {
        Write(SlotId(384, slot), {1});
        Write(SlotId(385, slot), CN9W3Bytes(name.begin(), name.end()));
      };
      if (slot == kNoBucketSlot) {
        slot = LowestFreeSlot();
        if (slot == 0) {
          Log("N9W3: no free controller slot for bucket %s - not sent", name.c_str());
          continue;
        }
        // Entered at once; otherwise the next new bucket in this loop would be given the same free
        // slot.
        m_bucketSlots[slot] = Named(name);
        announce();
      } else if (m_releasedSlots.erase(slot)) {
        // Deleted and made again under the same name: in use again on the controller.
        announce();
      }
      const CExcavatorBucket bucket = Named(name);
      m_bucketSlots[slot] = bucket;
      bool bucketChanged = false;
      // The call stands left of the || on purpose: the other way round, the first changed value
      // would short-circuit the rest and they would not be sent.
      for (uint16_t base : kSendOrder)
        bucketChanged = SendChangedKey(revision, SlotId(base, slot), *BucketEntry(bucket, base)) || bucketChanged;
      // The first changed bucket whose axis adjustment is 0 supplies the shared tilt values; later
      // ones do not overwrite them.
      if (bucketChanged && !taken && bucket.TiltAxisAngleAdjustment() == 0.0) {
        taken = true;
        shared.m_dGi = bucket.Length_Gi(revision);
        shared.m_dGj = bucket.Length_Gj(revision);
        shared.m_dJk = bucket.Length_jk(revision);
        shared.m_dAxis = bucket.TiltAxisAngleAdjustment(revision);
        shared.m_nNegate = bucket.NegateRollSensorReadings(revision) ? 1 : 0;
        shared.m_dCalibration = bucket.TiltCalibration(revision);
      }
      changed = changed || bucketChanged;
    }
    for (const auto& [slot, bucket] : m_bucketSlots) {
      // Slots whose bucket no longer exists in the store, or which hold only a temporary one, are
      // reported unused below.
      if (std::find(names.begin(), names.end(), bucket.GetName()) != names.end() && IsNamedBucket(bucket)) continue;
      Write(SlotId(384, slot), {0});
      // The pairing stays in m_bucketSlots. This mark makes the loop above announce the slot again
      // if a bucket of that name returns.
      m_releasedSlots.insert(slot);
      changed = true;
    }
    if (changed) {
      // Written as 0 when no changed bucket qualified, which also tells the controller that no
      // shared values follow.
      Write(kSharedTiltPresent, {static_cast<uint8_t>(taken ? 1 : 0)});
      if (taken) {
        const auto send = [&](uint16_t id, std::optional<CN9W3Bytes> bytes) {
          if (bytes)
            Write(id, *bytes);
          else
            Log("N9W3: shared tilt value %u does not fit its parameter - not sent", id);
        };
        send(336, EncodeN9W3Double(KindOf(336), shared.m_dGi));
        send(337, EncodeN9W3Double(KindOf(337), shared.m_dGj));
        send(338, EncodeN9W3Double(KindOf(338), shared.m_dJk));
        send(339, EncodeN9W3Double(KindOf(339), shared.m_dAxis));
        send(340, EncodeN9W3Integer(KindOf(340), shared.m_nNegate));
        send(341, EncodeN9W3Double(KindOf(341), shared.m_dCalibration));
      }
    }
  }
  // Comes after the slots were announced, so a bucket created and selected in the same revision
  // already has its number. It stands outside the block above because the selection can change
  // without any bucket changing.
  if (m_bucketName.IsBound() && m_bucketName.ChangedInRevision(revision))
    Write(kCurrentBucketSlot, {FindBucketSlot(m_bucketName.GetValue())});
}
