// The XJVQ report decoder over any run of received 0x40 pages: the input is cut into pages whose
// data lengths its bytes choose, each assembled and, when the report is complete, decoded. Every
// present record must hold values its checks allow.

#include <cmath>
#include <cstdlib>

#include "Kelvor/extras/XJVQDecoder.h"
#include "Kelvor/extras/testing/XJVQReportBuilder.h"
#include "fuzz/FuzzSupport.h"

namespace {

using extras::xjvq_testing::ReportBuilder;

// A seed is a run of pages, each its data length byte and its data.
std::vector<uint8_t> Seed(const ReportBuilder& report) {
  std::vector<uint8_t> seed;
  for (const CDataCollectorPacket& page : report.Pages()) {
    seed.push_back(page.m_bLength);
    seed.insert(seed.end(), page.m_abData, page.m_abData + page.m_bLength);
  }
  return seed;
}

void CheckDecoded(const extras::CXJVQDecoder& decoder) {
  const auto& time = decoder.GetPositionTime();
  if (time.m_bPresent && (time.m_dwTimeOfWeekMs > extras::kMillisecondsPerWeek || time.m_bSatellites > 12))
    std::abort();
  const auto& zone = decoder.GetZonePosition();
  if (zone.m_bPresent && !(std::isfinite(zone.m_dX) && std::isfinite(zone.m_dY) && std::isfinite(zone.m_dHeight))) {
    std::abort();
  }
  const auto& attitude = decoder.GetAttitude();
  if (attitude.m_bPresent && (attitude.m_bMode > 4 || !std::isfinite(attitude.m_dRange))) std::abort();
  for (const auto* diagnostics : {&decoder.GetMasterDiagnostics(), &decoder.GetSlaveDiagnostics()}) {
    if (diagnostics->m_bPresent && (diagnostics->m_nLinkLevel < 0 || diagnostics->m_nLinkLevel > 15)) std::abort();
  }
  if (decoder.GetAccuracy().m_bPresent) {
    for (uint16_t v : decoder.GetAccuracy().m_awValues) {
      if (v > 1023) std::abort();
    }
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  ReportBuilder full;
  full.PositionTime(123456).Zone(1000, 2000, 50).Velocity().PDOP(1.5f).Attitude(123400);
  full.Zeros(17).End(extras::eXJVQMasterDiagnostics).U8(1).U8(2).U8(3).U8(4).U8(5).End(extras::eXJVQAccuracyStats);
  seeds.Add("one-page-report", Seed(full));
  ReportBuilder pages;
  for (int i = 0; i < 60; ++i) pages.PositionTime(1000 + static_cast<uint32_t>(i)).PDOP(2.0f);
  seeds.Add("multi-page-report", Seed(pages));
  seeds.Add("truncated", Seed(ReportBuilder().PositionTime(5).Raw({27, 42, 0, 0})));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  extras::CXJVQDecoder decoder;
  size_t at = 0;
  while (at < size) {
    CDataCollectorPacket page(extras::kXJVQPacketType, 0);
    const size_t wanted = data[at];
    ++at;
    const size_t n = std::min(wanted, size - at);
    page.m_bLength = static_cast<BYTE>(n);
    std::memcpy(page.m_abData, data + at, n);
    at += n;
    decoder.AddPage(page);
    if (decoder.IsComplete() && decoder.Decode()) CheckDecoded(decoder);
  }
  return 0;
}
