/*
 * Checks firmware upload handling from single names up to a whole upload, with bodies built on the
 * fly. MakeTar has python3 write an archive, Multipart wraps it or plain bytes as a form post, and
 * the result is judged by the returned values and by what then lies on disk. The name tests call
 * the parsing helpers directly, the extract tests unpack a body into a given folder, and the merge
 * tests run the full step that brings files into the "Upgrade" folder. Files go into temporary
 * folders; python3, fork and named pipes must be available.
 */
#include "Kelvor/web/FirmwareUpload.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Kelvor/web/testing/WebTesting.h"
#include "host/testing/Eventually.h"
#include "host/testing/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using host::testing::CTemporaryFolder;
using host::testing::Eventually;
using namespace www;
using web_testing::ReadFile;
using web_testing::WriteFile;

// Lists one level only, subfolders included. A set makes comparisons independent of the order in
// which the directory is read, and an unexpected extra entry fails them as well as a missing one.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A tar archive made by an independent writer (Python's tarfile), from entry lines
// "<kind> <name> <size>": kind f (file of that many bytes of 'a' + index), d, l (symlink), h
// (hard link), c (character device).
std::string MakeTar(const std::string& folder, const std::vector<std::string>& entries) {
  // The spec, the script and the archive stay in the folder afterwards, so a test that lists the
  // same folder has to expect all three.
  const std::string spec = folder + "/spec.txt", tar = folder + "/made.tar";
  std::string lines;
  for (const std::string& entry : entries) lines += entry + "\n";
  WriteFile(spec, lines);
  // The fill letter follows the entry's position among all entries, not just files: in a list
  // whose fourth entry is a directory, the fifth is filled with 'e'. Fields are split at single
  // blanks, so an entry name cannot hold one.
  const std::string script =
      "import io,sys,tarfile\n"
      "t=tarfile.open(sys.argv[2],'w',format=tarfile.USTAR_FORMAT)\n"
      "for i,l in enumerate(open(sys.argv[1]).read().splitlines()):\n"
      "  k,n,s=l.split(' ');s=int(s);ti=tarfile.TarInfo(n)\n"
      "  "
      "ti.type={'f':tarfile.REGTYPE,'d':tarfile.DIRTYPE,'l':tarfile.SYMTYPE,'h':tarfile.LNKTYPE,'c':tarfile.CHRTYPE}[k]"
      "\n"
      "  if k in 'lh': ti.linkname='/etc/passwd'\n"
      "  ti.size=s if k=='f' else 0\n"
      "  t.addfile(ti,io.BytesIO(bytes([97+i%26])*ti.size) if k=='f' else None)\n"
      "t.close()\n";
  WriteFile(folder + "/maketar.py", script);
  const std::string command = "python3 " + folder + "/maketar.py " + spec + " " + tar;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
  // compile in a function that returns a string.
  EXPECT_EQ(std::system(command.c_str()), 0);
  return ReadFile(tar);
}

// The body of a browser's form post holding one file part (and a second part after it).
std::string Multipart(const std::string& disposition, const std::string& content) {
  // The disposition text is appended directly after the name parameter, so it must be empty or
  // begin with "; ". The line break before the closing delimiter belongs to the delimiter, not to
  // the content.
  return "--XyZ\r\nContent-Disposition: form-data; name=\"file\"" + disposition +
         "\r\nContent-Type: application/octet-stream\r\n\r\n" + content +
         "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"other\"; "
         "filename=\"second.bin\"\r\n\r\nsecond\r\n--XyZ--\r\n";
}

