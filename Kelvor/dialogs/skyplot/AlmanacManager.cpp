#include "Kelvor/dialogs/skyplot/AlmanacManager.h"

#include <cmath>
#include <utility>

#include "SharedLib/trace/Trace.h"

namespace skyplot {

namespace {
const double kPi = 4 * std::atan(1.0);
const double kTwoPi = 2 * kPi;
constexpr double kNoValue = 1e308;
}  // namespace

std::vector<int> SkyPlotPRNs(bool glonass) {
  std::vector<int> prns;
  for (int prn = 1; prn <= 32; ++prn) prns.push_back(prn);
  if (glonass)
    for (int prn = 52; prn <= 76; ++prn) prns.push_back(prn);
  return prns;
}

CLLH NoLLH() {
  CLLH llh;
  llh.m_dLatitude = llh.m_dLongitude = llh.m_dHeight = kNoValue;
  return llh;
}

bool IsNoLLH(const CLLH& llh) {
  return llh.m_dLatitude == kNoValue && llh.m_dLongitude == kNoValue && llh.m_dHeight == kNoValue;
}

bool SameLLH(const CLLH& a, const CLLH& b) {
  return a.m_dLatitude == b.m_dLatitude && a.m_dLongitude == b.m_dLongitude && a.m_dHeight == b.m_dHeight;
}

bool IsAboveMask(double elevation, double maskDegrees) { return elevation >= maskDegrees * kPi / 180.0; }

CObserverGeometry MakeObserverGeometry(const CLLH& llh) {
  const double lat = llh.m_dLatitude, lon = llh.m_dLongitude, h = llh.m_dHeight;
  const double e2 = CGNSSConstants::kEccentricitySquared;
  const double n = CGNSSConstants::kSemiMajorAxis / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
  CObserverGeometry g;
  g.m_dX = (n + h) * std::cos(lat) * std::cos(lon);
  g.m_dY = (n + h) * std::cos(lat) * std::sin(lon);
  g.m_dZ = (n * (1 - e2) + h) * std::sin(lat);
  g.m_dEastX = -std::sin(lon);
  g.m_dEastY = std::cos(lon);
  g.m_dNorthX = -std::cos(lon) * std::sin(lat);
  g.m_dNorthY = -std::sin(lon) * std::sin(lat);
  g.m_dNorthZ = std::cos(lat);
  g.m_dUpX = std::cos(lon) * std::cos(lat);
  g.m_dUpY = std::sin(lon) * std::cos(lat);
  g.m_dUpZ = std::sin(lat);
  return g;
}

std::array<double, 3> ComputeSatellitePositionECEF(const CAlmanacRecord& r, const CGPSWeekTime& time) {
  const double toa = r.m_fToa, collected = r.m_fCollectionTimeOfWeek;
  int almanacWeek = r.m_sWeek;
  if (toa - collected > 302400) {
    --almanacWeek;
  } else if (collected - toa > 302400) {
    ++almanacWeek;
  }
  const double tk = static_cast<double>(time.m_nWeek - almanacWeek) * 604800.0 + (time.m_dSeconds - toa);
  const double sqrtA = r.m_fSqrtA;
  const double a = sqrtA * sqrtA;
  const double n = CGNSSConstants::kSqrtGM / (a * sqrtA);
  const double m = static_cast<double>(r.m_fM0) + n * tk;
  const double e = r.m_fEccentricity;
  const double bigE = m + e * std::sin(m);
  const double v = std::atan2(std::sqrt(1 - e * e) * std::sin(bigE), std::cos(bigE) - e);
  const double u = v + static_cast<double>(r.m_fArgumentOfPerigee);
  const double radius = a * (1 - e * std::cos(bigE));
  const double xp = radius * std::cos(u), yp = radius * std::sin(u);
  const double rate = CGNSSConstants::kEarthRotationRate;
  const double omega = static_cast<double>(r.m_fOmega0) + (static_cast<double>(r.m_fOmegaDot) - rate) * tk - rate * toa;
  const double inc = r.m_fInclination;
  return {xp * std::cos(omega) - yp * std::cos(inc) * std::sin(omega),
          xp * std::sin(omega) + yp * std::cos(inc) * std::cos(omega), yp * std::sin(inc)};
}

CLineOfSight ComputeLineOfSight(const CObserverGeometry& o, const std::array<double, 3>& s, int prn) {
  double dx = s[0] - o.m_dX, dy = s[1] - o.m_dY, dz = s[2] - o.m_dZ;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  dx /= length;
  dy /= length;
  dz /= length;
  CLineOfSight los;
  los.m_nPRN = prn;
  los.m_dEast = dx * o.m_dEastX + dy * o.m_dEastY;
  los.m_dNorth = dx * o.m_dNorthX + dy * o.m_dNorthY + dz * o.m_dNorthZ;
  los.m_dUp = dx * o.m_dUpX + dy * o.m_dUpY + dz * o.m_dUpZ;
  return los;
}

void ComputeElevationAzimuth(const CLineOfSight& los, double* elevation, double* azimuth) {
  *elevation = std::asin(std::max(-1.0, std::min(1.0, los.m_dUp)));
  *azimuth = std::fmod(std::atan2(los.m_dEast, los.m_dNorth) + kTwoPi, kTwoPi);
}

bool InvertMatrix4x4(const double in[4][4], double out[4][4]) {
  double m[4][8];
  double scale = 0;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      m[r][c] = in[r][c];
      m[r][c + 4] = r == c ? 1 : 0;
      scale = std::max(scale, std::fabs(in[r][c]));
    }
  }
  if (scale == 0 || !std::isfinite(scale)) return false;
  // A pivot this small against the matrix's largest entry means the directions do not span
  // the four unknowns.
  const double tiny = scale * 1e-12;
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    if (std::fabs(m[pivot][c]) <= tiny) return false;
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(m[c][k], m[pivot][k]);
    const double p = m[c][c];
    for (int k = 0; k < 8; ++k) m[c][k] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = m[r][c];
      if (f == 0) continue;
      for (int k = 0; k < 8; ++k) m[r][k] -= f * m[c][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m[r][c + 4];
  return true;
}

