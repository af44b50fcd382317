#pragma once
// Where the satellites stand in the sky of a position, and the PDOP they give, for any time, from
// the almanac: the almanac orbit model, the local east-north-up line of sight, and the DOP of the
// satellites above an elevation mask. Results are cached per time, because the sky plot's
// drawers ask for the same times again and again; the caches keep only times near the ones last
// asked for, so a day of redraws does not make them grow. One manager belongs to each sky-plot
// control, on the UI thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/skyplot/Almanac.h"
#include "devices/sensors/LLH.h"

struct CGNSSConstants {
  static constexpr double kSemiMajorAxis = 6378137.0;
  static constexpr double kEccentricitySquared = 0.0066943665036;
  static constexpr double kEarthRotationRate = 7.2921151467e-05;
  static constexpr double kSqrtGM = 19964981.84;
};

// The observer's ECEF position and its local east, north and up unit vectors.
struct CObserverGeometry {
  double m_dX = 0, m_dY = 0, m_dZ = 0;
  double m_dEastX = 0, m_dEastY = 0;
  double m_dNorthX = 0, m_dNorthY = 0, m_dNorthZ = 0;
  double m_dUpX = 0, m_dUpY = 0, m_dUpZ = 0;
};

struct CLineOfSight {
  int m_nPRN = 0;
  double m_dEast = 0, m_dNorth = 0, m_dUp = 0;
};

struct CDOPResult {
  static constexpr double kNone = 1e308;
  double m_dPDOP = kNone;
  int m_nGPS = 0;
  int m_nGLONASS = 0;
  bool HasPDOP() const { return m_dPDOP != kNone; }
};

namespace skyplot {

inline bool IsGPS(int prn) { return prn >= 1 && prn <= 32; }
inline bool IsGLONASS(int prn) { return prn >= 52 && prn <= 76; }
// The satellites the sky plot asks about: GPS 1 to 32, then GLONASS 52 to 76 when included.
std::vector<int> SkyPlotPRNs(bool glonass);
// The "no value" position.
CLLH NoLLH();
bool IsNoLLH(const CLLH& llh);
bool SameLLH(const CLLH& a, const CLLH& b);

// Whether a satellite at that elevation (radians) counts against a mask in degrees.
bool IsAboveMask(double elevation, double maskDegrees);
// Latitude and longitude in radians, height in metres.
CObserverGeometry MakeObserverGeometry(const CLLH& llh);
std::array<double, 3> ComputeSatellitePositionECEF(const CAlmanacRecord& record, const CGPSWeekTime& time);
CLineOfSight ComputeLineOfSight(const CObserverGeometry& observer, const std::array<double, 3>& satellite, int prn);
// Elevation (radians) and azimuth (radians, 0 to 2 pi clockwise from north).
void ComputeElevationAzimuth(const CLineOfSight& los, double* elevation, double* azimuth);
// Kind 0 PDOP, 1 GDOP, 2 HDOP, 3 VDOP, 4 TDOP; none for a singular geometry; -999 for another kind.
std::optional<double> ComputeDOP(const std::vector<CLineOfSight>& vectors, int kind);
// Gauss-Jordan inversion with partial pivoting; false when the matrix is singular.
bool InvertMatrix4x4(const double in[4][4], double out[4][4]);

}  // namespace skyplot

class CAlmanacManager {
 public:
  // Times kept in the caches on either side of the time last asked for: the longest view spans
  // 12 hours from its start, and an hour of trail.
  static constexpr double kCacheWindowSeconds = 13 * 3600.0;

  CAlmanacManager(std::string primaryPath, std::string secondaryPath, int minimumSatellites);

  void LoadAlmanac(uint16_t warningAgeDays, uint16_t maximumAgeDays);
  // Takes an almanac already loaded (tests and benchmarks); the program loads its own from the file
  // with LoadAlmanac.
  void SetAlmanac(std::unique_ptr<CAlmanac> almanac);
  // 1 invalid (also with no almanac), 2 old, 3 valid.
  int GetAlmanacStatus() const;
  bool IsSatelliteUsable(int prn) const;

  bool SVElevationAzimuth(const CLLH& llh, const CGPSWeekTime& time, int prn, double* elevation, double* azimuth);
  CDOPResult DOP(const CLLH& llh, const CGPSWeekTime& time, double maskDegrees, const std::vector<int>& prns);
  // Empties both caches and rebuilds both observers (the PRN list changed).
  void Rebuild();

  size_t GetDOPCacheSize() const { return m_dopCache.size(); }
  size_t GetElevationCacheSize() const { return m_elevationCache.size(); }

 private:
  struct CElevationAzimuth {
    double m_dElevation = 0;
    double m_dAzimuth = 0;
    bool m_bSuccess = false;
  };

  CDOPResult DOPAt(const CGPSWeekTime& time, const std::vector<int>& prns) const;
  CElevationAzimuth ComputeElevationAzimuthAt(const CGPSWeekTime& time, int prn) const;
  template <typename Map>
  static void TrimAround(Map* cache, const CGPSWeekTime& time);

  const std::string m_strPrimaryPath;
  const std::string m_strSecondaryPath;
  const int m_nMinimumSatellites;
  double m_dMaskDegrees = 0;

  CLLH m_dopLLH = skyplot::NoLLH();
  CObserverGeometry m_dopObserver;
  std::map<CGPSWeekTime, CDOPResult> m_dopCache;

  CLLH m_elevationLLH = skyplot::NoLLH();
  CObserverGeometry m_elevationObserver;
  std::map<CGPSWeekTime, std::map<int, CElevationAzimuth>> m_elevationCache;

  std::unique_ptr<CAlmanac> m_pAlmanac;
};
