/*
 * Checks the almanac manager against an independent orbit model, DOP values worked out apart from
 * the program, and its own cache counts. The fixture fixes the clock and then loads an almanac
 * file, so positions and ages come out the same on each run; the geometry tests call the skyplot
 * functions directly. The cache tests lean on what earlier calls left in the manager, so the order
 * of their calls is part of what they check.
 */
#include "Kelvor/dialogs/skyplot/AlmanacManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Kelvor/dialogs/skyplot/testing/SkyPlotClock.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

const std::string kFixtures = std::string(QUENRIX_TESTDATA_DIR) + "/skyplot/";
const double kDeg = std::atan(1.0) / 45;

CLLH LLH(double latDeg, double lonDeg, double h) {
  CLLH llh;
  llh.m_dLatitude = latDeg * kDeg;
  llh.m_dLongitude = lonDeg * kDeg;
  llh.m_dHeight = h;
  return llh;
}

class AlmanacManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Load("almanac.wkz"); }
  // The second path names a file that does not exist, so the fallback cannot hide a missing
  // primary file. An almanac counts as old past 30 days and as invalid past 200.
  void Load(const std::string& name, int minimumSatellites = 4) {
    m_manager = std::make_unique<CAlmanacManager>(kFixtures + name, kFixtures + "no-such-file.wkz", minimumSatellites);
    m_manager->LoadAlmanac(30, 200);
  }
  // Members are built in this order, before SetUp runs, so the clock is already fixed when
  // LoadAlmanac judges the age of the records.
  CSkyPlotClock m_clock{CGPSWeekTime(kFixtureWeek, 600000)};
  std::unique_ptr<CAlmanacManager> m_manager;
};

// The independent orbit model's answers (testdata/skyplot/orbit_model.py writes model.txt).
TEST_F(AlmanacManagerTest, AgreesWithTheIndependentOrbitModel) {
  std::ifstream model(kFixtures + "model.txt");
  ASSERT_TRUE(model.good());
  std::string line;
  CLLH llh;
  CGPSWeekTime time;
  int places = 0, satellites = 0;
  // A P line sets the place and time that the S and D lines after it use, so the order of the
  // lines in the file matters.
  while (std::getline(model, line)) {
    std::istringstream in(line);
    char kind;
    in >> kind;
    if (kind == 'P') {
      double lat, lon, h, seconds;
      int week;
      in >> lat >> lon >> h >> week >> seconds;
      llh = LLH(lat, lon, h);
      time = {week, seconds};
      ++places;
    } else if (kind == 'S') {
      int prn;
      double el, az;
      in >> prn >> el >> az;
      double elevation, azimuth;
      ASSERT_TRUE(m_manager->SVElevationAzimuth(llh, time, prn, &elevation, &azimuth));
      EXPECT_NEAR(elevation / kDeg, el, 0.05) << "PRN " << prn << " place " << places;
      // Azimuth wraps at north: 359.99 against 0.01 differs by 359.98 here, and the shorter way
      // round, 0.02, is what has to stay under the limit.
      double dAz = std::fabs(azimuth / kDeg - az);
      EXPECT_LT(std::min(dAz, 360 - dAz), 0.05) << "PRN " << prn << " place " << places;
      ++satellites;
    } else if (kind == 'D') {
      double pdop;
      int gps, glonass;
      in >> pdop >> gps >> glonass;
      const CDOPResult result = m_manager->DOP(llh, time, 10, skyplot::SkyPlotPRNs(true));
      EXPECT_NEAR(result.m_dPDOP, pdop, 0.05) << "place " << places;
      EXPECT_EQ(result.m_nGPS, gps);
      EXPECT_EQ(result.m_nGLONASS, glonass);
    }
  }
  // Without these counts an empty or shortened model file would pass, as the loop would simply
  // check less.
  EXPECT_EQ(places, 3);
  EXPECT_EQ(satellites, 3 * 32);
}

