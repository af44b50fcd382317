/*
 * Writes test files, runs the compression functions on them and compares what comes out, often
 * through zlib's own compress and uncompress so that an error shared by both directions cannot
 * cancel itself out. Names given to WriteHost and ReadHost and the backslash paths given to the
 * functions under test reach the same files. Failures are provoked with missing folders, read-only
 * handles, and cut or altered streams, and the traced text is checked along with the result codes.
 */
#include "SharedLib/compression/Compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/File.h"
#include "host/file/testing/TempRoot.h"

namespace {

// A linear congruential generator, so equal arguments give equal bytes on every run. The value is
// taken from bit 16 upwards because the low bits of such a generator repeat quickly. Compressible
// data uses just the letters 'a' to 'd', two bits of information per byte; otherwise whole bytes
// vary and deflate gains next to nothing.
std::string Pseudorandom(size_t size, uint32_t seed, bool compressible) {
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(compressible ? 'a' + (seed >> 16) % 4 : seed >> 16);
  }
  return bytes;
}

// The buffer has one byte more than expected. A stream that is one byte too long therefore comes
// back longer than expected, and a still longer one makes uncompress fail; both then differ from
// the expected text. It also keeps the buffer non-empty when the expected size is 0.
std::string Inflate(const std::string& compressed, size_t expectedSize) {
  std::string out(expectedSize + 1, '\0');
  uLongf length = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(compressed.data()),
                 compressed.size()) != Z_OK) {
    return "<not a zlib stream>";
  }
  out.resize(length);
  return out;
}

struct Record {
  std::u16string name;
  std::string data;
};

// Splits an inflated folder archive into its records; false when the records do not line up.
bool ParseArchive(const std::string& content, std::vector<Record>* records) {
  size_t at = 0;
  while (at < content.size()) {
    Record record;
    for (;;) {
      if (at + 2 > content.size()) return false;
      // Each byte goes through uint8_t first, since a signed char would spread its sign bit over
      // the upper half: E9 00 must give 0x00E9, not 0xFFE9.
      const char16_t c =
          static_cast<char16_t>(static_cast<uint8_t>(content[at]) | (static_cast<uint8_t>(content[at + 1]) << 8));
      at += 2;
      if (c == 0) break;
      record.name += c;
    }
    if (at + 4 > content.size()) return false;
    uint32_t size = 0;
    // Runs from the highest byte down, so 03 00 00 00 ends as 3.
    for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<uint8_t>(content[at + i]);
    at += 4;
    // `at` never exceeds the content's size here, so the subtraction cannot wrap, and a wrong size
    // is refused before substr would silently shorten the data.
    if (size > content.size() - at) return false;
    record.data = content.substr(at, size);
    at += size;
    records->push_back(record);
  }
  return true;
}

class Compression : public host::testing::CTempRootTest {};

TEST_F(Compression, FilesRoundTripAndAreStandardZlibStreams) {
  // An empty input, exactly one 4096-byte buffer, one byte more, and many buffers: the places
  // where a read or flush loop can stop too early or run once too often.
  for (size_t size : {size_t{0}, size_t{4096}, size_t{4097}, size_t{300000}}) {
    for (bool compressible : {true, false}) {
      SCOPED_TRACE(testing::Message() << size << (compressible ? " compressible" : " random"));
      const std::string content = Pseudorandom(size, static_cast<uint32_t>(size), compressible);
      WriteHost("in.bin", content);
      ASSERT_TRUE(CompressFile("\\packed.z", "\\in.bin"));
      EXPECT_EQ(Inflate(ReadHost("packed.z"), size), content);
      ASSERT_TRUE(DecompressFile("\\out.bin", "\\packed.z"));
      EXPECT_EQ(ReadHost("out.bin"), content);
    }
  }
  // zlib's own compress output expands the same way.
  const std::string content = Pseudorandom(10000, 5, true);
  std::string packed(compressBound(content.size()), '\0');
  uLongf packedSize = packed.size();
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                     reinterpret_cast<const Bytef*>(content.data()), content.size()),
            Z_OK);
  // compress has replaced the capacity in packedSize with the length really used; the rest of the
  // string is padding and must not reach the file.
  WriteHost("theirs.z", packed.substr(0, packedSize));
  ASSERT_TRUE(DecompressFile("\\theirs.out", "\\theirs.z"));
  EXPECT_EQ(ReadHost("theirs.out"), content);
}