std::optional<double> ComputeDOP(const std::vector<CLineOfSight>& vectors, int kind) {
  double n[4][4] = {};
  for (const CLineOfSight& v : vectors) {
    const double row[4] = {v.m_dEast, v.m_dNorth, v.m_dUp, 1.0};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) n[r][c] += row[r] * row[c];
  }
  double q[4][4];
  if (!InvertMatrix4x4(n, q)) return std::nullopt;
  double sum = 0;
  switch (kind) {
    case 0: sum = q[0][0] + q[1][1] + q[2][2]; break;
    case 1: sum = q[0][0] + q[1][1] + q[2][2] + q[3][3]; break;
    case 2: sum = q[0][0] + q[1][1]; break;
    case 3: sum = q[2][2]; break;
    case 4: sum = q[3][3]; break;
    default: return -999.0;
  }
  // Rounding can leave a tiny negative diagonal for a nearly singular geometry.
  if (!(sum >= 0)) return std::nullopt;
  return std::sqrt(sum);
}

}  // namespace skyplot

using namespace skyplot;

CAlmanacManager::CAlmanacManager(std::string primaryPath, std::string secondaryPath, int minimumSatellites)
    : m_strPrimaryPath(std::move(primaryPath)),
      m_strSecondaryPath(std::move(secondaryPath)),
      m_nMinimumSatellites(minimumSatellites) {}

void CAlmanacManager::LoadAlmanac(uint16_t warningAgeDays, uint16_t maximumAgeDays) {
  auto load = [&](const std::string& path) -> int {
    m_pAlmanac = std::make_unique<CAlmanac>(warningAgeDays, maximumAgeDays);
    if (!m_pAlmanac->Load(path)) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                          "CAlmanacManager: Failed to load Almanac File name: %s", path.c_str());
      return CAlmanac::eInvalid;
    }
    return m_pAlmanac->GetStatus();
  };
  if (load(m_strPrimaryPath) == CAlmanac::eInvalid) load(m_strSecondaryPath);
  Rebuild();
}

void CAlmanacManager::SetAlmanac(std::unique_ptr<CAlmanac> almanac) {
  m_pAlmanac = std::move(almanac);
  Rebuild();
}

int CAlmanacManager::GetAlmanacStatus() const {
  if (!m_pAlmanac || m_pAlmanac->GetStatus() == CAlmanac::eUnchecked) return CAlmanac::eInvalid;
  return m_pAlmanac->GetStatus();
}

bool CAlmanacManager::IsSatelliteUsable(int prn) const {
  const CAlmanacRecord* record = m_pAlmanac ? m_pAlmanac->Get(prn) : nullptr;
  return record && record->m_bIgnore == 0;
}

void CAlmanacManager::Rebuild() {
  m_dopCache.clear();
  m_elevationCache.clear();
  m_dopObserver = MakeObserverGeometry(m_dopLLH);
  m_elevationObserver = MakeObserverGeometry(m_elevationLLH);
}

template <typename Map>
void CAlmanacManager::TrimAround(Map* cache, const CGPSWeekTime& time) {
  CGPSWeekTime earliest = time, latest = time;
  earliest.AddSeconds(-kCacheWindowSeconds);
  latest.AddSeconds(kCacheWindowSeconds);
  cache->erase(cache->begin(), cache->lower_bound(earliest));
  cache->erase(cache->upper_bound(latest), cache->end());
}

