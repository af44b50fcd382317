// The sky plot's almanac file reader over any bytes a data card may hold: the records it
// accepts load into the almanac store, whose reference time and status are then computed, and
// every accepted satellite's position is worked out for one time.

#include <map>

#include "Kelvor/dialogs/skyplot/AlmanacManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<uint8_t> Record(uint16_t kind, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8),
                                static_cast<uint8_t>(body.size() + 2), static_cast<uint8_t>((body.size() + 2) >> 8)};
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::vector<uint8_t> Almanac(int count) {
  std::vector<uint8_t> file = Record(255, {'S', 'K', 'Y'});
  for (int i = 0; i < count; ++i) {
    CAlmanacRecord r;
    r.m_sPRN = static_cast<int16_t>(i < 32 ? i + 1 : i + 20);
    r.m_fCollectionTimeOfWeek = 518400;
    r.m_sWeek = 1455;
    r.m_fEccentricity = 0.01f;
    r.m_fToa = 589824;
    r.m_fInclination = 0.95f;
    r.m_fSqrtA = 5153.6f;
    r.m_fM0 = static_cast<float>(i) * 0.3f;
    std::vector<uint8_t> body(CAlmanacRecord::kSize);
    r.ToBytes(body.data());
    const std::vector<uint8_t> record = Record(73, body);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("empty-almanac", Almanac(0));
  seeds.Add("three", Almanac(3));
  seeds.Add("gps-and-glonass", Almanac(40));
  std::vector<uint8_t> other = Almanac(2);
  const std::vector<uint8_t> unknown = Record(12, {1, 2, 3, 4, 5});
  other.insert(other.begin() + 9, unknown.begin(), unknown.end());
  seeds.Add("other-kind", other);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<int, CAlmanacRecord> records;
  const bool read = CAlmanacFileReader::Read(data, size, &records);
  auto almanac = std::make_unique<CAlmanac>(30, 200);
  almanac->LoadRecords(records, read);
  CAlmanacManager manager("", "", 4);
  manager.SetAlmanac(std::move(almanac));
  CLLH llh;
  std::vector<int> prns;
  for (const auto& [prn, record] : records) prns.push_back(prn);
  double elevation, azimuth;
  for (int prn : prns) manager.SVElevationAzimuth(llh, {1455, 600000}, prn, &elevation, &azimuth);
  manager.DOP(llh, {1455, 600000}, 10, prns);
  return 0;
}