TEST_F(Compression, BadInputIsReportedAndLosesNothing) {
  CTraceCapture trace;
  WriteHost("keep.bin", "precious");
  EXPECT_FALSE(CompressFile("\\keep.bin", "\\missing.bin"));
  EXPECT_TRUE(trace.Contains("Cannot open input file \\missing.bin"));
  EXPECT_EQ(ReadHost("keep.bin"), "precious");  // the output is not created before the input opens

  WriteHost("in.bin", Pseudorandom(20000, 1, true));
  ASSERT_TRUE(CompressFile("\\packed.z", "\\in.bin"));
  std::string packed = ReadHost("packed.z");
  // The first half begins like any good stream but never reaches its end marker, so running out of
  // input must count as a failure.
  WriteHost("truncated.z", packed.substr(0, packed.size() / 2));
  EXPECT_FALSE(DecompressFile("\\out.bin", "\\truncated.z"));
  EXPECT_TRUE(trace.Contains("Failed to decompress file \\truncated.z"));
  // XOR with a non-zero value is certain to change the byte.
  packed[packed.size() / 2] ^= 0x55;
  WriteHost("damaged.z", packed);
  EXPECT_FALSE(DecompressFile("\\out.bin", "\\damaged.z"));
  // The low four bits of a zlib stream's first byte must be 8. The letters 'a' to 'd' are 0x61 to
  // 0x64, so this input is refused at the header.
  EXPECT_FALSE(DecompressFile("\\out.bin", "\\in.bin"));  // not compressed at all
  EXPECT_FALSE(CompressFile("\\no\\such\\folder\\x.z", "\\in.bin"));
  EXPECT_TRUE(trace.Contains("Cannot open compressed file \\no\\such\\folder\\x.z - GetLastError returned 3"));

  // With both handles invalid, the input is the one reported.
  EXPECT_EQ(CompressStream(INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE), kCompressInputError);
  HANDLE input = CreateFile("\\in.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CompressStream(input, nullptr), kCompressOutputError);
  EXPECT_EQ(DecompressStream(nullptr, input), kCompressInputError);
  // A write that fails (the output handle is read-only) is an output error.
  HANDLE readOnly = CreateFile("\\keep.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Even with no input left, a zlib stream has a header and a checksum to write, so the read-only
  // handle is certain to be written to.
  EXPECT_EQ(CompressStream(input, readOnly), kCompressOutputError);
  CloseHandle(readOnly);
  CloseHandle(input);
}

TEST_F(Compression, DataStreamReportsFailedWritesAndUseAfterFinish) {
  WriteHost("ro.bin", "x");
  HANDLE readOnly = CreateFile("\\ro.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::shared_ptr<CCompressDataStream> stream = CCompressDataStream::Create(readOnly);
  ASSERT_TRUE(stream);
  const std::string random = Pseudorandom(1 << 20, 9, false);  // far more than deflate keeps back
  EXPECT_FALSE(stream->Write(random.data(), random.size()));
  EXPECT_FALSE(stream->Finish());
  // The stream holds the handle without owning it, so it is released first and the handle is
  // closed here.
  stream.reset();
  CloseHandle(readOnly);

  HANDLE output = CreateFile("\\s.z", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  stream = CCompressDataStream::Create(output);
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->Write("abc", 3));
  EXPECT_TRUE(stream->Finish());
  EXPECT_EQ(stream->GetLastResult(), Z_STREAM_END);
  EXPECT_FALSE(stream->Write("d", 1));  // deflate refuses input after the end; the caller hears of it
  stream.reset();
  CloseHandle(output);
  EXPECT_EQ(Inflate(ReadHost("s.z"), 3), "abc");
  EXPECT_FALSE(CCompressDataStream::Create(INVALID_HANDLE_VALUE));
}

TEST_F(Compression, FolderArchiveHoldsOneRecordPerFile) {
  WriteHost("snap/a.txt", "abc");
  WriteHost("snap/b.bin", "");
  WriteHost("snap/sub/inner.txt", "not packed");
  ASSERT_EQ(CompressFolderToFile("\\snap", "\\snap.z"), 0);
  // The lengths are passed explicitly because a plain literal would end at its first zero. "a.txt"
  // is 5 characters, 10 bytes, plus the 2-byte terminator: 12. The empty file still has a record,
  // with size 0, and nothing stands for the subfolder.
  const std::string expected = std::string("a\0.\0t\0x\0t\0\0\0", 12) + std::string("\x03\0\0\0", 4) + "abc" +
                               std::string("b\0.\0b\0i\0n\0\0\0", 12) + std::string("\0\0\0\0", 4);
  EXPECT_EQ(Inflate(ReadHost("snap.z"), expected.size()), expected);
}

TEST_F(Compression, FolderArchiveRoundTripsByteForByteAndSkipsLockedFiles) {
  CTraceCapture trace;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"big.dat", Pseudorandom(150000, 3, false)},
      {"Log_001.txt", Pseudorandom(9000, 4, true)},
      {"locked.txt", "held"},
      {"z\xc3\xa9.txt", "unicode name"},
  };
  for (const auto& [name, content] : files) WriteHost("snap/" + name, content);
  // Share mode 0 refuses every other open while this handle lives, which gives the sharing
  // violation, error 32, expected in the trace below.
  HANDLE lock = CreateFile("\\snap\\locked.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CompressFolderToFile("\\snap", "\\snap.z"), 0);
  CloseHandle(lock);
  EXPECT_EQ(trace.Count("FAILED to open \"\\snap\\locked.txt\". error = 32"), 1u);

  ASSERT_TRUE(DecompressFile("\\snap.raw", "\\snap.z"));
  std::vector<Record> records;
  ASSERT_TRUE(ParseArchive(ReadHost("snap.raw"), &records));
  ASSERT_EQ(records.size(), 3u);
  // The order ignores case: by byte value 'L' (0x4C) would come before 'b' (0x62).
  EXPECT_EQ(records[0].name, u"big.dat");
  EXPECT_EQ(records[0].data, files[0].second);
  EXPECT_EQ(records[1].name, u"Log_001.txt");
  EXPECT_EQ(records[1].data, files[1].second);
  // The UTF-8 bytes C3 A9 of the host name become the single UTF-16 unit 00E9.
  EXPECT_EQ(records[2].name, u"z\u00e9.txt");
  EXPECT_EQ(records[2].data, "unicode name");
}

// A record's size precedes its data, so exactly that many bytes must follow even if the file has
// grown since. One extra byte would be parsed as the start of the next record's name.
TEST_F(Compression, AFileGrowingWhileArchivedDoesNotShiftLaterRecords) {
  const std::string start = Pseudorandom(2 * 1024 * 1024, 7, false);
  WriteHost("snap/a_live.log", start);
  WriteHost("snap/b_after.txt", "after");
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Another process's view: plain appends, not through the share-checked handles.
    std::ofstream log(Host("snap/a_live.log"), std::ios::binary | std::ios::app);
    while (!stop) log.write("live line\r\n", 11).flush();
  });
  const int result = CompressFolderToFile("\\snap", "\\snap.z");
  stop = true;
  // The thread is joined before the first ASSERT, because an ASSERT returns from the test on
  // failure and destroying a thread that is still joinable terminates the program.
  writer.join();
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(DecompressFile("\\snap.raw", "\\snap.z"));
  std::vector<Record> records;
  ASSERT_TRUE(ParseArchive(ReadHost("snap.raw"), &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].data.substr(0, start.size()), start);
  // How much of the growing log was archived depends on timing, so the data is checked as a prefix
  // of the final file that contains at least the starting content.
  EXPECT_EQ(records[0].data, ReadHost("snap/a_live.log").substr(0, records[0].data.size()));
  EXPECT_EQ(records[1].name, u"b_after.txt");
  EXPECT_EQ(records[1].data, "after");
}

