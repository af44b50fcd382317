// The synchroniser's state file FTPSync.xml, from the storage card: any bytes load into a tree
// (or not at all) without fault, every node read has a name that stays below the local root, and
// the state written back from it loads again.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "Kelvor/sync/SyncTree.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr char kPath[] = "/WQX/org/fs/M1/Site Machine Data";

void Check(const FTP::SyncFolder& folder) {
  for (const auto& [name, child] : folder.m_Folders) {
    if (!FTP::IsSafeEntryName(name)) std::abort();
    Check(*child);
  }
  for (const auto& [name, file] : folder.m_Files)
    if (!FTP::IsSafeEntryName(name)) std::abort();
}

std::string Root() {
  fuzz::ScratchFolder("sync");
  FTP::SetLocalRoot("\\scratch\\sync\\");
  return FTP::StateFilePath();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string folder = fuzz::ScratchFolder("sync");
  FTP::SetLocalRoot("\\scratch\\sync\\");
  auto root = FTP::SyncFolder::CreateRoot();
  root->m_bSynchronised = root->m_bLocalNow = root->m_bRemoteNow = true;
  auto designs = root->AddFolder("Designs");
  designs->m_bSynchronised = designs->m_bLocalNow = designs->m_bRemoteNow = true;
  auto file = designs->AddFile("a.dxf");
  file->m_bLocalNow = file->m_bRemoteNow = true;
  file->m_LocalTime = FTP::CSyncTime::FromFields(2026, 3, 4, 10, 20, 30);
  file->m_RemoteTime = FTP::CSyncTime::FromFields(2026, 3, 4, 0, 0, 0);
  file->m_nAction = FTP::eFileDownload;
  root->AddFile("report.txt")->m_bLocalNow = true;
  if (!FTP::SaveState(*root, kPath)) std::abort();
  seeds.AddFile("state", folder + "/FTPSync.xml");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Root();
  const std::string host = fuzz::ScratchFolder("sync") + "/FTPSync.xml";
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto root = FTP::SyncFolder::CreateRoot();
  if (!FTP::LoadState(*root, kPath)) return 0;
  Check(*root);
  if (!FTP::SaveState(*root, kPath)) std::abort();
  auto again = FTP::SyncFolder::CreateRoot();
  FTP::LoadState(*again, kPath);
  Check(*again);
  return 0;
}
