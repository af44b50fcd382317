// The USB sync inventory over a tree from the drive: the input builds a folder tree (names of any
// bytes, files, folders and symbolic links leading out of the tree), the scan lists it without
// fault, never follows a link, keeps every entry's path below the root and keeps the order a
// folder before its contents.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Kelvor/sync/USBSyncInventory.h"
#include "fuzz/DriveTree.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Whether a relative path has a component "." or ".." (a name that only starts with them is a name).
bool LeavesItsFolder(const std::string& path) {
  size_t start = 0;
  while (true) {
    const size_t end = path.find('\\', start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "." || part == "..") return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const uint8_t tree[] = {0x10, 'S', 'i',  't', 'e', '1',  0,   0x01, 'a', '.', 'y', 'v', 'q',  0,   0x20,
                          'l',  'i', 'n',  'k', 0,   0x31, 'b', '.',  'y', 'v', 'q', 0,   0x10, 'S', 'i',
                          't',  'e', '\\', 'x', 0,   0x00, 'c', 0x07, '.', 'c', 'f', 'g', 0};
  seeds.Add("tree", tree, sizeof tree);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = fuzz::ScratchFolder("drive");
  const std::string outside = fuzz::ScratchFolder("outside");
  std::ofstream(outside + "/secret.yvq") << std::string(1000, 's');  // no file of the tree is as long
  fuzz::BuildDriveTree(data, size, root, outside);
  USBDataSync::CUSBJob job(std::make_shared<const USBDataSync::CUSBMessage>(USBDataSync::eCopyToUSB, std::string()));
  USBDataSync::CSyncInventory inventory;
  USBDataSync::ScanFolder(job, "\\scratch\\drive", {}, inventory, false, USBDataSync::eFlagOnUSBMachineFolder);
  std::string previous;
  for (auto& [path, entry] : inventory) {
    if (path.empty() || path[0] == '\\' || LeavesItsFolder(path)) std::abort();
    if (entry.m_nSize == 1000) std::abort();  // a link was followed
    if (!previous.empty() && !USBDataSync::ComparePaths(previous, path)) std::abort();
    if (auto parent = inventory.FindParentEntry(inventory.find(path));
        path.find('\\') != std::string::npos && parent == inventory.end())
      std::abort();
    previous = path;
  }
  USBDataSync::DeleteFolderTree("\\scratch\\drive");
  if (!std::filesystem::exists(outside + "/secret.yvq")) std::abort();
  return 0;
}
