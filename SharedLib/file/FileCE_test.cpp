#include "SharedLib/file/FileCE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file/testing/TempRoot.h"

namespace {

class FileCETest : public host::testing::CTempRootTest {
 protected:
  // The lines ReadString gives for `content`, read through a buffer of `bufferSize` bytes.
  std::vector<std::string> Lines(const std::string& content, UINT bufferSize, bool detect, UINT lineSize = 64) {
    WriteHost("lines.txt", content);
    CFileCE file(bufferSize);
    EXPECT_TRUE(file.OpenFile("\\lines.txt", CFileCE::modeRead));
    if (detect) file.DetectLineEnd();
    std::vector<std::string> lines;
    std::vector<char> buffer(lineSize);
    while (file.ReadString(buffer.data(), lineSize)) {
      lines.emplace_back(buffer.data());
      if (lines.size() > 100) break;  // a reader that never ends
    }
    return lines;
  }
};

using LineList = std::vector<std::string>;

TEST_F(FileCETest, LineEndsWithAndWithoutDetectionAtEveryBufferSize) {
  struct Case {
    const char* name;
    std::string content;
    LineList withoutDetection;
    LineList withDetection;
  } cases[] = {
      {"crlf", "ab\r\ncd\r\n\r\nef\r\n", {"ab", "cd", "", "ef"}, {"ab", "cd", "", "ef"}},
      // A lone line feed ends a line by the second rule even before detection.
      {"lf", "ab\ncd\n\nef\n", {"ab", "cd", "", "ef"}, {"ab", "cd", "", "ef"}},
      // Lone carriage returns split lines only once detection adopted them; before it, each one
      // ends a line by itself and the byte after it stays (it used to be swallowed).
      {"cr", "ab\rcd\r\ref\r", {"ab", "cd", "", "ef"}, {"ab", "cd", "", "ef"}},
      // Mixed: detection adopts "\r\n" from the first line end; a lone CR or LF still ends a line.
      {"mixed", "ab\r\ncd\nef\rgh\r\n", {"ab", "cd", "ef", "gh"}, {"ab", "cd", "ef", "gh"}},
      {"no final end", "ab\r\ncd", {"ab", "cd"}, {"ab", "cd"}},
      {"no line end at all", "abcdef", {"abcdef"}, {"abcdef"}},
      {"empty", "", {}, {}},
  };
  for (const Case& c : cases) {
    for (UINT size = 1; size <= 8; ++size) {
      EXPECT_EQ(Lines(c.content, size, false), c.withoutDetection) << c.name << ", buffer " << size;
      EXPECT_EQ(Lines(c.content, size, true), c.withDetection) << c.name << ", buffer " << size << ", detected";
    }
  }
  // The "\r\n" of "abc\r\ndef" lies across the buffer's edge at sizes 4 (after "abc\r") and 5.
  for (UINT size = 1; size <= 8; ++size)
    EXPECT_EQ(Lines("abc\r\ndef\r\n", size, false), (LineList{"abc", "def"})) << size;
}

TEST_F(FileCETest, DetectLineEndAdoptsTheFirstEndAndRewinds) {
  struct Case {
    std::string content;
    std::string lineEnd;
  } cases[] = {
      {"a\r\nb", "\r\n"},
      {"a\nb\r\n", "\n"},
      {"a\rb\n", "\r"},
      {"abc", ""},
      // A carriage return as the 256th byte still sees the line feed behind it.
      {std::string(255, 'x') + "\r\n", "\r\n"},
      // An end beyond the first 256 bytes is not looked at.
      {std::string(256, 'x') + "\n", ""},
  };
  for (const Case& c : cases) {
    WriteHost("detect.txt", c.content);
    CFileCE file(16);
    ASSERT_TRUE(file.OpenFile("\\detect.txt", CFileCE::modeRead));
    EXPECT_EQ(file.DetectLineEnd(), c.lineEnd);
    EXPECT_EQ(file.GetPosition(), 0);
  }
  // With no line end the whole file is one line.
  EXPECT_EQ(Lines("ab\r\ncd", 8, false), (LineList{"ab", "cd"}));
}

TEST_F(FileCETest, AnOverLongLineIsCutAndContinuedAndReadLineConvertsTheCodePage) {
  EXPECT_EQ(Lines("abcdefgh\r\nij\r\n", 3, false, 4), (LineList{"abc", "def", "gh", "ij"}));
  EXPECT_EQ(Lines("abc\r\n", 3, false, 4), (LineList{"abc"}));

  WriteHost("ansi.txt", "caf\xE9\r\n\x80\r\n");
  CFileCE file(4);
  ASSERT_TRUE(file.OpenFile("\\ansi.txt", CFileCE::modeRead));
  std::string line = "old";
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "caf\xC3\xA9");
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "\xE2\x82\xAC");
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_EQ(line, "");
}

