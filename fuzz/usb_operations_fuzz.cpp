// The USB synchronisation's copies and archive move over a drive tree from the input (names of
// any bytes, files, folders and symbolic links leading out of the drive, named like the control
// box's folders or not). Copying the box to the drive and moving its production data to the
// archive never writes through a link, and a production file leaves the box only when its copy
// is on the drive; copying the drive onto a box never reads through a link. The folder the links
// point at stays as it was.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Kelvor/sync/USBSyncOperations.h"
#include "fuzz/DriveTree.h"
#include "fuzz/FuzzSupport.h"
#include "host/file/Path.h"

namespace {

namespace fs = std::filesystem;
using namespace USBDataSync;

constexpr size_t kSecretSize = 1000;  // no file the box or the drive tree holds is as long

// The control box's files: relative path, contents; those below ".Pass-Data" are production data.
const std::map<std::string, std::string> kBoxFiles = {
    {"Designs/Site1/Site1.yvq", "design"},
    {".Pass-Data/Job1/p.zxq", "pass 1"},
    {".Pass-Data/Job2/q.zxq", "pass 2"},
    {"top.cfg", "settings"},
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WindowsRelative(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The host file a Windows path below the drive names (found as the system finds it, ignoring
// case), when it lies inside the drive with no link on the way; empty otherwise.
std::string PlainlyOnTheDrive(const std::string& drive, const std::string& relative) {
  const std::string mapped = host::MapPath("\\scratch\\drive\\" + WindowsRelative(relative));
  if (mapped.compare(0, drive.size() + 1, drive + "/") != 0) return {};
  for (size_t at = mapped.find('/', drive.size() + 1);; at = mapped.find('/', at + 1)) {
    struct stat st;
    if (lstat(mapped.substr(0, at).c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return {};
    if (at == std::string::npos) return mapped;
  }
}

void CheckOutsideUntouched(const std::string& outside) {
  size_t entries = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(outside)) {
    (void)entry;
    ++entries;
  }
  if (entries != 1 || ReadText(outside + "/secret.yvq") != std::string(kSecretSize, 's')) std::abort();
}

// Adds the flags to every entry, and eFlagReplaceViaTemporary to those the bits choose.
void MarkFromInput(CSyncInventory& inventory, uint32_t flags, uint8_t bits) {
  int n = 0;
  for (auto& [path, entry] : inventory) {
    entry.m_dwFlags |= flags;
    if ((bits >> (n++ % 8)) & 1) entry.m_dwFlags |= eFlagReplaceViaTemporary;
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // The first byte chooses which entries are written under temporary names.
  const uint8_t plain[] = {0x00, 0x10, 'D', 'e', 's', 'i', 'g', 'n', 's', 0, 0x01, 'x', '.', 'c', 'f', 'g', 0};
  seeds.Add("plain", plain, sizeof plain);
  // ".Pass-Data" a link out of the drive; "Designs" a folder holding a link named "Site1".
  const uint8_t links[] = {0x00, 0x20, '.', 'P', 'a',  's',  's', '-', 'D', 'a', 't', 'a', 0,    0x10, 'D', 'e', 's',
                           'i',  'g',  'n', 's', 0,    0x21, 'S', 'i', 't', 'e', '1', 0,   0x30, 't',  'o', 'p', '.',
                           'c',  'f',  'g', 0,   0x20, '.',  'S', 'i', 't', 'e', '1', '.', 'p',  'a',  'r', 't', 0};
  seeds.Add("links", links, sizeof links);
  std::vector<uint8_t> temporaries(links, links + sizeof links);
  temporaries[0] = 0xff;
  seeds.Add("links-via-temporaries", temporaries);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t bits = size > 0 ? data[0] : 0;
  const std::string box = fuzz::ScratchFolder("box");
  const std::string drive = fuzz::ScratchFolder("drive");
  const std::string copy = fuzz::ScratchFolder("copy");
  const std::string archive = fuzz::ScratchFolder("archive");
  const std::string outside = fuzz::ScratchFolder("outside");
  std::ofstream(outside + "/secret.yvq") << std::string(kSecretSize, 's');
  for (const auto& [path, text] : kBoxFiles) {
    fs::create_directories(fs::path(box + "/" + path).parent_path());
    std::ofstream(box + "/" + path) << text;
  }
  if (size > 0) fuzz::BuildDriveTree(data + 1, size - 1, drive, outside);
  CUSBJob job(std::make_shared<const CUSBMessage>(eCopyToUSB, std::string()));

  // The box onto the drive, then its production data into the archive.
  CSyncInventory toDrive;
  ScanFolder(job, "\\scratch\\box", {}, toDrive, false, eFlagOnControlBox);
  MarkFromInput(toDrive, eFlagToUSB, bits);
  for (auto& [path, entry] : toDrive)
    if (path.rfind(".Pass-Data", 0) == 0) entry.m_dwFlags |= eFlagProductionData;
  int done = 0;
  CopyEntries(job, done, static_cast<int>(toDrive.size()), "\\scratch\\box", "\\scratch\\drive", toDrive, eFlagToUSB);
  for (auto& [path, entry] : toDrive)
    if (entry.Has(eFlagCopyFailed)) entry.m_dwFlags &= ~static_cast<uint32_t>(eFlagProductionData);
  MoveEntriesToArchive(job, "\\scratch\\box", "\\scratch\\archive", toDrive, eFlagOnControlBox);
  CheckOutsideUntouched(outside);
  for (const auto& [path, text] : kBoxFiles) {
    if (fs::exists(box + "/" + path)) continue;
    // Gone from the box: its copy is on the drive itself, whole.
    const std::string copied = PlainlyOnTheDrive(drive, path);
    if (copied.empty() || ReadText(copied) != text) std::abort();
  }

  // The drive onto an empty box: nothing comes from outside the drive.
  CSyncInventory fromDrive;
  ScanFolder(job, "\\scratch\\drive", {}, fromDrive, false, eFlagOnUSBAllFolder);
  MarkFromInput(fromDrive, 0, static_cast<uint8_t>(~bits));
  done = 0;
  CopyEntries(job, done, static_cast<int>(fromDrive.size()), "\\scratch\\drive", "\\scratch\\copy", fromDrive,
              eFlagOnUSBAllFolder);
  CheckOutsideUntouched(outside);
  std::error_code error;
  for (fs::recursive_directory_iterator it(copy, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && it->file_size(error) == kSecretSize) std::abort();
  return 0;
}
