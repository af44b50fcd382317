/*
 * Builds the pitch and orientation estimators from registry entries and checks what they restore,
 * refuse and write back. The fixture tests store settings and buffers first and build the
 * estimator afterwards, since loading happens in the build. State returns to the registry when an
 * estimator is destroyed or when Save is called, so the scopes in the tests decide when a stored
 * value may be read. The last test uses no fixture: it swaps the program's global services and
 * start-up flag and reads the facts back.
 */
#include "Kelvor/position/AttitudeEstimatorLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "devices/testing/FakeSonicServices.h"
#include "settings/RegKey.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/schema/SensorSections.h"

namespace {

namespace GPS = regid::GPS;

// Both estimators log this text after their own name, so the tests put "PitchEstimator: " or
// "OrientationEstimator: " in front.
constexpr const char* kConflict = "Failed to restore from registry due conflicting entries";

// The stored layout: points of three doubles, newest first, and extraBytes of a partial point.
std::vector<BYTE> Stored(const std::vector<double>& values, size_t extraBytes = 0) {
  // The fill byte survives only in the extra bytes, because the copy overwrites the rest. Nine
  // values with 5 extra bytes give 77 bytes, which is no multiple of the 24 a point takes.
  std::vector<BYTE> bytes(values.size() * sizeof(double) + extraBytes, 0x40);
  std::memcpy(bytes.data(), values.data(), values.size() * sizeof(double));
  return bytes;
}

// Machine type 1 has the orientation entries; an excavator (25) does not.
class AttitudeEstimatorLoaderTest : public ::testing::Test {
 protected:
  // Intervals of 1 m, at most 10 positions.
  AttitudeEstimatorLoaderTest() : m_registry(1) {
    WriteDouble(ESection::eGPS, GPS::OrientationIntervalLength, 1.0, eLogNever);
    WriteDouble(ESection::eGPS, GPS::OrientationLowAccuracyIntervalLength, 1.0, eLogNever);
    WriteByte(ESection::eGPS, GPS::OrientationIntervalCount, 10, eLogNever);
    WriteDouble(ESection::eGPS, GPS::PitchIntervalLength, 1.0, eLogNever);
    WriteDouble(ESection::eGPS, GPS::PitchLowAccuracyIntervalLength, 1.0, eLogNever);
    WriteByte(ESection::eGPS, GPS::PitchIntervalCount, 10, eLogNever);
  }

  CKelvorRegKey* Gps() { return GetSectionKey(ESection::eGPS); }
  void SetRaw(const char* name, const std::vector<BYTE>& bytes) {
    // Writes below the deque setters, so that a length no list of whole points could have can be
    // stored. A failed ASSERT in here leaves only this helper, not the test that called it.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Gps()->GetRegistryPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }
  std::unique_ptr<COrientationEstimator> Orientation(bool has3D = true) {
    CAttitudeMachineFacts facts;
    facts.m_bHas3DSensor = has3D;
    facts.m_bOneReceiverOrTotalStation = true;
    // The callback holds this fixture's address, so an estimator must not outlive the test object;
    // the tests keep theirs in locals.
    return LoadOrientationEstimator(facts, [this](unsigned int e) { m_events.push_back(e); });
  }

  CMachineTestRegistry m_registry;
  std::vector<unsigned int> m_events;
};

TEST_F(AttitudeEstimatorLoaderTest, StateSurvivesARestart) {
  // Oldest first in the buffer: (0,0) (0,2) (0,4) (0,6), driving north in reverse.
  Gps()->SetCoordDeque(GPS::OrientationBuffer, {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}, {0, 6, 0}}, eLogNever);
  Gps()->SetCoordDeque(GPS::PitchBuffer, {{0, 0, 0}, {0, 2, 1}}, eLogNever);
  WriteBool(ESection::eGPS, GPS::DirectionIsForwards, false, eLogNever);
  Gps()->SetInt(GPS::LowAccPositionIndex, 2, eLogNever);
  {
    // Both estimators are destroyed at the end of this block, and the checks after it read what
    // that wrote.
    auto orientation = Orientation();
    ASSERT_TRUE(orientation->IsEnabled());
    ASSERT_EQ(orientation->GetBuffer().size(), 4u);
    EXPECT_TRUE(orientation->GetBuffer().front() == (C3DCoord{0, 0, 0}));
    // The stored false for forwards comes back as state 1, reverse, and is announced by event 18.
    EXPECT_EQ(orientation->GetDirectionState(), 1);
    EXPECT_EQ(orientation->GetLowAccuracyIndex(), 2);
    EXPECT_TRUE(orientation->IsValid());
    EXPECT_NEAR(orientation->GetHeading(), 0, 1e-12);
    EXPECT_EQ(m_events, (std::vector<unsigned int>{21, 18}));
    // Not marked accurate and 2 m past the newest point, it becomes the fifth entry and moves the
    // low-accuracy index from 2 to 5.
    orientation->AddPosition({0, 8, 0}, 1e308, 1e308, 1e308, false);
    orientation->ToggleDirection();
    auto pitch = LoadPitchEstimator(CAttitudeMachineFacts{false, true, false, false});
    EXPECT_EQ(pitch->GetBuffer().size(), 2u);
    pitch->AddPosition({0, 10, 1.5}, 1e308, 1e308, 1e308);
  }
  EXPECT_EQ(Gps()->GetCoordDeque(GPS::OrientationBuffer),
            (std::deque<C3DCoord>{{0, 0, 0}, {0, 2, 0}, {0, 4, 0}, {0, 6, 0}, {0, 8, 0}}));
  EXPECT_TRUE(ReadBool(ESection::eGPS, GPS::DirectionIsForwards));
  EXPECT_EQ(Gps()->GetLong(GPS::LowAccPositionIndex), 5);
  EXPECT_EQ(Gps()->GetCoordDeque(GPS::PitchBuffer).size(), 3u);