TEST(FirmwareUploadNames, FileNameParameterAndTargetMode) {
  struct Case {
    std::string line, value;
  } parameters[] = {
      {"Content-Disposition: form-data; name=\"f\"; filename=\"a b.bin\"\r\n", "a b.bin"},
      {"Content-Disposition: form-data; filename=x.tar\r\n", "x.tar"},
      // A quoted text that holds the parameter's words is skipped whole.
      {"Content-Disposition: form-data; name=\" filename=evil\"; filename=\"ok\"\r\n", "ok"},
      {"Content-Disposition: form-data; name=\"f\"\r\n", ""},
      // Unquoted, the value ends at a blank; a tab may come before the parameter.
      {"Content-Disposition: form-data;\tfilename=abc def\r\n", "abc"},
      {"Content-Disposition: x; filename=\"" + std::string(300, 'n') + "\"\r\n", std::string(259, 'n')},
  };
  // The last case pins the length limit: a name of 300 characters is cut to its first 259 instead
  // of being dropped.
  for (const Case& c : parameters) EXPECT_EQ(ExtractFileNameParameter(c.line.data(), c.line.size()), c.value) << c.line;

  // The directory part ends at the last slash, backslash or colon, so "a/b:c.TAR" gives "c.TAR".
  // The extension counts in either case, but ".tar" alone has no name before it and stays a plain
  // file.
  struct Target {
    const char* sent;
    const char* name;
    int mode;
  } targets[] = {
      {"C:\\Users\\op\\fw.bin", "fw.bin", CUploadFileWriter::ePlain},
      {"x.TAR", "x.TAR", CUploadFileWriter::eTarHeader},
      {"x.tar", "x.tar", CUploadFileWriter::eTarHeader},
      {".tar", ".tar", CUploadFileWriter::ePlain},
      {"dir/set.tar", "set.tar", CUploadFileWriter::eTarHeader},
      {"a/b:c.TAR", "c.TAR", CUploadFileWriter::eTarHeader},
      {"", "", CUploadFileWriter::ePlain},
  };
  for (const Target& t : targets) {
    // A fresh writer for each case, so that no name or mode carries over from the case before.
    CUploadFileWriter writer;
    SetTargetFileName("/nowhere", writer, t.sent);
    EXPECT_EQ(writer.m_strFileName, t.name) << t.sent;
    EXPECT_EQ(writer.m_nMode, t.mode) << t.sent;
  }
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:x"}) EXPECT_FALSE(IsSafeEntryName(bad)) << bad;
  // Only the exact names "." and ".." are special; leading dots in a longer name are allowed.
  EXPECT_TRUE(IsSafeEntryName("..hidden"));
}

TEST(FirmwareUploadExtract, PlainPartsKeepTheirBareNameAndOnlyTheFirstPartCounts) {
  CTemporaryFolder folder;
  struct Case {
    std::string disposition, sent, stored;
  } cases[] = {
      {"; filename=\"C:\\fw\\unit.bin\"", "C:\\fw\\unit.bin", "unit.bin"},
      {"; filename=\".tar\"", ".tar", ".tar"},
      {"", "", "File.out"},
  };
  for (const Case& c : cases) {
    // A folder per case, so that the listing below shows just this case's file.
    const std::string target = folder.File("out-" + c.stored);
    fs::create_directory(target);
    // The content holds a near miss: "\r\n--Xy" matches the start of the delimiter "\r\n--XyZ" and
    // fails at 'N', so the bytes already matched must still reach the file.
    WriteFile(folder.File("body"), Multipart(c.disposition, "line1\r\n--XyNot-a-delimiter\r\nend"));
    const SExtractResult result = ExtractUploadedFile(folder.File("body"), target);
    EXPECT_TRUE(result.IsWhole());
    // The sent name keeps the client's path, while the stored one is bare. With no filename
    // parameter the sent name is empty and the file is called File.out.
    EXPECT_EQ(result.m_strSentName, c.sent);
    EXPECT_EQ(Names(target), std::set<std::string>{c.stored});
    EXPECT_EQ(ReadFile(target + "/" + c.stored), "line1\r\n--XyNot-a-delimiter\r\nend");
  }
  // A part longer than the reads the body is taken in comes out whole.
  std::string large;
  // As 7 and 256 share no factor, the pattern runs through all 256 byte values, zero, CR and LF
  // included.
  for (int i = 0; i < 10000; ++i) large += static_cast<char>(i * 7 % 256);
  fs::create_directory(folder.File("large"));
  WriteFile(folder.File("body"), Multipart("; filename=\"large.bin\"", large));
  EXPECT_TRUE(ExtractUploadedFile(folder.File("body"), folder.File("large")).IsWhole());
  // Compared inside EXPECT_TRUE, so a mismatch does not print 10000 raw bytes.
  EXPECT_TRUE(ReadFile(folder.File("large/large.bin")) == large);
  EXPECT_FALSE(ExtractUploadedFile(folder.File("missing"), folder.Path()).IsWhole());
}