TEST_F(AlmanacManagerTest, MaskAndMinimumSatellites) {
  // Find a satellite's elevation, then put the mask just above and at it.
  const CLLH llh = LLH(39.74, -104.99, 1600);
  const CGPSWeekTime t(kFixtureWeek, 600000);
  const std::vector<int> all = skyplot::SkyPlotPRNs(true);
  double el, az;
  std::vector<std::pair<double, int>> high;
  for (int prn : all)
    if (m_manager->SVElevationAzimuth(llh, t, prn, &el, &az) && el > 0) high.push_back({el / kDeg, prn});
  std::sort(high.rbegin(), high.rend());
  ASSERT_GE(high.size(), 5u);
  // The fifth highest at exactly the mask counts; a hair above it, it does not.
  const double fifth = high[4].first;
  const std::vector<int> five = {high[0].second, high[1].second, high[2].second, high[3].second, high[4].second};
  // The mask lies 1e-9 degree under the fifth elevation, so rounding between radians and degrees
  // cannot push that satellite below it.
  const CDOPResult at = m_manager->DOP(llh, t, fifth - 1e-9, five);
  EXPECT_EQ(at.m_nGPS + at.m_nGLONASS, 5);
  const CDOPResult above = m_manager->DOP(llh, t, fifth + 0.01, five);
  EXPECT_EQ(above.m_nGPS + above.m_nGLONASS, 4);
  EXPECT_TRUE(above.HasPDOP()) << "four satellites meet a minimum of 4";
  const std::vector<int> three(five.begin(), five.begin() + 3);
  // The DOP cache is keyed by time alone, not by the PRN list. The new mask of 0 empties it, so
  // the three are computed afresh; with an unchanged mask, a new list needs Rebuild first.
  const CDOPResult few = m_manager->DOP(llh, t, 0, three);
  EXPECT_FALSE(few.HasPDOP());
  EXPECT_EQ(few.m_nGPS + few.m_nGLONASS, 3) << "the counts are reported without a PDOP";
}