TEST_F(FileCETest, SeekWithinTheBufferAndLogicalPositions) {
  WriteHost("seek.txt", "abc\r\ndefghij");
  CFileCE file(64);
  ASSERT_TRUE(file.OpenFile("\\seek.txt", CFileCE::modeRead));
  char line[16];
  ASSERT_TRUE(file.ReadString(line, sizeof line));
  EXPECT_EQ(file.GetPosition(), 5);
  EXPECT_EQ(file.Seek(-3, CFileCE::current), 2);  // inside the buffer
  EXPECT_EQ(file.GetPosition(), 2);
  char bytes[4] = {};
  EXPECT_EQ(file.Read(bytes, 3), 3u);
  EXPECT_EQ(std::string(bytes, 3), "c\r\n");
  EXPECT_EQ(file.Seek(2, CFileCE::current), 7);  // still inside
  EXPECT_EQ(file.Read(bytes, 2), 2u);
  EXPECT_EQ(std::string(bytes, 2), "fg");
  EXPECT_EQ(file.Seek(-1, CFileCE::end), 11);
  EXPECT_EQ(file.Read(bytes, 4), 1u);
  EXPECT_EQ(bytes[0], 'j');
  EXPECT_EQ(file.Read(bytes, 4), 0u);
  EXPECT_EQ(file.GetLength(), 12);
  EXPECT_EQ(file.Seek(-100, CFileCE::begin), -1);  // a failure is not a position
}

TEST_F(FileCETest, WriteLineWritesEveryByteOfTheConvertedText) {
  CFileCE file(0);
  ASSERT_TRUE(file.OpenFile("\\out.txt", CFileCE::modeCreate | CFileCE::modeWrite));
  // Four characters, five UTF-8 bytes, four code-page bytes.
  EXPECT_TRUE(file.WriteLine("caf\xC3\xA9"));
  EXPECT_TRUE(
      file.WriteLine("\xE2\x82\xAC"
                     "5"));
  // A character beyond the basic plane: two UTF-16 units, one '?' in the code page.
  EXPECT_TRUE(file.WriteLine("x\xF0\x9F\x98\x80y"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadHost("out.txt"), std::string("caf\xE9\r\n\x80"
                                             "5\r\nx?y\r\n"));
}

TEST_F(FileCETest, BufferedWriterCountsPendingBytesAndReportsARefusedWrite) {
  {
    CBufferedWriter writer(8);
    ASSERT_TRUE(writer.OpenFile("\\buffered.bin", CFileCE::modeCreate | CFileCE::modeReadWrite));
    EXPECT_TRUE(writer.Write("abc", 3));
    EXPECT_EQ(ReadHost("buffered.bin"), "");  // still in the buffer
    EXPECT_EQ(writer.GetLength(), 3);
    EXPECT_EQ(writer.GetPosition(), 3);
    EXPECT_TRUE(writer.Write("defgh", 5));  // fills the buffer exactly
    EXPECT_TRUE(writer.Write("i", 1));      // flushes the eight first
    EXPECT_EQ(ReadHost("buffered.bin"), "abcdefgh");
    EXPECT_TRUE(writer.Write("0123456789", 10));  // larger than the buffer: flushed, then direct
    EXPECT_EQ(ReadHost("buffered.bin"), "abcdefghi0123456789");
    EXPECT_TRUE(writer.WriteLine("x"));
    EXPECT_EQ(writer.GetLength(), 22);
    EXPECT_EQ(writer.Seek(1, CFileCE::begin), 1);  // flushes first
    char two[2];
    EXPECT_EQ(writer.Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "bc");
    char line[8];
    EXPECT_FALSE(writer.ReadString(line, sizeof line));
    EXPECT_TRUE(writer.Close());
  }
  EXPECT_EQ(ReadHost("buffered.bin"), "abcdefghi0123456789x\r\n");

  // A file opened for reading refuses the write: the flush reports it, and so does Close.
  WriteHost("readonly.bin", "kept");
  CBufferedWriter refused(8);
  ASSERT_TRUE(refused.OpenFile("\\readonly.bin", CFileCE::modeRead));
  EXPECT_TRUE(refused.Write("xy", 2));  // only buffered so far
  EXPECT_FALSE(refused.Flush());
  EXPECT_TRUE(refused.HasWriteFailed());
  EXPECT_TRUE(refused.Flush());  // nothing pending any more
  EXPECT_FALSE(refused.Close());
  EXPECT_EQ(ReadHost("readonly.bin"), "kept");

  CBufferedWriter closing(8);
  ASSERT_TRUE(closing.OpenFile("\\readonly.bin", CFileCE::modeRead));
  EXPECT_TRUE(closing.Write("xy", 2));
  EXPECT_FALSE(closing.Close());  // the failure surfaces at Close when nothing flushed before
}

}  // namespace