TEST(FirmwareUploadExtract, TarEntriesOfAnySizeAndZeroSizeEntries) {
  CTemporaryFolder folder;
  // Tar pads data to blocks of 512 bytes: 512 and 1024 need no padding, 700 is followed by 324
  // bytes and 1 by 511. A miscounted padding would lose the next header.
  const std::string tar =
      MakeTar(folder.Path(), {"f a.bin 512", "f b.bin 1024", "f empty.bin 0", "d sub 0", "f c.bin 700", "f d.bin 1"});
  for (const char* name : {"set.TAR", "x.tar"}) {
    const std::string target = folder.File(std::string("t-") + name);
    fs::create_directory(target);
    WriteFile(folder.File("body"), Multipart(std::string("; filename=\"") + name + "\"", tar));
    const SExtractResult result = ExtractUploadedFile(folder.File("body"), target);
    EXPECT_TRUE(result.IsWhole()) << name;
    // The empty file and the directory leave nothing behind, yet the result still counts as whole.
    EXPECT_EQ(Names(target), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "d.bin"})) << name;
    EXPECT_EQ(ReadFile(target + "/a.bin"), std::string(512, 'a'));
    EXPECT_EQ(ReadFile(target + "/b.bin"), std::string(1024, 'b'));
    EXPECT_EQ(ReadFile(target + "/c.bin"), std::string(700, 'e'));
    EXPECT_EQ(ReadFile(target + "/d.bin"), "f");
  }
}

TEST(FirmwareUploadExtract, EntriesThatWouldLeaveTheFolderOrAreNotPlainFilesAreRefused) {
  CTemporaryFolder folder;
  fs::create_directory(folder.File("target"));
  // The subfolder exists, so "dir/inner.bin" can't fail merely because its folder is missing.
  fs::create_directory(folder.File("target/dir"));
  for (const char* entry :
       {"f ../escape.bin 10", "f /abs.bin 10", "f dir/inner.bin 10", "l link 0", "h hard 0", "c device 0"}) {
    fs::remove(folder.File("target/fine.bin"));
    const std::string tar = MakeTar(folder.Path(), {entry, "f fine.bin 3"});
    WriteFile(folder.File("body"), Multipart("; filename=\"set.tar\"", tar));
    const SExtractResult result = ExtractUploadedFile(folder.File("body"), folder.File("target"));
    EXPECT_FALSE(result.IsWhole()) << entry;
    // The reading ends at the refused entry: the upload fails whole, so nothing after it is written.
    EXPECT_EQ(result.m_nRefused, 1) << entry;
    EXPECT_TRUE(result.m_written.empty()) << entry;
    EXPECT_FALSE(fs::exists(folder.File("target/fine.bin"))) << entry;
  }
  EXPECT_FALSE(fs::exists(folder.File("escape.bin")));
  EXPECT_FALSE(fs::exists("/abs.bin"));
  EXPECT_TRUE(fs::is_empty(folder.File("target/dir")));
  // is_symlink looks at the link itself, where exists would follow it to its target.
  EXPECT_FALSE(fs::is_symlink(folder.File("target/link")));
  // An archive cut inside an entry's data is not whole either.
  const std::string tar = MakeTar(folder.Path(), {"f big.bin 2000"});
  // 1500 bytes hold the 512-byte header and 988 of the 2000 data bytes. The form post around them
  // is still properly closed, so only the archive is short.
  WriteFile(folder.File("body"), Multipart("; filename=\"cut.tar\"", tar.substr(0, 1500)));
  EXPECT_FALSE(ExtractUploadedFile(folder.File("body"), folder.File("target")).IsWhole());
}

// Each test gets a new disk folder whose "Upgrade" already holds two files: keep.bin, which no
// upload here names, and same.bin, which uploads here try to replace.
class UpgradeFolderMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Upgrade());
    WriteFile(Upgrade() + "/keep.bin", "earlier");
    WriteFile(Upgrade() + "/same.bin", "old");
  }
  std::string Upgrade() const { return m_disk.File("Upgrade"); }
  std::string Upload() const { return m_disk.File("uploaded"); }
  CTemporaryFolder m_disk;
};