TEST(SatelliteGeometry, MaskAtNinePointNineNineAndTen) {
  struct {
    double elevation, mask;
    bool counted;
  } cases[] = {{9.99, 10, false}, {10, 10, true}, {10, 9.99, true}, {0, 0, true}, {-0.01, 0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(skyplot::IsAboveMask(c.elevation * (4 * std::atan(1.0)) / 180, c.mask), c.counted)
        << c.elevation << " against " << c.mask;
}

// One satellite overhead and three at 30 degrees elevation, 120 degrees apart: the DOP of each
// kind from the inverse of G-transpose G, worked out apart from the program.
TEST(SatelliteGeometry, EachDOPKindOfASymmetricSky) {
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const std::vector<CLineOfSight> sky = {
      {1, 0, 0, 1}, {2, c, 0, s}, {3, -c * 0.5, c * std::sqrt(3.0) / 2, s}, {4, -c * 0.5, -c * std::sqrt(3.0) / 2, s}};
  // With rows (east, north, up, 1), G-transpose G has 1.125 for east and for north, 1.75 for up, 4
  // for the clock and 2.5 between up and clock. The diagonal of its inverse is 0.889, 0.889, 5.333
  // and 2.333. PDOP is the root of the first three added, 7.111, or 2.667; HDOP is the root of
  // 1.778, or 1.333.
  const double expected[] = {2.6666666666666656, 3.0731814857642945, 1.3333333333333333, 2.309401076758502,
                             1.527525231651946};
  for (int kind = 0; kind < 5; ++kind) {
    const std::optional<double> dop = skyplot::ComputeDOP(sky, kind);
    ASSERT_TRUE(dop.has_value()) << kind;
    EXPECT_NEAR(*dop, expected[kind], 1e-9) << kind;
  }
  EXPECT_EQ(skyplot::ComputeDOP(sky, 5), -999);
}

TEST_F(AlmanacManagerTest, SingularGeometryGivesNoPDOP) {
  // Four directions in one plane: the clock and the height cannot be told apart.
  std::vector<CLineOfSight> flat(4);
  // Each m_dUp stays 0, which leaves the up row and column of the matrix at zero, so it has no
  // inverse and the result is empty, not a huge number.
  for (int i = 0; i < 4; ++i) {
    flat[i].m_dEast = std::cos(i * 1.5);
    flat[i].m_dNorth = std::sin(i * 1.5);
  }
  EXPECT_FALSE(skyplot::ComputeDOP(flat, 0).has_value());
  // A good geometry whose first pivot is small but not zero still inverts.
  std::vector<CLineOfSight> good = {
      {1, 1e-9, 0, 1}, {2, 0.7, 0.7, 0.1}, {3, -0.7, 0.7, 0.1}, {4, 0, -0.9, 0.43}, {5, 0, 0, 1}};
  const std::optional<double> pdop = skyplot::ComputeDOP(good, 0);
  ASSERT_TRUE(pdop.has_value());
  EXPECT_GT(*pdop, 1);
  EXPECT_EQ(skyplot::ComputeDOP(good, 7), -999.0);
}

TEST_F(AlmanacManagerTest, InterpolatesBetweenMinutesAndEmptiesCaches) {
  const CLLH here = LLH(39.74, -104.99, 1600);
  const std::vector<int> prns = skyplot::SkyPlotPRNs(true);
  const CDOPResult onMinute = m_manager->DOP(here, {kFixtureWeek, 600000}, 10, prns);
  const CDOPResult nextMinute = m_manager->DOP(here, {kFixtureWeek, 600060}, 10, prns);
  // Two calls fill three entries, 600000, 600060 and 600120: a time right on a minute also brings
  // in the minute after it, and the second call finds its first minute already there.
  EXPECT_EQ(m_manager->GetDOPCacheSize(), 3u);
  const CDOPResult between = m_manager->DOP(here, {kFixtureWeek, 600030}, 10, prns);
  EXPECT_NEAR(between.m_dPDOP, (onMinute.m_dPDOP + nextMinute.m_dPDOP) / 2, 1e-9);
  double el, az;
  m_manager->SVElevationAzimuth(here, {kFixtureWeek, 600000}, 1, &el, &az);
  // The elevation cache counts times, not satellites: further PRNs at this time would go in the
  // same entry.
  EXPECT_EQ(m_manager->GetElevationCacheSize(), 1u);
  // Another mask empties the DOP cache only; another position empties both.
  m_manager->DOP(here, {kFixtureWeek, 600000}, 12, prns);
  EXPECT_EQ(m_manager->GetDOPCacheSize(), 2u);
  EXPECT_EQ(m_manager->GetElevationCacheSize(), 1u);
  CLLH moved = here;
  moved.m_dHeight += 1e-6;
  m_manager->SVElevationAzimuth(moved, {kFixtureWeek, 600000}, 2, &el, &az);
  // The two caches remember their positions separately, so it takes one call of each kind to empty
  // both.
  m_manager->DOP(moved, {kFixtureWeek, 600000}, 12, prns);
  EXPECT_EQ(m_manager->GetElevationCacheSize(), 1u);
  EXPECT_EQ(m_manager->GetDOPCacheSize(), 2u);
  m_manager->Rebuild();
  EXPECT_EQ(m_manager->GetDOPCacheSize() + m_manager->GetElevationCacheSize(), 0u);
  EXPECT_FALSE(m_manager->SVElevationAzimuth(here, {kFixtureWeek, 600000}, 31, &el, &az)) << "no record for PRN 31";
  EXPECT_TRUE(m_manager->IsSatelliteUsable(53));
  EXPECT_FALSE(m_manager->IsSatelliteUsable(31));
}

TEST_F(AlmanacManagerTest, CachesStayFlatOverADay) {
  // A 12-hour graph and the trails redrawn every minute for a day, as the clock moves on.
  const CLLH here = LLH(39.74, -104.99, 1600);
  const std::vector<int> prns = skyplot::SkyPlotPRNs(true);
  size_t dopAfterAnHour = 0, elevationAfterAnHour = 0;
  for (int minute = 0; minute < 24 * 60; ++minute) {
    CGPSWeekTime now(kFixtureWeek + 1, 0);
    now.AddSeconds(minute * 60.0 + 7);
    // Sixty columns, 12 minutes apart, reach 708 minutes ahead, which is inside the 13-hour cache
    // window. The 7 seconds added above keep the times off whole minutes.
    for (int column = 0; column < 720; column += 12) {
      CGPSWeekTime t = now;
      t.AddSeconds(column * 60.0);
      m_manager->DOP(here, t, 10, prns);
    }
    double el, az;
    for (int step = 0; step <= 6; ++step) {
      CGPSWeekTime t = now;
      t.AddSeconds(step * 600.0);
      m_manager->SVElevationAzimuth(here, t, 5, &el, &az);
    }
    // The sizes are taken 13 hours in, not one: that is the length of the cache window, so from
    // here on the hours already past are as many as the cache keeps.
    if (minute == 13 * 60) {
      dopAfterAnHour = m_manager->GetDOPCacheSize();
      elevationAfterAnHour = m_manager->GetElevationCacheSize();
    }
  }
  EXPECT_LE(m_manager->GetDOPCacheSize(), dopAfterAnHour + 60);
  EXPECT_LE(m_manager->GetElevationCacheSize(), elevationAfterAnHour + 60);
  EXPECT_LT(m_manager->GetDOPCacheSize(), 2 * 26 * 60u);
}

TEST_F(AlmanacManagerTest, WeekOfTheAlmanacAroundHalfAWeek) {
  CAlmanacRecord r;
  r.m_sWeek = 100;
  r.m_fSqrtA = 5153.6f;
  r.m_fInclination = 0.95f;
  struct {
    float toa, collected;
    int weekShift;
  } cases[] = {{302401, 0, -1}, {0, 302401, 1}, {302400, 0, 0}};
  // A toa more than 302400 s, half a week, after the collection time belongs to the week before:
  // 302401 against 0 makes it week 99. In turn 0 against 302401 makes it week 101, and exactly
  // 302400 stays in week 100.
  for (const auto& c : cases) {
    r.m_fToa = c.toa;
    r.m_fCollectionTimeOfWeek = c.collected;
    // The same orbit position comes one week later or earlier in the asked time.
    const auto shifted = skyplot::ComputeSatellitePositionECEF(r, {100 + c.weekShift, 1000});
    CAlmanacRecord plain = r;
    plain.m_fCollectionTimeOfWeek = c.toa;
    const auto same = skyplot::ComputeSatellitePositionECEF(plain, {100, 1000});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shifted[i], same[i], 1e-3) << c.toa;
  }
}

TEST_F(AlmanacManagerTest, InvalidAlmanacFallsBackAndFails) {
  CTraceCapture trace;
  CAlmanacManager manager(kFixtures + "no-such-file.wkz", kFixtures + "almanac-gps.wkz", 4);
  manager.LoadAlmanac(30, 200);
  EXPECT_TRUE(trace.Contains("CAlmanacManager: Failed to load Almanac File name: "));
  EXPECT_EQ(manager.GetAlmanacStatus(), CAlmanac::eValid) << "the second folder's file";
  CAlmanacManager none(kFixtures + "a.wkz", kFixtures + "b.wkz", 4);
  none.LoadAlmanac(30, 200);
  EXPECT_EQ(none.GetAlmanacStatus(), CAlmanac::eInvalid);
  double el, az;
  EXPECT_FALSE(none.SVElevationAzimuth(LLH(0, 0, 0), {kFixtureWeek, 600000}, 1, &el, &az));
  EXPECT_FALSE(none.DOP(LLH(0, 0, 0), {kFixtureWeek, 600000}, 10, skyplot::SkyPlotPRNs(true)).HasPDOP());
  EXPECT_TRUE(trace.Contains("CAlmanacManager:DOP()  Failed because Almanac is invalid"));
  EXPECT_TRUE(trace.Contains("CAlmanacManager:SVElevationAzimuth()  Failed because Almanac is invalid"));
  // A failed DOP leaves nothing in the cache, so the failure cannot be handed out again once an
  // almanac is there.
  EXPECT_EQ(none.GetDOPCacheSize(), 0u);
}

}  // namespace