  // Save writes at once, too.
  auto orientation = Orientation();
  // This estimator is still alive at the check, so the false read there can come only from Save.
  orientation->ToggleDirection();
  orientation->Save();
  EXPECT_FALSE(ReadBool(ESection::eGPS, GPS::DirectionIsForwards));
}

TEST_F(AttitudeEstimatorLoaderTest, BadStoredBuffersAreDiscardedWithAWarning) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    const char* name;
    std::vector<BYTE> bytes;
    int lowAccuracyIndex;
  } const cases[] = {
      {"a trailing partial point", Stored({0, 6, 0, 0, 4, 0, 0, 2, 0}, 5), 0},
      {"more points than the maximum count", Stored(std::vector<double>(3 * 300, 1.0)), 0},
      {"a non-finite value", Stored({0, 6, 0, 0, nan, 0, 0, 2, 0}), 0},
      {"an index past the buffer", Stored({0, 6, 0, 0, 4, 0, 0, 2, 0}), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The estimator of the previous round saved its state on destruction, so all three entries are
    // written again.
    SetRaw("OrientationBuffer", c.bytes);
    // Forwards is stored so that state 2 afterwards shows the direction going with the refused
    // buffer.
    WriteBool(ESection::eGPS, GPS::DirectionIsForwards, true, eLogNever);
    Gps()->SetInt(GPS::LowAccPositionIndex, c.lowAccuracyIndex, eLogNever);
    // Cleared each round so that a warning from the case before cannot satisfy the check.
    m_registry.Log().Clear();
    auto orientation = Orientation();
    EXPECT_TRUE(orientation->GetBuffer().empty());
    EXPECT_EQ(orientation->GetDirectionState(), 2);
    EXPECT_EQ(orientation->GetLowAccuracyIndex(), 0);
    EXPECT_FALSE(orientation->IsValid());
    EXPECT_TRUE(m_registry.Log().Contains(std::string("OrientationEstimator: ") + kConflict));
  }

  SetRaw("PitchBuffer", Stored({0, 2, 0, 0, 0, 0}, 7));
  m_registry.Log().Clear();
  EXPECT_TRUE(LoadPitchEstimator(CAttitudeMachineFacts{false, true, false, false})->GetBuffer().empty());
  EXPECT_TRUE(m_registry.Log().Contains(std::string("PitchEstimator: ") + kConflict));
}

TEST_F(AttitudeEstimatorLoaderTest, LockAndMachineFacts) {
  // Locked with fewer than two stored positions starts forwards; the lock is read again on request.
  WriteBool(ESection::eGPS, GPS::DirectionIsLocked, true, eLogNever);
  auto locked = Orientation();
  EXPECT_EQ(locked->GetDirectionState(), 0);
  EXPECT_TRUE(locked->IsDirectionLocked());
  WriteBool(ESection::eGPS, GPS::DirectionIsLocked, false, eLogNever);
  locked->ReloadLock();
  EXPECT_FALSE(locked->IsDirectionLocked());

  // Without a 3D sensor both buffers are emptied.
  Gps()->SetCoordDeque(GPS::OrientationBuffer, {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}}, eLogNever);
  Gps()->SetCoordDeque(GPS::PitchBuffer, {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}}, eLogNever);
  // Both stored buffers are well formed, so the missing sensor is what empties them.
  EXPECT_TRUE(Orientation(false)->GetBuffer().empty());
  EXPECT_TRUE(LoadPitchEstimator(CAttitudeMachineFacts{})->GetBuffer().empty());

  // An excavator has no orientation entries: the estimator is disabled and saves nothing.
  m_registry.SetMachineType(25);
  auto disabled = Orientation();
  EXPECT_FALSE(disabled->IsEnabled());
  EXPECT_EQ(disabled->GetDirectionState(), 2);
  disabled->AddPosition({0, 0, 0}, 1e308, 1e308, 1e308, true);
  EXPECT_TRUE(disabled->GetBuffer().empty());
}

// The estimators learn the program's demonstration mode and its start-up system-type flag.
TEST(AttitudeEstimatorLoader, MachineFactsCarryTheRunModeAndTheStartUpFlag) {
  CAttitudeMachineFacts facts = ReadAttitudeMachineFacts(true, true);
  EXPECT_TRUE(facts.m_bOneReceiverOrTotalStation);
  EXPECT_TRUE(facts.m_bHas3DSensor);
  EXPECT_FALSE(facts.m_bDemonstrationMode);
  EXPECT_FALSE(facts.m_bStartUpSystemTypeFlag);

  struct CDemonstrationServices : CFakeSonicServices {
    int GetRunMode() override { return 1; }
  };
  SetDeviceHandlerServices(std::make_shared<CDemonstrationServices>());
  SetSystemTypeFlag(true);
  facts = ReadAttitudeMachineFacts(false, true);
  // The globals go back before the checks so that later tests do not see them; facts is a copy and
  // keeps what it read.
  SetSystemTypeFlag(false);
  SetDeviceHandlerServices(nullptr);
  EXPECT_FALSE(facts.m_bOneReceiverOrTotalStation);
  EXPECT_TRUE(facts.m_bDemonstrationMode);
  EXPECT_TRUE(facts.m_bStartUpSystemTypeFlag);
}

}  // namespace
