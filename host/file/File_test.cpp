/*
 * Checks the handle-based file calls on a scratch root: opening and its dispositions, reading,
 * writing, positions, sizes, times and share modes. Most tests open through one short helper, act
 * on the handle, and compare the file's contents or the last error, often row by row from a table.
 * An open handle keeps its share claims until CloseHandle, so the order of opens and closes is
 * part of what several tests check. Sizes, positions and times are also pinned where they pass 32
 * bits.
 */
#include "host/file/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/file/FileSystem.h"
#include "host/file/FindFile.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/detail/KernelObject.h"

namespace {

using FileTest = host::testing::CTempRootTest;

// Leaves out the security attributes and template arguments of CreateFile. Access, share mode,
// disposition and flags are all DWORDs, so the compiler does not notice two of them swapped.
HANDLE Open(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFile(name, access, share, nullptr, disposition, flags, nullptr);
}

// Reads from the current file pointer in pieces of 64 bytes until a read gives no bytes, and
// leaves the pointer at the end. A failed read ends the loop as well and returns what was read so
// far, so the result alone does not tell an error from the end.
std::string ReadAll(HANDLE h) {
  std::string text;
  char buffer[64];
  DWORD read = 0;
  while (ReadFile(h, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  return text;
}

TEST_F(FileTest, DispositionsAndTheirErrors) {
  struct Case {
    const char* name;
    bool exists;
    DWORD disposition;
    bool opens;
    // Checked for opens that succeed too: CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS together with a valid handle when the file was there, and the other
    // successes must reset the last error to ERROR_SUCCESS.
    DWORD error;
    const char* contentAfter;  // null: the file is not there
  } cases[] = {
      {"new.txt", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"new.txt", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"new.txt", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
      {"new.txt", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"new.txt", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"new.txt", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {"new.txt", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"new.txt", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"new.txt", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"new.txt", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
      {"NoFolder/new.txt", false, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
      {"NoFolder/new.txt", false, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " disposition " + std::to_string(c.disposition) +
                 (c.exists ? " existing" : " missing"));
    // Each row starts from a known state whatever the row before it left; removing a file that is
    // not there is no error.
    std::filesystem::remove(Host(c.name));
    if (c.exists) WriteHost(c.name, "old");
    std::string windows = "\\" + std::string(c.name);
    HANDLE h = Open(windows.c_str(), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    // Compared before the handle is closed, because a later call could change the last error.
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    EXPECT_EQ(Exists(c.name), c.contentAfter != nullptr);
    if (c.contentAfter) {
      EXPECT_EQ(ReadHost(c.name), c.contentAfter);
    }
  }
  // No disposition has the value 0, so this is a bad parameter and not a missing file.
  EXPECT_EQ(Open(R"(\x)", GENERIC_READ, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Neither the successful opens nor the refused ones may leave a handle behind.
  EXPECT_EQ(host::CountOpenHandles(), 0u);
}

// With the no-follow flag a link in the last place is refused for every disposition and the file
// it points at stays as it was; a plain file opens as without the flag, and links are still
// followed without it.
TEST_F(FileTest, TheNoFollowFlagRefusesALinkAndLeavesItsTarget) {
  WriteHost("target.txt", "outside");
  std::filesystem::create_symlink(Host("target.txt"), Host("link.txt"));
  // A link to a missing file is the harder case for the creating dispositions: following it would
  // create missing.txt outside the link's own name, which the check after the loops rules out.
  std::filesystem::create_symlink(Host("missing.txt"), Host("dangling.txt"));
  for (const char* name : {"\\link.txt", "\\dangling.txt"}) {
    for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING}) {
      SCOPED_TRACE(std::string(name) + " disposition " + std::to_string(disposition));
      HANDLE h = Open(name, GENERIC_WRITE, 0, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_FOLLOW_LINK);
      EXPECT_EQ(h, INVALID_HANDLE_VALUE);
      // The test asks only that some error is set, since the code may differ between dispositions.
      EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  }
  // Three of the dispositions could empty or create a file. Unchanged contents show that the
  // refusal came before any truncation.
  EXPECT_EQ(ReadHost("target.txt"), "outside");
  EXPECT_FALSE(Exists("missing.txt"));
  HANDLE plain = Open("\\plain.txt", GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_FOLLOW_LINK);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(plain));
  HANDLE followed = Open("\\link.txt", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(followed, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(followed), "outside");
  EXPECT_TRUE(CloseHandle(followed));
}

TEST_F(FileTest, ReadWritePositionAndSize) {
  HANDLE h = Open(R"(\data.bin)", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &written, nullptr));
  EXPECT_EQ(written, 11u);
  // The write left the pointer at 11, so without going back to the start the read would find
  // nothing.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_EQ(ReadAll(h), "hello world");
  // At the end a read succeeds with no bytes.
  char byte;
  // Starts at 99 so that the 0 checked below must have been stored by the call.
  DWORD read = 99;
  EXPECT_TRUE(ReadFile(h, &byte, 1, &read, nullptr));
  EXPECT_EQ(read, 0u);

  // The file has 11 bytes: 11 - 5 = 6, then 6 + 2 = 8. The next move would reach 8 - 100 = -92 and
  // is refused.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), 8u);
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // SetEndOfFile cuts at the file pointer, so moving to 5 first makes the size 5.
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  EXPECT_TRUE(SetEndOfFile(h));
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 0u);

  // Past 4 GiB (a sparse file): the high part carries the rest.
  LONG moveHigh = 1;
  // High part 1 and low part 16 make the position 4294967296 + 16. The low half is returned and
  // the high half is written back to moveHigh.
  EXPECT_EQ(SetFilePointer(h, 16, &moveHigh, FILE_BEGIN), 16u);
  // With a high part, a returned low half can equal INVALID_SET_FILE_POINTER by right, so the last
  // error is what tells success from failure.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(moveHigh, 1);
  // The pointer is past the end this time, so the same call grows the file instead of cutting it.
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, &high), 16u);
  EXPECT_EQ(high, 1u);
  LONGLONG size = 0, position = 0;
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size, (LONGLONG{1} << 32) + 16);
  // Without a high part the new position must fit in 32 bits, and the position stays.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  // A move by 0 from the current position is how the position is queried. It shows that the
  // refused call just above moved nothing.
  EXPECT_TRUE(SetFilePointerEx(h, 0, &position, FILE_CURRENT));
  EXPECT_EQ(position, (LONGLONG{1} << 32) + 16);
  EXPECT_TRUE(SetFilePointerEx(h, -6, &position, FILE_END));
  EXPECT_EQ(position, (LONGLONG{1} << 32) + 10);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FileTest, PositionedReadsAndWritesLeaveTheFilePointer) {
  HANDLE h = Open(R"(\records.bin)", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
  // Parked at 2, away from every offset used below, so that a positioned call that moved the
  // pointer would show.
  ASSERT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);

  // A write inside the file replaces bytes there, one past its end grows it with a zero gap.
  EXPECT_TRUE(WriteFileAt(h, 4, "ab", 2, &done));
  EXPECT_EQ(done, 2u);
  // The file is now "0123ab6789". Writing at 12 leaves bytes 10 and 11 as zeros and makes the size
  // 13.
  EXPECT_TRUE(WriteFileAt(h, 12, "z", 1, &done));
  char buffer[16] = {};
  EXPECT_TRUE(ReadFileAt(h, 3, buffer, 4, &done));
  EXPECT_EQ(std::string(buffer, done), "3ab6");
  // A read across the end succeeds with what is there, one past the end with nothing.
  EXPECT_TRUE(ReadFileAt(h, 10, buffer, 8, &done));
  // Eight bytes are asked for at offset 10 and 3 exist. The length is given to the string because
  // the zero bytes would otherwise end it at once.
  EXPECT_EQ(std::string(buffer, done), std::string("\0\0z", 3));
  EXPECT_TRUE(ReadFileAt(h, 40, buffer, 8, &done));
  EXPECT_EQ(done, 0u);
  // The file pointer is where the plain calls left it.
  LONGLONG position = 0;
  EXPECT_TRUE(SetFilePointerEx(h, 0, &position, FILE_CURRENT));
  EXPECT_EQ(position, 2);
  // Plain reads go on from 2: 13 - 2 = 11 bytes, with both positioned writes visible.
  EXPECT_EQ(ReadAll(h), std::string("23ab6789\0\0z", 11));

  EXPECT_FALSE(ReadFileAt(h, -1, buffer, 1, &done));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_TRUE(CloseHandle(h));

  // The access the handle was opened with still holds.
  h = Open(R"(\records.bin)", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A positioned write checks the handle's access in the same way as WriteFile.
  EXPECT_FALSE(WriteFileAt(h, 0, "x", 1, &done));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FileTest, AccessRightsAndReadOnlyFiles) {
  WriteHost("a.txt", "abc");
  // Both handles share reading and writing so that they can be open together; the refusals below
  // then come from each handle's own access and not from sharing.
  HANDLE reader = Open(R"(\a.txt)", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE writer = Open(R"(\a.txt)", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  char byte;
  EXPECT_FALSE(ReadFile(writer, &byte, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Both are closed before the opens with share mode 0 below, which ask for exclusive use and
  // would conflict with them.
  CloseHandle(reader);
  CloseHandle(writer);

  ASSERT_TRUE(SetFileAttributes(R"(\a.txt)", FILE_ATTRIBUTE_READONLY));
  // CREATE_NEW is left out because it fails on an existing file anyway. For the others the
  // read-only state must be found before CREATE_ALWAYS or TRUNCATE_EXISTING empties the file.
  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(Open(R"(\a.txt)", GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE) << disposition;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << disposition;
  }
  EXPECT_EQ(ReadHost("a.txt"), "abc");
  reader = Open(R"(\a.txt)", GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);

  MakeFolder("Dir");
  // The host would let a folder be opened for reading, so the refusal has to be made by the call
  // itself.
  EXPECT_EQ(Open(R"(\Dir)", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, ShareModesConflictInsideTheProcess) {
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // The second open succeeds only if each side's share mode covers the access of the other. For
  // {W, SR, R, SR} the first shares reading, but the second does not share the writing already
  // going on, so it is refused. GENERIC_ALL counts as writing too, which is why the last row fails
  // in the same way.
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  } cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR, false},                 // the first does not share writing
      {R, SR | SW, W, SR, true},
      {R, 0, R, SR | SW, false},             // exclusive
      {W, SR, R, SR, false},                 // the second must let the first go on writing
      {W, SR, R, SR | SW, true},             // a log being written and a reader
      {W, SR | SW, R | W, SR | SW, true},
      {0, 0, R | W, 0, true},                // opens without data access take no part
      {R, 0, 0, 0, true},
      {GENERIC_ALL, SR, R, SR, false},
  };
  WriteHost("Dir/shared.txt", "content");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then "
                                      << c.secondAccess << "/" << c.secondShare);
    HANDLE first = Open(R"(\Dir\shared.txt)", c.firstAccess, c.firstShare, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Another spelling of the same file meets the same claims; a refused truncating open must
    // not have truncated.
    HANDLE second = Open(R"(\DIR\SHARED.TXT)", c.secondAccess, c.secondShare, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      // Only the row {R, SR, W, SR} gets here. The same access is tried with CREATE_ALWAYS, which
      // must be refused before it can empty the file.
      if (c.secondAccess & W) {
        EXPECT_EQ(Open(R"(\dir\shared.txt)", c.secondAccess, c.secondShare, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadHost("Dir/shared.txt"), "content");
      }
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
    // Closing the first lets the second in.
    second = Open(R"(\Dir\shared.txt)", c.secondAccess, c.secondShare, OPEN_EXISTING);
    // Every row's second open works alone. This also shows that a refused open left no claim of
    // its own on the file.
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
  }
}

TEST_F(FileTest, DeleteAndRenameNeedShareDelete) {
  WriteHost("a.txt", "a");
  HANDLE h = Open(R"(\a.txt)", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFile(R"(\a.txt)"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // A rename needs the same sharing as a delete, because it takes the name away from the open
  // handle.
  EXPECT_FALSE(MoveFile(R"(\a.txt)", R"(\b.txt)"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);

  h = Open(R"(\a.txt)", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file is renamed and then deleted while the handle stays open; FILE_SHARE_DELETE is what
  // allows both.
  EXPECT_TRUE(MoveFile(R"(\a.txt)", R"(\b.txt)"));
  EXPECT_TRUE(DeleteFile(R"(\b.txt)"));
  EXPECT_EQ(ReadAll(h), "a");  // the open handle still reads what it opened
  CloseHandle(h);

  // A copy only reads its source; it replaces a target nobody holds open.
  WriteHost("log.txt", "log");
  WriteHost("copy.txt", "old");
  HANDLE writer = Open(R"(\log.txt)", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  // The open writer shares reading, which is enough for the copy, and so the copy must itself
  // tolerate a writer on its source.
  EXPECT_TRUE(CopyFile(R"(\log.txt)", R"(\copy.txt)", FALSE));
  CloseHandle(writer);
  HANDLE exclusive = Open(R"(\log.txt)", GENERIC_READ, 0, OPEN_EXISTING);
  // Share mode 0 shuts out the copy's read of the source. The refused copy must not create
  // other.txt, as checked at the end.
  EXPECT_FALSE(CopyFile(R"(\log.txt)", R"(\other.txt)", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  HANDLE reader = Open(R"(\copy.txt)", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // With the source free again, the next copy can fail only because of the reader on its target,
  // which does not share deletion.
  CloseHandle(exclusive);
  EXPECT_FALSE(CopyFile(R"(\log.txt)", R"(\copy.txt)", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(reader);
  EXPECT_EQ(ReadHost("copy.txt"), "log");
  EXPECT_FALSE(Exists("other.txt"));
}

TEST_F(FileTest, FileTimes) {
  // 1970-01-01 is 11644473600 s after 1601-01-01.
  timespec epoch{};
  // A FILETIME counts steps of 100 ns, so 11644473600 s times 10000000 gives 116444736000000000.
  EXPECT_EQ(FileTimeToUInt64(host::FileTimeFromTimespec(epoch)), 116444736000000000ull);
  // The nanoseconds are a multiple of 100, so the way to FILETIME and back loses nothing; smaller
  // digits could not survive it.
  timespec later{1268641800, 123456700};  // 2010-03-15 08:30:00.1234567 UTC
  const FILETIME stamp = host::FileTimeFromTimespec(later);
  const timespec back = host::TimespecFromFileTime(stamp);
  EXPECT_EQ(back.tv_sec, later.tv_sec);
  EXPECT_EQ(back.tv_nsec, later.tv_nsec);

  HANDLE h = Open(R"(\t.txt)", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME creation{}, access{}, write{};
  ASSERT_TRUE(GetFileTime(h, &creation, &access, &write));
  EXPECT_GT(FileTimeToUInt64(write), 116444736000000000ull);
  // A null pointer leaves that time alone, so only the last-write time is set.
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &stamp));
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
  EXPECT_EQ(FileTimeToUInt64(write), FileTimeToUInt64(stamp));
  // A time of zero also means "leave as it is". Taken literally it would set the file back to
  // 1601.
  FILETIME unchanged{0, 0};
  EXPECT_TRUE(SetFileTime(h, nullptr, &unchanged, &unchanged));
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
  EXPECT_EQ(FileTimeToUInt64(write), FileTimeToUInt64(stamp));
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // The time set through the handle must be the one seen by name, here in another case.
  ASSERT_TRUE(GetFileAttributesEx(R"(\T.TXT)", GetFileExInfoStandard, &data));
  EXPECT_EQ(FileTimeToUInt64(data.ftLastWriteTime), FileTimeToUInt64(stamp));
}

TEST_F(FileTest, BadHandles) {
  // A value that no open returned; the calls must look handles up and not use them as pointers, or
  // this would crash.
  HANDLE made_up = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x12345));
  DWORD done = 0;
  char byte;
  LONGLONG size;
  FILETIME time;
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, made_up}) {
    // Cleared so that the error checked next must come from this read and not from the round
    // before.
    SetLastError(0);
    EXPECT_FALSE(ReadFile(h, &byte, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GetFileSizeEx(h, &size));
    EXPECT_FALSE(SetEndOfFile(h));
    EXPECT_FALSE(GetFileTime(h, &time, &time, &time));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // A closed handle, and a handle of another kind.
  HANDLE h = Open(R"(\c.txt)", GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_TRUE(CloseHandle(h));
  // `h` still has its old value after the close; the value must no longer lead to the file.
  EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  WIN32_FIND_DATA found;
  // A search handle is open and valid but is not a file, so the file calls have to check the kind
  // of a handle as well as its existence.
  HANDLE search = FindFirstFile(R"(\*.*)", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(search, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  FindClose(search);
}

TEST_F(FileTest, SerialPortNamesDoNotMakeFiles) {
  // The port names go to the serial layer (no such port here); names that only contain them are
  // files.
  for (const char* name : {"COM7", "com7:", R"(\\.\COM7)", R"(\\.\com17)"}) {
    // CREATE_ALWAYS would make a file if the name were taken for a path, so it is the disposition
    // that exposes a port name that slipped through.
    EXPECT_EQ(Open(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << name;
    struct stat st;
    // The name is looked up as it stands, relative to the current directory, in case an open
    // passed it to the host unmapped.
    EXPECT_NE(lstat(name, &st), 0) << name;
  }
  for (const char* name : {R"(\COM7.txt)", R"(\Data\COM7)"}) {
    // Only the second name lies in a folder, which has to exist before CREATE_ALWAYS can make the
    // file.
    if (std::string(name).find("Data") != std::string::npos) MakeFolder("Data");
    HANDLE h = Open(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
    CloseHandle(h);
  }
}

}  // namespace