TEST_F(Compression, AFileThatCannotBeReadFailsTheArchive) {
  // A sysfs attribute that lists as a 4096-byte file but whose reads fail with EIO.
  const char* failing = "/sys/devices/system/cpu/power/autosuspend_delay_ms";
  {
    std::ifstream probe(failing, std::ios::binary);
    char byte;
    // The test needs a file that opens but cannot be read; it is skipped if the open fails or the
    // byte arrives.
    if (!probe || probe.read(&byte, 1)) GTEST_SKIP() << "no file here whose reads fail";
  }
  CTraceCapture trace;
  WriteHost("snap/a.txt", "abc");
  ASSERT_EQ(symlink(failing, Host("snap/b_failing").c_str()), 0);
  EXPECT_EQ(CompressFolderToFile("\\snap", "\\snap.z"), kCompressInputError);
  EXPECT_TRUE(trace.Contains("FAILED to read from \"\\snap\\b_failing\". error = "));
}

TEST_F(Compression, FolderArchiveFailuresAreReported) {
  MakeFolder("empty");
  EXPECT_EQ(CompressFolderToFile("\\empty", "\\no\\such\\folder\\x.z"), kCompressOutputError);
  CTraceCapture trace;
  EXPECT_EQ(CompressFolderToFile("\\missing", "\\missing.z"), kCompressInputError);
  EXPECT_TRUE(trace.Contains("FAILED to open \"\\missing\". error = 3"));
  ASSERT_EQ(CompressFolderToFile("\\empty", "\\empty.z"), 0);
  // An empty folder still gives a complete zlib stream with no content; a zero-length file would
  // yield the marker text instead.
  EXPECT_EQ(Inflate(ReadHost("empty.z"), 0), "");
}

}  // namespace