TEST_F(UpgradeFolderMerge, NewFilesJoinTheEarlierOnesAndARefusedArchiveMovesNothing) {
  WriteFile(Upload(), Multipart("; filename=\"set.tar\"", MakeTar(m_disk.Path(), {"f same.bin 3", "f new.bin 2"})));
  std::string sent;
  EXPECT_TRUE(UnpackUploadIntoUpgradeFolder(Upload(), m_disk.Path(), &sent));
  EXPECT_EQ(sent, "set.tar");
  EXPECT_EQ(Names(Upgrade()), (std::set<std::string>{"keep.bin", "same.bin", "new.bin"}));
  EXPECT_EQ(ReadFile(Upgrade() + "/keep.bin"), "earlier");
  EXPECT_EQ(ReadFile(Upgrade() + "/same.bin"), "aaa");

  // The good entry comes before the refused one, so it must not reach the upgrade folder even
  // though it was read first.
  WriteFile(Upload(), Multipart("; filename=\"bad.tar\"", MakeTar(m_disk.Path(), {"f other.bin 3", "l link 0"})));
  EXPECT_FALSE(UnpackUploadIntoUpgradeFolder(Upload(), m_disk.Path(), &sent));
  EXPECT_EQ(Names(Upgrade()), (std::set<std::string>{"keep.bin", "same.bin", "new.bin"}));
  // Nothing is left beside the upgrade folder but what the test made.
  EXPECT_EQ(Names(m_disk.Path()), (std::set<std::string>{"Upgrade", "uploaded", "spec.txt", "made.tar", "maketar.py"}));
}

// The worker dies (SIGKILL) while it unpacks: the earlier upgrade files stay where they are, and
// the next upload clears what the dead one left.
TEST_F(UpgradeFolderMerge, AWorkerKilledMidUnpackLeavesTheEarlierFiles) {
  // A named pipe stands in for the body file: its reader waits for more data while the writer
  // stays open, which holds the worker in the middle of unpacking.
  ASSERT_EQ(mkfifo(Upload().c_str(), 0600), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string sent;
    UnpackUploadIntoUpgradeFolder(Upload(), m_disk.Path(), &sent);
    // Leaves at once, so that the child never returns into the test runner and its teardown.
    _exit(0);
  }
  {
    // Opening the pipe for writing waits until the child has opened it for reading.
    std::ofstream fifo(Upload(), std::ios::binary);
    fifo << "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"same.bin\"\r\n\r\n"
         << std::string(70000, 'n');
    fifo.flush();
    // A non-empty "Upgrade._new_" folder shows that unpacking has begun; a kill before that would
    // prove nothing.
    EXPECT_TRUE(Eventually([&] {
      for (const auto& entry : fs::directory_iterator(m_disk.Path()))
        if (entry.path().filename().string().rfind("Upgrade._new_", 0) == 0 && !fs::is_empty(entry.path())) return true;
      return false;
    }));
    // The kill comes while the pipe is still open. Closing it first would give the child an end of
    // file and let it finish on its own.
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped it can no longer change the folders examined next.
    waitpid(child, &status, 0);
  }
  EXPECT_EQ(Names(Upgrade()), (std::set<std::string>{"keep.bin", "same.bin"}));
  EXPECT_EQ(ReadFile(Upgrade() + "/same.bin"), "old");

  // The pipe has to go first: opening it for writing with no reader would block.
  fs::remove(Upload());
  WriteFile(Upload(), Multipart("; filename=\"new.bin\"", "fresh"));
  std::string sent;
  EXPECT_TRUE(UnpackUploadIntoUpgradeFolder(Upload(), m_disk.Path(), &sent));
  // No "Upgrade._new_" folder remains, neither the dead worker's nor this upload's own.
  EXPECT_EQ(Names(m_disk.Path()), (std::set<std::string>{"Upgrade", "uploaded"}));
  EXPECT_EQ(Names(Upgrade()), (std::set<std::string>{"keep.bin", "same.bin", "new.bin"}));
}

}  // namespace
