#pragma once
// CIntegratedHexManager keeps the N9W3 arm-sensor controller's numbered parameters and the
// program's settings in step, both ways. When the controller's handler has read its parameters
// (OnParameterReceived for each value, then OnConfigurationComplete) the set is checked,
// converted to engineering units and written to the settings store in one change set; when a
// settings revision changes a mapped key (OnRevision, forwarded by the excavator calculator) the
// new value is converted and written to the controller. The bucket list and the bucket in use are
// kept in step the same way (IntegratedHexBuckets.cpp).
//
// Wire forms: every parameter id has a kind (0 to 8) that fixes how its bytes map to a value;
// two-byte values are low byte first. A value that does not fit its kind's wire range, or is
// absent, is not sent (logged), rather than going out wrapped or as the code for zero.
//
// One manager per excavator calculator with an N9W3 controller; the calculator owns it and the
// handler outlives it (the I/O manager deletes the calculator before its handlers). Everything
// runs on the I/O manager thread; no locks.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/position/ExcavatorConfiguration.h"
#include "devices/handlers/N9W3DeviceHandler.h"
#include "settings/KeyID.h"

using CN9W3Bytes = std::vector<uint8_t>;

// (base id, instance number) of a parameter id: the numbered blocks of the observations
// (96..136, 176..216, 256..296, eight ids an instance) and of the bucket slots (384..704,
// thirty-two an instance); any other id is its own base with number 0.
std::pair<uint16_t, int> SplitParameterId(uint16_t id);

// Controller bytes to program values. A value with too few bytes, or of a kind that does not
// carry it, is absent: 1e308 for doubles, -1 for integers.
double DecodeN9W3Double(int kind, const CN9W3Bytes& value);
int DecodeN9W3Integer(int kind, const CN9W3Bytes& value);
std::string DecodeN9W3Text(const CN9W3Bytes& value);

// Program values to controller bytes; nothing when the value is absent or outside the kind's
// wire range (kinds 0 to 3: 0 to 64000 after scaling and offset; 4, 5, 8: one byte; 7: two).
std::optional<CN9W3Bytes> EncodeN9W3Double(int kind, double value);
std::optional<CN9W3Bytes> EncodeN9W3Integer(int kind, int value);

// A bucket name the controller may give the program: it becomes a component of a settings key
// path, so it must be 1 to 32 printable characters (UTF-8 allowed) without ".", "/", "\",
// wildcards or control characters.
bool IsAcceptableBucketName(const std::string& name);

class CIntegratedHexManager {
 public:
  static constexpr uint16_t kBucketFocus = 16;
  static constexpr uint16_t kSharedTiltPresent = 20;
  static constexpr uint16_t kBoomObservationCount = 95;
  static constexpr uint16_t kStickObservationCount = 175;
  static constexpr uint16_t kBucketObservationCount = 255;
  static constexpr uint16_t kCurrentBucketSlot = 352;
  static constexpr int kSlotCount = 10;
  static constexpr int kObservationSlots = 5;  // observations the controller holds values of
  static constexpr uint8_t kNoBucketSlot = 255;
  static constexpr unsigned kDimensionsChanged = 32;  // configuration change: re-read dimensions
  static constexpr unsigned kBucketFocusChanged = 0;  // configuration change: "BladeFocus" changed

  // Builds the parameter tables and registers every parameter with the handler (251 in all).
  explicit CIntegratedHexManager(CN9W3DeviceHandler* device);
  ~CIntegratedHexManager();
  CIntegratedHexManager(const CIntegratedHexManager&) = delete;
  CIntegratedHexManager& operator=(const CIntegratedHexManager&) = delete;

  void OnParameterReceived(uint16_t id, const CN9W3Bytes& value);
  // The end of a parameter read; true when its values were accepted and applied.
  bool OnConfigurationComplete(bool ok, ESensorConfigurationStatus state);
  void OnRevision(LONG revision);
  void OnConfigurationChange(unsigned code);

  LONG GetOwnRevision() const { return m_ownRevision; }
  const std::map<int, CExcavatorBucket>& GetBucketSlots() const { return m_bucketSlots; }
  // The kind of a parameter's base id; -1 when it has none.
  int KindOf(uint16_t id) const;

 private:
  using CObservation = CArmModuleObservation;

  void BuildTables();
  void RegisterParameters();
  bool IsParameterSetComplete() const;
  void ApplyGeneralParameters();
  void ApplyDimensionParameters();
  void ApplyObservationParameters();
  void ApplyBucketParameters();
  void ReplaceObservations(const char* list, int fields, bool announced, int count,
                           const std::map<int, CObservation>& table);

  // Writes through the read's change set when the value passes the key's range (logged and
  // kept otherwise); keys whose value changes are remembered for the read's log line.
  void SetDouble(const store::CKeyID<double>& key, double value);
  void SetInteger(const store::CKeyID<int>& key, int value);
  void SetText(const store::CKeyID<std::string>& key, const std::string& value);
  template <class T>
  void SetNumber(const store::CKeyID<T>& key, T value);
  void NoteChanged(const store::CKeyIDBase& key);

  bool SendChangedKey(LONG revision, uint16_t id, const store::CKeyIDBase& key);
  void SendCalibrationObservations(LONG revision);
  void SendBuckets(LONG revision);
  bool AnyKeyChanged(LONG revision, const std::string& name) const;
  void Write(uint16_t id, const CN9W3Bytes& bytes);

  CExcavatorBucket& GetBucketSlot(int slot);
  uint8_t FindBucketSlot(const std::string& name) const;
  int LowestFreeSlot() const;
  void RetireSlot(int slot);
  CExcavatorBucket CopyBucketAs(const CExcavatorBucket& source, const std::string& prefix, const std::string& name);

  std::vector<std::pair<uint16_t, CN9W3Bytes>> m_received;
  std::map<uint16_t, int> m_kinds;
  std::map<uint16_t, store::CKeyIDBase> m_keys;
  store::CKeyID<std::string> m_bucketName;  // Machine.Dimensions.Hex.ExcavatorBucketName
  std::map<int, CExcavatorBucket> m_bucketSlots;
  // Slots the program told the controller were unused (a deleted bucket); a bucket of the same
  // name coming back marks its slot in use again.
  std::set<int> m_releasedSlots;
  std::map<int, CObservation> m_boomObservations;
  std::map<int, CObservation> m_stickObservations;
  std::map<int, CObservation> m_bucketObservations;
  store::CChangeSet m_changeSet;
  std::vector<std::string> m_changedKeys;
  LONG m_ownRevision = 0;
  CN9W3DeviceHandler* m_pDevice;
};
