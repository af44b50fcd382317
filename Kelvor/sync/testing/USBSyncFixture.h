#pragma once
// Test support for the USB synchronisation: a temporary system root holding the control box
// folder "\Box" with the drive at "\Box\_Storage Card", the USB texts as string resources, and
// an engine whose services the test sets (machine name, space, loaded design, time stamp). The
// engine's replies are collected as each job makes them. Header-only.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/sync/USBDataSyncThread.h"
#include "Kelvor/sync/testing/SyncStrings.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/file/testing/TempRoot.h"

namespace USBDataSync::testing {

inline std::map<UINT, std::string> ReadUSBStrings() {
  std::map<UINT, std::string> strings = FTP::testing::ReadResourceStrings("officesync.qrc");
  for (const auto& [id, text] : FTP::testing::ReadResourceStrings("usbsync.qrc")) strings[id] = text;
  return strings;
}

class CUSBSyncTest : public host::testing::CTempRootTest {
 protected:
  static constexpr const char* kBox = "\\Box";
  static constexpr const char* kDrive = "\\Box\\_Storage Card";

  void SetUp() override {
    CTempRootTest::SetUp();
    host::SetCurrentResourceModule(ui::testing::MakeStringModule(ReadUSBStrings()));
    MakeFolder("Box/_Disk");
    MakeFolder("Box/_Storage Card");
    m_pEngine = std::make_unique<CUSBDataSyncThread>(nullptr, Services());
  }
  void TearDown() override {
    m_pEngine.reset();
    host::SetCurrentResourceModule(nullptr);
    CTempRootTest::TearDown();
  }

  CUSBSyncServices Services() {
    CUSBSyncServices services;
    services.m_fnControlBoxRoot = [] { return std::string(kBox); };
    services.m_fnDriveRoot = [] { return std::string(kDrive); };
    services.m_fnMachineName = [this] { return m_strMachineName; };
    services.m_fnHasSpace = [this](const std::string& folder, uint64_t bytes) {
      m_vecSpaceAsked.push_back({folder, bytes});
      return m_bSpace;
    };
    services.m_fnLoadedDesignFile = [this] { return m_strLoadedDesign; };
    services.m_fnVerticalGuidanceMethod = [this] { return m_nVerticalMethod; };
    services.m_fnActiveProfile = [this] { return m_strActiveProfile; };
    services.m_fnClearActiveProfile = [this] { m_strActiveProfile.clear(); };
    services.m_fnUnloadDesign = [this] { ++m_nUnloads; };
    services.m_fnRollLog = [this] { ++m_nLogRolls; };
    services.m_fnArchiveLimit = [this] { return m_nArchiveLimit; };
    services.m_fnSaveSettingsFiles = [this](const std::string& display, const std::string& machine) {
      WriteHost(HostOf(display), "display");
      WriteHost(HostOf(machine), "machine");
    };
    services.m_fnTimestamp = [this] { return m_strStamp; };
    services.m_fnObserver = [this](const CUSBMessage& reply) {
      m_vecReplies.push_back(reply);
      if (m_fnOnReply) m_fnOnReply(reply);
    };
    return services;
  }

  // A Windows path below the root as the relative host path ("\Box\a" -> "Box/a").
  static std::string HostOf(const std::string& windowsPath) {
    std::string relative = windowsPath.substr(1);
    for (char& c : relative)
      if (c == '\\') c = '/';
    return relative;
  }

  std::shared_ptr<const CUSBMessage> Request(EUSBMessageType type, const std::string& text = {}) {
    return std::make_shared<const CUSBMessage>(type, text, 0, NextUSBRequestId());
  }
  // Dispatches a request and gives the result reply of its id (eProgress when none came).
  EUSBMessageType Run(EUSBMessageType type, const std::string& text = {}) {
    const std::shared_ptr<const CUSBMessage> request = Request(type, text);
    m_pEngine->Dispatch(request);
    return ResultOf(*request);
  }
  EUSBMessageType ResultOf(const CUSBMessage& request) const {
    for (const CUSBMessage& reply : m_vecReplies)
      if (reply.m_nRequestId == request.m_nRequestId && reply.m_eType >= ePartialTransfersRemoved &&
          reply.m_eType != ePartialTransfersRemoved)
        return reply.m_eType;
    return eProgress;
  }
  std::vector<std::string> StatusLines() const {
    std::vector<std::string> lines;
    for (const CUSBMessage& reply : m_vecReplies)
      if (reply.m_eType == eStatusText) lines.push_back(reply.m_strText);
    return lines;
  }

  // Sets a host file's last-write time, seconds since 1970.
  void SetTime(const std::string& relative, long long seconds) const {
    std::filesystem::last_write_time(Host(relative), std::filesystem::file_time_type::clock::from_sys(
                                                         std::chrono::sys_seconds(std::chrono::seconds(seconds))));
  }

  std::string m_strMachineName = "Dozer 1";
  bool m_bSpace = true;
  std::vector<std::pair<std::string, uint64_t>> m_vecSpaceAsked;
  std::string m_strLoadedDesign;
  int m_nVerticalMethod = 0;
  std::string m_strActiveProfile;
  int m_nUnloads = 0;
  int m_nLogRolls = 0;
  int32_t m_nArchiveLimit = 15728640;
  std::string m_strStamp = "20260301_101500";
  std::vector<CUSBMessage> m_vecReplies;
  std::function<void(const CUSBMessage&)> m_fnOnReply;
  std::unique_ptr<CUSBDataSyncThread> m_pEngine;
};

}  // namespace USBDataSync::testing