CDOPResult CAlmanacManager::DOPAt(const CGPSWeekTime& time, const std::vector<int>& prns) const {
  CDOPResult result;
  std::vector<CLineOfSight> counted;
  for (int prn : prns) {
    const CAlmanacRecord* record = m_pAlmanac->Get(prn);
    if (!record) continue;
    const CLineOfSight los = ComputeLineOfSight(m_dopObserver, ComputeSatellitePositionECEF(*record, time), prn);
    double elevation, azimuth;
    ComputeElevationAzimuth(los, &elevation, &azimuth);
    if (!IsAboveMask(elevation, m_dMaskDegrees)) continue;
    if (IsGPS(prn)) {
      ++result.m_nGPS;
    } else if (IsGLONASS(prn)) {
      ++result.m_nGLONASS;
    }
    counted.push_back(los);
  }
  if (result.m_nGPS + result.m_nGLONASS >= m_nMinimumSatellites) {
    if (const std::optional<double> pdop = ComputeDOP(counted, 0)) result.m_dPDOP = *pdop;
  }
  return result;
}

CDOPResult CAlmanacManager::DOP(const CLLH& llh, const CGPSWeekTime& time, double maskDegrees,
                                const std::vector<int>& prns) {
  CDOPResult result;
  if (GetAlmanacStatus() == CAlmanac::eInvalid) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "CAlmanacManager:DOP()  Failed because Almanac is invalid");
    return result;
  }
  if (!SameLLH(llh, m_dopLLH) || maskDegrees != m_dMaskDegrees) {
    m_dopLLH = llh;
    m_dMaskDegrees = maskDegrees;
    m_dopCache.clear();
    m_dopObserver = MakeObserverGeometry(llh);
  }
  TrimAround(&m_dopCache, time);
  const CGPSWeekTime t0 = time.PreviousStep(60), t1 = time.NextStep(60);
  auto at = [&](const CGPSWeekTime& t) {
    const auto it = m_dopCache.find(t);
    if (it != m_dopCache.end()) return it->second;
    return m_dopCache.emplace(t, DOPAt(t, prns)).first->second;
  };
  const CDOPResult r0 = at(t0), r1 = at(t1);
  if (!r0.HasPDOP() || !r1.HasPDOP()) {
    result.m_nGPS = std::max(r0.m_nGPS, r1.m_nGPS);
    result.m_nGLONASS = std::max(r0.m_nGLONASS, r1.m_nGLONASS);
    return result;
  }
  result.m_dPDOP = r0.m_dPDOP + CGPSWeekTime::Difference(time, t0) * (r1.m_dPDOP - r0.m_dPDOP) / 60.0;
  result.m_nGPS = r0.m_nGPS;
  result.m_nGLONASS = r0.m_nGLONASS;
  return result;
}

CAlmanacManager::CElevationAzimuth CAlmanacManager::ComputeElevationAzimuthAt(const CGPSWeekTime& time, int prn) const {
  CElevationAzimuth entry;
  const CAlmanacRecord* record = m_pAlmanac->Get(prn);
  if (!record) return entry;
  const CLineOfSight los = ComputeLineOfSight(m_elevationObserver, ComputeSatellitePositionECEF(*record, time), prn);
  ComputeElevationAzimuth(los, &entry.m_dElevation, &entry.m_dAzimuth);
  entry.m_bSuccess = true;
  return entry;
}

bool CAlmanacManager::SVElevationAzimuth(const CLLH& llh, const CGPSWeekTime& time, int prn, double* elevation,
                                         double* azimuth) {
  *elevation = 0;
  *azimuth = 0;
  if (GetAlmanacStatus() == CAlmanac::eInvalid) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "CAlmanacManager:SVElevationAzimuth()  Failed because Almanac is invalid");
    return false;
  }
  if (!SameLLH(llh, m_elevationLLH)) {
    m_elevationLLH = llh;
    m_elevationCache.clear();
    m_elevationObserver = MakeObserverGeometry(llh);
  }
  TrimAround(&m_elevationCache, time);
  std::map<int, CElevationAzimuth>& entries = m_elevationCache[time];
  auto it = entries.find(prn);
  if (it == entries.end()) {
    it = entries.emplace(prn, ComputeElevationAzimuthAt(time, prn)).first;
    *elevation = it->second.m_dElevation;
    *azimuth = it->second.m_dAzimuth;
    return it->second.m_bSuccess;
  }
  *elevation = it->second.m_dElevation;
  *azimuth = it->second.m_dAzimuth;
  return it->second.m_bSuccess && it->second.m_dElevation != 0;
}
