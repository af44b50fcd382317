#pragma once
// Stations that join and leave a radio's site network with no radio module between: each is a
// connected link of its own that the slave manager takes as a station. The manager must outlive
// the stations; they leave when destroyed.

#include <cstdint>
#include <memory>
#include <vector>

#include "SharedLib/trace/TraceCategory.h"
#include "devices/radio/RadioLinkLayer.h"
#include "devices/radio/SiteNetwork.h"

class CSiteNetworkStations final : public BB_QYXCirronetPLBase {
 public:
  explicit CSiteNetworkStations(BB_QYXSlaveManager& manager) : m_manager(manager) {}
  ~CSiteNetworkStations() {
    while (!m_links.empty()) Leave();
  }
  CSiteNetworkStations(const CSiteNetworkStations&) = delete;
  CSiteNetworkStations& operator=(const CSiteNetworkStations&) = delete;

  void Join() {
    auto link =
        std::make_unique<BB_QYXCirronetLL>(m_pCategory, "Station ", *this, static_cast<int>(m_links.size()) + 1);
    link->Start(0, nullptr, nullptr);
    link->Connect();
    m_manager.LinkConnected(0, link.get());
    m_links.push_back(std::move(link));
  }
  // The last station to join leaves.
  void Leave() {
    m_manager.LinkDisconnected(0, m_links.back().get());
    m_links.back()->Stop(0);
    m_links.pop_back();
  }

  int SendChunk(int64_t, int, const uint8_t*, uint32_t) override { return 0; }
  void LinkTimedOut(int64_t, int) override {}

 private:
  BB_QYXSlaveManager& m_manager;
  TraceCategory* m_pCategory = RegisterTraceCategory("QYX.Stations", 1);
  std::vector<std::unique_ptr<BB_QYXCirronetLL>> m_links;
};
