#pragma once
// A test fixture with the office server (OfficeServer.h), a fresh system root for the machine's
// files and an FTP connection whose reconnect opens the session again in the remote base folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Kelvor/sync/FTPClient.h"
#include "Kelvor/sync/FTPConnection.h"
#include "Kelvor/sync/testing/OfficeServer.h"
#include "host/file/testing/TempRoot.h"

namespace FTP::testing {

class COfficeSessionTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    ASSERT_NE(0, m_Server.Port());
    std::filesystem::create_directories(m_Server.Root() + "/WQX/org/fs");
    m_Args.m_strHost = "127.0.0.1";
    m_Args.m_nPort = m_Server.Port();
    m_Args.m_strOrganisation = "org";
    m_Args.m_strFilespace = "fs";
    m_Args.m_strMachineName = "M1";
    m_Args.m_strUser = "machine";
    m_Args.m_strPassword = kOfficePassword;
    m_Event.m_Control.m_fnReconnect = [this] { return OpenControl(m_Event, m_Event.m_Control, m_Args, nullptr); };
  }

  void TearDown() override {
    m_Event.CloseSockets();
    m_Server.Stop();
    CTempRootTest::TearDown();
  }

  EError Open() { return OpenControl(m_Event, m_Event.m_Control, m_Args, nullptr); }

  // The host path of the remote base folder on the office server.
  std::string Office(const std::string& relative = std::string()) const {
    return m_Server.Root() + "/WQX/org/fs/M1/Site Machine Data" + (relative.empty() ? "" : "/" + relative);
  }
  static void WriteFile(const std::string& hostPath, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary) << content;
  }
  static std::string ReadFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
  }

  COfficeServer m_Server;
  COpenControlArgs m_Args;
  Event m_Event;
};

}  // namespace FTP::testing
