// The observation list's rows per joint: measured distances, errors against the joint's offset,
// "N/A" for a single observation, the bucket's invalid ram length, and the spread.

#include "Kelvor/dialogs/excavator/ArmObservationRows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace excavator {
namespace {

std::string Metres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f m", value);
  return text;
}

std::vector<std::string> Errors(const CObservationRows& rows) {
  std::vector<std::string> errors;
  for (const CObservationRow& row : rows.m_rows) errors.push_back(row.m_strError);
  return errors;
}

TEST(ArmObservationRowsTest, RowsAndSpreadPerJoint) {
  CArmJointDimensions d;
  d.m_dAB = 5;
  d.m_dBG = 3;
  d.m_dMaxLength = 2;
  // Boom: two observations half a degree apart about their mean.
  const double halfDegree = 0.5 * 3.141592653589793 / 180;
  const CObservationRows boom =
      BuildObservationRows(EArmJoint::eBoom, {{0.3, 2.5, 0.1}, {0.3 + halfDegree, 2.5, 0.1}}, d, Metres);
  ASSERT_EQ(boom.m_rows.size(), 2u);
  EXPECT_EQ(boom.m_rows[0].m_strMeasured, "2.500 m");
  EXPECT_EQ(Errors(boom), (std::vector<std::string>{"0.25 \xC2\xB0", "-0.25 \xC2\xB0"}));
  EXPECT_NEAR(boom.m_dSpread, 0.5, 1e-9);
  EXPECT_GT(boom.m_dSpread, GetAllowedSpread(EArmJoint::eBoom));

  const CObservationRows one = BuildObservationRows(EArmJoint::eStick, {{-2.3, 4.0, 1e308}}, d, Metres);
  EXPECT_EQ(Errors(one), (std::vector<std::string>{"N/A"}));
  EXPECT_EQ(one.m_dSpread, 0.0);

  // Bucket: a length beyond the ram is marked; the others' errors in the distance unit.
  const CObservationRows bucket =
      BuildObservationRows(EArmJoint::eBucket, {{1.2, 1.5, 1e308}, {1.55, 1.9, 1e308}, {0.0, 2.5, 1e308}}, d, Metres);
  EXPECT_EQ(Errors(bucket), (std::vector<std::string>{"-0.025 m", "0.025 m", "Invalid ram length"}));

  EXPECT_TRUE(BuildObservationRows(EArmJoint::eBoom, {}, d, Metres).m_rows.empty()) << "no offset, no rows";
  EXPECT_FALSE(BuildObservationRows(EArmJoint::eBoom, {}, d, Metres).m_bHasSpread);
}

}  // namespace
}  // namespace excavator
