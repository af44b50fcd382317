// The excavator's calibration and measure-up resets: a side's default measure-up becomes no value
// (so that it cannot pass for a measured one) with zero angles, and a stick reset announces the
// arm-sensor observations before the measure-up change.

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/dialogs/excavator/ArmBodyDimensions.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"

namespace excavator {
namespace {

namespace D = regid::Dimensions;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

TEST(MeasureUpResetsWordsCheck, ResetOfTheDefaultMeasureUpLeavesNoValueAndZeroAngles) {
  CMachineTestRegistry registry{25};
  CPublishedMessages<CChange> changes;
  // Only the left side is marked as default. Both pitches start away from zero, so the test can
  // tell a side that was reset from one left alone.
  WriteBool(ESection::eDimensions, D::LeftMeasureupDefault, true, eLogNever);
  WriteBool(ESection::eDimensions, D::RightMeasureupDefault, false, eLogNever);
  WriteDouble(ESection::eDimensions, D::LeftMeasureupPitch, 0.3, eLogNever);
  WriteDouble(ESection::eDimensions, D::RightMeasureupPitch, 0.4, eLogNever);
  ResetDefaultMeasureUpValues();
  // The reset clears the mark as well, so the side no longer counts as holding a default.
  EXPECT_FALSE(ReadBool(ESection::eDimensions, D::LeftMeasureupDefault));
  // The positions become invalid coordinates and not zeros, since a zero could be read as a real
  // position, while the angles do go to 0.
  EXPECT_TRUE(IsCoordInvalid(ReadCoord(ESection::eDimensions, D::LeftMeasureupMast)));
  EXPECT_TRUE(IsCoordInvalid(ReadCoord(ESection::eDimensions, D::LeftMeasureupCentreOfRotation)));
  EXPECT_EQ(ReadDouble(ESection::eDimensions, D::LeftMeasureupPitch), 0.0);
  EXPECT_EQ(ReadDouble(ESection::eDimensions, D::LeftMeasureupRoll), 0.0);
  EXPECT_EQ(ReadDouble(ESection::eDimensions, D::RightMeasureupPitch), 0.4) << "a measured side stays";
  std::vector<unsigned> values;
  for (const CChange& change : changes.Messages()) values.push_back(static_cast<unsigned>(change.GetEvent()));
  // One change for the whole reset, however many values it writes. The listener was there before
  // the writes above, so those must publish nothing.
  EXPECT_EQ(values, (std::vector<unsigned>{1}));
}

TEST(MeasureUpResetsWordsCheck, StickResetAnnounces31Then1) {
  CMachineTestRegistry registry{25};
  CPublishedMessages<CChange> changes;
  // The comparison below is of the whole sequence, so a missing, repeated or swapped change fails
  // it. 31 is the number that the calibration list page names kObservationsChange.
  ResetStickCalibration();
  std::vector<unsigned> values;
  for (const CChange& change : changes.Messages()) values.push_back(static_cast<unsigned>(change.GetEvent()));
  EXPECT_EQ(values, (std::vector<unsigned>{31, 1}));
}

}  // namespace
}  // namespace excavator
