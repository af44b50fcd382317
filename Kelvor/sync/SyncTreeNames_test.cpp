// The folder synchroniser's name filters, base names, node options and paths, and a locked new
// folder.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/sync/SyncTree.h"

namespace FTP {
namespace {

// The three filters are asked about the same name and folder path, so a row shows how they
// combine. A row that is not syncable is refused in both directions too. The folder can change the
// answer for one name: note.dat travels both ways at the root and in .Profile, but is
// download-only in Site1.
TEST(SyncTreeNames, NameFilters) {
  struct Case {
    const char* name;
    // Relative to the synchronised root, with backslashes; the empty string is the root itself.
    const char* path;
    bool syncable, uploadable, downloadable;
  };
  const Case cases[] = {
      {"report.LOG", "", false, false, false},
      {"ftpsync.xml.tmp", "", false, false, false},
      {"design.dxf", "", true, true, true},
      {"_Disk", "", false, false, false},
      {"a.txt", "_Disk\\x", false, false, false},
      {"a.txt", "_storage card", false, false, false},
      {".WQXSync-Archive", "", false, false, false},
      {"a.txt", ".USBData-Archive\\x", false, false, false},
      {".notes.swp", "", false, false, false},
      {"LOG_1.txt", "", false, false, false},
      {"log_1.txt", "", true, true, true},  // "LOG_" is compared exactly
      {"Log_1.txt", "Site1", true, true, false},
      {"LOG_1.old", "", true, true, false},
      {"Site.cfg", "", true, false, true},
      {"grid.s", "", true, false, true},
      {"plan.avoid.DXF", "", true, false, true},
      {"note.dat", "", true, true, true},
      {"note.dat", ".Profile", true, true, true},
      {"note.dat", "Site1", true, false, true},
      {"note.CSV", "Site1", true, true, true},
      {"shot.zps", "", true, true, false},
      {"screen.GIF", "Site1", true, false, false},
      {".Pass-Data", "", true, true, false},
      {"p.csv", ".Pass-Data\\day", true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSyncable(c.name, c.path), c.syncable) << c.name << " in " << c.path;
    EXPECT_EQ(IsUploadable(c.name, c.path), c.uploadable) << c.name << " in " << c.path;
    EXPECT_EQ(IsDownloadable(c.name, c.path), c.downloadable) << c.name << " in " << c.path;
  }
}

// One wrapping is taken off per call, so ".x.locked.bak" gives ".x.locked" and not "x". The lock
// form needs both the leading dot and the suffix, which is why "a.locked" stays whole.
TEST(SyncTreeNames, BaseNames) {
  struct Case {
    const char* name;
    const char* base;
  };
  for (const Case& c :
       {Case{".a.dxf.locked", "a.dxf"}, Case{".A.LOCKED", "A"}, Case{"a.dxf.bak", "a.dxf"}, Case{"a.BAK", "a"},
        Case{"a.locked", "a.locked"}, Case{".x.locked.bak", ".x.locked"}, Case{"plain", "plain"}})
    EXPECT_EQ(FileBaseName(c.name), c.base) << c.name;
}

// The defaulted comparison lets one EXPECT_EQ check four flags of a file together.
struct Options {
  bool lock, backup, archive, part;
  bool operator==(const Options&) const = default;
};
// The values are positional and all bool, so they must follow the field order of Options; a
// swapped pair would still compile.
Options Of(const SyncFile& f) { return {f.m_bOptLock, f.m_bOptBackup, f.m_bOptArchive, f.m_bOptPartName}; }

TEST(SyncTreeNames, OptionsOfNewNodes) {
  SetLocalRoot("\\Root\\");
  auto root = SyncFolder::CreateRoot();
  auto pass = root->AddFolder(".pass-data");
  EXPECT_FALSE(pass->m_bOptLock);
  EXPECT_FALSE(pass->m_bOptBackup);
  EXPECT_TRUE(pass->m_bOptArchive);
  EXPECT_FALSE(pass->m_bOptScanRemote);
  EXPECT_FALSE(pass->m_bOptPartNames);
  auto site = root->AddFolder("Site1");
  EXPECT_TRUE(site->m_bOptLock);
  EXPECT_TRUE(site->m_bOptBackup);
  EXPECT_FALSE(site->m_bOptArchive);
  EXPECT_TRUE(site->m_bOptScanRemote);
  EXPECT_TRUE(site->m_bOptPartNames);
  auto inner = pass->AddFolder("Day1");  // inherits all five
  EXPECT_TRUE(inner->m_bOptArchive);
  EXPECT_FALSE(inner->m_bOptScanRemote);
  EXPECT_FALSE(inner->m_bOptLock);

  EXPECT_EQ(Of(*root->AddFile("shot.zps")), (Options{false, false, true, true}));
  EXPECT_EQ(Of(*root->AddFile("design.dxf")), (Options{true, true, false, true}));
  // Below a folder the backup option is gone: design.dxf at the root has it, a.dxf in Site1 does
  // not, while locking and part names stay.
  EXPECT_EQ(Of(*site->AddFile("a.dxf")), (Options{true, false, false, true}));
  EXPECT_EQ(Of(*pass->AddFile("p.zps")), (Options{false, false, true, false}));
  // Type and folder both count here. p.zps is archived and unlocked, p.dat is locked although its
  // folder is not, and neither gets a part name, as the folder's m_bOptPartNames is off.
  EXPECT_EQ(Of(*pass->AddFile("p.dat")), (Options{true, false, false, false}));
}

TEST(SyncTreeNames, NamesAndPaths) {
  SetLocalRoot("\\Root\\");
  auto root = SyncFolder::CreateRoot();
  auto site = root->AddFolder("Site1");
  auto file = site->AddFile("a.dxf");
  auto top = root->AddFile("shot.zps");
  EXPECT_EQ(site->LockName(), ".Site1.locked");
  EXPECT_EQ(site->BackupName(), "Site1.bak");
  EXPECT_EQ(site->LocalPath(), "\\Root\\Site1\\");
  EXPECT_EQ(site->RelativePath(), "Site1\\");
  EXPECT_EQ(site->RemotePath(), "Site1");
  EXPECT_EQ(root->ArchivePath(), "\\Root\\.WQXSync-Archive\\");
  // A folder's archive path uses its backup name, Site1.bak, below the archive folder of the root.
  EXPECT_EQ(site->ArchivePath(), "\\Root\\.WQXSync-Archive\\Site1.bak\\");
  EXPECT_EQ(file->LockName(), ".a.dxf.locked");
  EXPECT_EQ(file->RemotePartName(), "a.dxf.part");
  EXPECT_EQ(file->RemotePath(), "Site1/a.dxf");
  EXPECT_EQ(file->RelativePath(), "Site1\\a.dxf");
  EXPECT_EQ(file->LocalPath(), "\\Root\\Site1\\a.dxf");
  EXPECT_EQ(top->LockName(), "shot.zps");  // no lock option
  EXPECT_EQ(top->BackupName(), "shot.zps");
  EXPECT_EQ(top->RemotePath(), "shot.zps");
  // Paths are worked out when asked for: locking the folder alone changes the path of the file
  // below it too, with no call on the file.
  site->m_bLocked = true;
  EXPECT_EQ(site->LocalPath(), "\\Root\\.Site1.locked\\");
  EXPECT_EQ(site->RelativePath(), ".Site1.locked\\");
  EXPECT_EQ(file->LocalPath(), "\\Root\\.Site1.locked\\a.dxf");
}

// A folder that lives only under its lock name on the machine is the machine's new folder.
TEST(SyncTreeNames, ALockedNewFolderIsCreatedAtTheOffice) {
  SetLocalRoot("\\Root\\");
  auto root = SyncFolder::CreateRoot();
  auto site = root->AddFolder("Site1");
  // m_bLocalNow is not set, so the lock copy by itself has to count as presence on the machine.
  site->m_bLockedNow = true;
  root->CalculateAction();
  EXPECT_EQ(site->m_nAction, eFolderCreateRemote);
}

}  // namespace
}  // namespace FTP
