/*
 * Runs the office's file requests against a real folder tree in a temporary directory and looks at
 * three things: the status sent back, the files queued for sending and what is left on disk. The
 * fixture maps the Windows root \Data onto that directory, and its callbacks record statuses and
 * sends in vectors instead of using a link. Tests build raw payload bytes, parse them into the
 * message types and hand them to Execute, so message parsing is covered as well. Trace captures
 * confirm what is logged. The file list is also compared with an independent walk of the same tree
 * by a Python script.
 */
#include "Kelvor/office/FileRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh tree and a fresh CZOLKFileRequests. The system root is process-wide
// state, so SetUp saves the old value and TearDown puts it back; without that, later tests would
// resolve Windows paths inside a folder that is gone.
class FileRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedRoot = host::GetSystemRoot();
    // From here on \Data in a request means the Data folder inside the temporary directory, the
    // same place that Host() names directly.
    host::SetSystemRoot(m_root.Path());
    fs::create_directories(Host("Site A"));
    fs::create_directories(Host(".Pass-Archive/day1"));
    // Shares its first letters with the archive folder, so a prefix comparison that forgot the
    // closing backslash would take it for the archive.
    fs::create_directories(Host(".Pass-Archive2"));
    fs::create_directories(Host("Empty"));
    fs::create_directories(Host("Full/inner"));
    Write("Site A/design.dsn", "design");
    Write(".Pass-Archive/day1/p1.pass", "12345");
    Write(".Pass-Archive/day1/p2.pass", "1");
    Write(".Pass-Archive2/keep.pass", "k");
    Write("Full/inner/a.txt", "abc");
    Write("note.txt", "hello");
    Write("busy.bin", "busy");
    SFileRequestContext c;
    c.m_root = "\\Data";
    c.m_designFolder = "Site A";
    // One fixed path counts as being in a transfer, which lets the table below provoke status 12
    // for a file outside the design folder.
    c.m_isInTransfer = [](const std::string& path) { return path == "\\Data\\busy.bin"; };
    c.m_sendStatus = [this](const SZOLKFileStatusDetails& d) { m_statuses.push_back({d.m_name, d.m_status}); };
    c.m_sendFile = [this](const SFileSendDescriptor& d, bool compress, bool deleteSource) {
      m_sent.push_back(d);
      m_flags.push_back({compress, deleteSource});
    };
    // 1 << 30 is 1073741824 free bytes, well above what the diagnostics file and the file list ask
    // for. Tests that need a full card replace this query.
    c.m_diagnostics.m_freeBytes = [] { return uint64_t{1} << 30; };
    m_pRequests = std::make_unique<CZOLKFileRequests>(std::move(c));
  }
  void TearDown() override { host::SetSystemRoot(m_savedRoot); }

  // Takes a path relative to \Data with forward slashes and gives the host path, so a test can
  // look at the disk without going through the path mapping it is testing.
  std::string Host(const std::string& relative) const { return m_root.File("Data/" + relative); }
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(Host(relative), std::ios::binary) << text;
  }
  // Wraps payload bytes in a received record and parses it as T. The record only points at the
  // bytes, so the vector has to outlive the parse; a temporary passed in the argument list lives
  // until the whole Execute statement has ended.
  template <class T>
  static T Parse(const std::vector<uint8_t>& payload) {
    MacReceivedPacket record{};
    record.m_category = kMacMessage;
    record.m_descriptor.m_payloadLength = static_cast<uint16_t>(payload.size());
    record.m_descriptor.m_pPayload = payload.data();
    return T(record);
  }
  // Builds a payload of NUL-terminated texts, with an optional byte in front. Texts({"a", "b"}, 1)
  // gives 01 61 00 62 00; the default of -1 leaves the leading byte out, while 0 is a real value
  // and is written.
  static std::vector<uint8_t> Texts(std::initializer_list<std::string> texts, int leadingByte = -1) {
    std::vector<uint8_t> bytes;
    if (leadingByte >= 0) bytes.push_back(static_cast<uint8_t>(leadingByte));
    for (const std::string& t : texts) {
      bytes.insert(bytes.end(), t.begin(), t.end());
      bytes.push_back(0);
    }
    return bytes;
  }
  // Gives 0 when no status was sent, a value none of these tests expects, so a missing answer
  // shows up as a mismatch.
  uint8_t LastStatus() { return m_statuses.empty() ? 0 : m_statuses.back().second; }

  host::testing::CTemporaryFolder m_root{"file-requests"};
  std::string m_savedRoot;
  std::unique_ptr<CZOLKFileRequests> m_pRequests;
  std::vector<std::pair<std::string, uint8_t>> m_statuses;
  std::vector<SFileSendDescriptor> m_sent;
  // Runs parallel to m_sent: entry i holds the compress and deleteSource flags of the i-th send.
  std::vector<std::pair<bool, bool>> m_flags;
};

// One table drives renames, deletes and directory actions, and each row states the status together
// with what must be gone or still there on disk.
TEST_F(FileRequests, RenamesDeletesAndDirectoryActionsStayBelowTheRootAndSpareTheDesign) {
  struct Case {
    const char* what;
    char kind;  // r rename, d delete, 0 1 2 directory action
    std::string first, second;
    uint8_t status;
    const char* gone;   // host path that must not exist afterwards, or null
    const char* there;  // host path that must exist afterwards, or null
  };
  // The rows share one tree and depend on their order. note.txt becomes renamed.txt in the first
  // row and is deleted under that name later; New is created, refused a second time, then renamed
  // to Newer. The row for the archive itself ends in 21 because day1, its only content, went two
  // rows earlier and an empty folder may be removed. Moving or dropping a row changes the results
  // of those after it.
  const Case cases[] = {
      {"rename a file", 'r', "note.txt", "renamed.txt", 5, "note.txt", "renamed.txt"},
      {"rename onto an existing name", 'r', "renamed.txt", "busy.bin", 12, nullptr, "renamed.txt"},
      {"rename into the design in another case", 'r', "renamed.txt", "site a\\x.txt", 12, nullptr, "renamed.txt"},
      {"rename out of the root", 'r', "renamed.txt", "..\\out.txt", 4, nullptr, "renamed.txt"},
      {"rename from an absolute name", 'r', "/etc/hostname", "x.txt", 4, nullptr, nullptr},
      {"delete a missing file", 'd', "none.txt", "", 3, nullptr, nullptr},
      {"delete a file in a transfer", 'd', "busy.bin", "", 12, nullptr, "busy.bin"},
      {"delete in the design", 'd', "SITE A\\design.dsn", "", 12, nullptr, "Site A/design.dsn"},
      {"delete with a leading backslash", 'd', "\\renamed.txt", "", 2, "renamed.txt", nullptr},
      {"delete above the root", 'd', "..\\file-requests-x", "", 4, nullptr, nullptr},
      {"an over-long name", 'd', std::string(600, 'a'), "", 4, nullptr, nullptr},
      {"create a folder", '0', "New", "", 19, nullptr, "New"},
      {"create an existing folder", '0', "New", "", 7, nullptr, "New"},
      {"create inside the design", '0', "Site A\\sub", "", 12, "Site A/sub", nullptr},
      {"rename a folder", '1', "New", "Newer", 20, "New", "Newer"},
      {"rename a folder with no new name", '1', "Newer", "", 4, nullptr, "Newer"},
      {"rename the design's folder", '1', "site a", "Moved", 12, "Moved", "Site A"},
      {"remove a folder that is not empty", '2', "Full", "", 7, nullptr, "Full/inner/a.txt"},
      {"remove an empty folder", '2', "Empty", "", 21, "Empty", nullptr},
      {"remove inside the archive whole", '2', ".pass-archive\\day1", "", 21, ".Pass-Archive/day1", ".Pass-Archive"},
      {"a look-alike of the archive is no archive", '2', ".Pass-Archive2", "", 7, nullptr, ".Pass-Archive2/keep.pass"},
      {"the archive itself is not removed whole", '2', ".Pass-Archive", "", 21, ".Pass-Archive", nullptr},
      {"climbing out of the archive", '2', ".Pass-Archive\\..\\Full", "", 4, nullptr, "Full/inner/a.txt"},
      {"remove the design's folder", '2', "Site A", "", 12, nullptr, "Site A/design.dsn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_statuses.clear();
    // A new capture for each row keeps the refusal count below to this row's lines.
    CTraceCapture trace;
    switch (c.kind) {
      case 'r': m_pRequests->Execute(Parse<CZOLKFileRename>(Texts({c.first, c.second})), 0x7F000001, 5000); break;
      case 'd': m_pRequests->Execute(Parse<CZOLKFileDelete>(Texts({c.first})), 0x7F000001, 5000); break;
      default:
        // The kind character doubles as the action number: '2' - '0' puts the byte 2 in front of
        // the names. Both names are sent for every action, an unused second one as a lone NUL.
        m_pRequests->Execute(Parse<CZOLKDirectoryAction>(Texts({c.first, c.second}, c.kind - '0')), 0x7F000001, 5000);
    }
    // Exactly one answer per request, whether it succeeded or not.
    ASSERT_EQ(m_statuses.size(), 1u);
    EXPECT_EQ(LastStatus(), c.status);
    // Tests for a prefix, not equality, so a status whose name was cut short would still match.
    EXPECT_EQ(c.first.rfind(m_statuses.back().first, 0), 0u);  // the request's first name, as received
    // A refusal (4) is logged once, with the name that was refused; the over-long name is
    // refused by the disk, not by the request.
    const bool refused = c.status == 4 && std::string(c.what) != "an over-long name";
    const std::vector<std::string> refusals = trace.Matching("refused");
    ASSERT_EQ(refusals.size(), refused ? 1u : 0u);
    if (refused) {
      const std::string& line = refusals[0];
      // A rename can be refused for either of its names, so finding one of them is enough. Only
      // the first 40 characters of the first name are looked for.
      EXPECT_TRUE(line.find(c.first.substr(0, 40)) != std::string::npos ||
                  (!c.second.empty() && line.find(c.second) != std::string::npos))
          << line;
    }
    if (c.gone != nullptr) {
      EXPECT_FALSE(fs::exists(Host(c.gone))) << c.gone;
    }
    if (c.there != nullptr) {
      EXPECT_TRUE(fs::exists(Host(c.there))) << c.there;
    }
  }
  // Whatever the rows tried, the root folder itself must survive.
  EXPECT_TRUE(fs::exists(m_root.File("Data")));
}

// Walks through the usage codes: 3 for the diagnostics file, 11 for a named file, 30 for the file
// list, and 42 as a code that is not known.
TEST_F(FileRequests, FileRequestsByUsageCode) {
  const auto request = [&](const std::string& name, uint8_t usage) {
    // The usage byte follows the name's NUL, unlike a directory action, whose number comes first.
    std::vector<uint8_t> payload = Texts({name});
    payload.push_back(usage);
    m_pRequests->Execute(Parse<CZOLKFileRequest>(payload), 0x7F000001, 5000);
  };
  request("", 3);
  ASSERT_EQ(m_sent.size(), 1u);
  EXPECT_EQ(m_sent[0].m_usage, 3u);
  EXPECT_EQ(m_sent[0].m_localPath, "\\Data\\" + m_sent[0].m_officeName);
  EXPECT_TRUE(fs::exists(Host(m_sent[0].m_officeName)));
  // The diagnostics file is generated for the request, so it is sent compressed and its source is
  // deleted afterwards.
  EXPECT_EQ(m_flags[0], std::make_pair(true, true));

  request("\\Full\\inner\\a.txt", 11);
  ASSERT_EQ(m_sent.size(), 2u);
  EXPECT_EQ(m_sent[1].m_localPath, "\\Data\\Full\\inner\\a.txt");
  // The office gets its name back exactly as it wrote it, leading backslash included, while the
  // local path above has just one backslash at the join.
  EXPECT_EQ(m_sent[1].m_officeName, "\\Full\\inner\\a.txt");
  // A named file is the user's own, so deleteSource must be false here; true would lose the
  // original once it was sent.
  EXPECT_EQ(m_flags[1], std::make_pair(true, false));
  EXPECT_FALSE(m_sent[1].m_bDeleteAfterSending);

  request("Full", 11);  // a folder
  EXPECT_EQ(LastStatus(), 3);
  CTraceCapture trace;
  request("..\\..\\etc\\passwd", 11);
  EXPECT_EQ(LastStatus(), 4);
  EXPECT_EQ(trace.Count("Office file request refused: <..\\..\\etc\\passwd> names no path"), 1u);
  request("what", 42);
  EXPECT_EQ(LastStatus(), 33);

  request("", 30);
  ASSERT_EQ(m_sent.size(), 3u);
  EXPECT_EQ(m_sent[2].m_officeName, "filelist.txt");
  EXPECT_EQ(m_flags[2], std::make_pair(true, true));
  // The three statuses are 3, 4 and 33 from the refused requests. The requests that led to a send
  // add none.
  EXPECT_EQ(m_statuses.size(), 3u);

  // No room: the diagnostics file is not made and the office hears 14.
  m_pRequests->Context().m_diagnostics.m_freeBytes = [] { return uint64_t{1000}; };
  request("", 3);
  EXPECT_EQ(m_statuses.back(), std::make_pair(std::string("diags.txt"), uint8_t{14}));
  request("", 30);
  EXPECT_EQ(LastStatus(), 14);
}

// The request's debug line names it, its sender and its sequence number.
TEST_F(FileRequests, AFileRequestIsLoggedWithItsSenderAndSequence) {
  // Debug lines have to be switched on for this capture, because the first expected line is one.
  CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
  std::vector<uint8_t> payload = Texts({"what"});
  payload.push_back(42);
  MacReceivedPacket record{};
  record.m_category = kMacMessage;
  record.m_sequence = 17;
  record.m_descriptor.m_payloadLength = static_cast<uint16_t>(payload.size());
  record.m_descriptor.m_pPayload = payload.data();
  // The address is read from the high byte down: 0x0A000102 is 10.0.1.2.
  m_pRequests->Execute(CZOLKFileRequest(record), 0x0A000102, 12333);
  EXPECT_EQ(trace.Count("CZOLKFileRequest 'what' 42 10.0.1.2:12333 17"), 1u);
  EXPECT_EQ(trace.Count("Wireless received unknown file request 'what' 42 from 10.0.1.2:12333"), 1u);
  EXPECT_EQ(LastStatus(), 33);
}

// A named-file request with no name asks for the root folder, which is no file to send; a
// directory action the system does not know is answered 4 and logged.
TEST_F(FileRequests, AnEmptyFileNameIsTheRootAndAnUnknownDirectoryActionIsLogged) {
  CTraceCapture trace;
  // A single leading backslash is dropped from a name, so "\" and "" come to the same thing.
  for (const std::string name : {"", "\\"}) {
    std::vector<uint8_t> payload = Texts({name});
    payload.push_back(11);
    m_pRequests->Execute(Parse<CZOLKFileRequest>(payload), 0x7F000001, 5000);
    EXPECT_EQ(LastStatus(), 3) << "'" << name << "'";
  }
  EXPECT_TRUE(m_sent.empty());
  // 3 is the first number after the known actions 0, 1 and 2. The folder named is empty, so a
  // mistaken removal would succeed and be noticed below.
  m_pRequests->Execute(Parse<CZOLKDirectoryAction>(Texts({"Empty", ""}, 3)), 0x7F000001, 5000);
  EXPECT_EQ(LastStatus(), 4);
  EXPECT_TRUE(trace.Contains("Wireless Unknown Dir Action 3"));
  EXPECT_TRUE(fs::exists(Host("Empty")));
}

// The file list against Python's own walk of the same tree.
TEST_F(FileRequests, TheFileListMatchesPythonsWalkOfTheTree) {
  fs::last_write_time(Host("note.txt"), fs::file_time_type::clock::now());
  SFileSendDescriptor d;
  ASSERT_EQ(m_pRequests->CreateFileListFile(&d), 0);
  std::ifstream in(Host("filelist.txt"), std::ios::binary);
  std::vector<std::string> lines;
  // getline cuts at the line feed, so a carriage return left at the end proves that the line was
  // closed with CR LF.
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    lines.push_back(line.substr(0, line.size() - 1));
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "FILELIST v1.01");
  EXPECT_EQ(lines[1], std::to_string(uint64_t{1} << 30));
  std::vector<std::string> entries(lines.begin() + 2, lines.end());
  // Two directory walks need not return entries in the same order, so both sides are sorted before
  // they are compared. The order in the file is tested separately at the end, on the unsorted
  // lines.
  std::sort(entries.begin(), entries.end());

  // Standard error is merged into the output, so a Python failure appears in the comparison as
  // unexpected lines.
  const std::string command =
      "python3 " + std::string(QUENRIX_TESTDATA_DIR) + "/office/file_list.py " + m_root.File("Data") + " '\\Data' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> expected;
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    expected.push_back(line);
  }
  // The exit code counts too: a script that stops half way must not pass as a shorter list.
  EXPECT_EQ(pclose(pipe), 0);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
  // The search includes the '|' after the path; without it, "\Data\Full" would also match the
  // lines of everything inside that folder.
  const auto folderLine =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("\\Data\\Full|", 0) == 0; });
  const auto fileLine = std::find_if(
      lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("\\Data\\Full\\inner\\a.txt|", 0) == 0; });
  EXPECT_LT(folderLine, fileLine);  // a folder's line comes before its contents
}

// The file list needs 512000 free bytes on the card and the card itself; it is named
// "filelist.txt" in the root folder.
TEST_F(FileRequests, TheFileListNeedsTheCardAndItsRoom) {
  // Covers both sides of the limit, 511999 refused and 512000 accepted, then a missing card with
  // plenty of room reported. The last row also expects no list on disk, although the row before it
  // wrote one.
  const struct {
    bool card;
    uint64_t free;
    int status;
  } cases[] = {{true, 511999, 14}, {true, 512000, 0}, {false, uint64_t{1} << 30, 3}};
  for (const auto& c : cases) {
    // Both queries refer to the current row, so they are good only within this pass of the loop.
    m_pRequests->Context().m_diagnostics.m_cardPresent = [&c] { return c.card; };
    m_pRequests->Context().m_diagnostics.m_freeBytes = [&c] { return c.free; };
    SFileSendDescriptor d;
    EXPECT_EQ(m_pRequests->CreateFileListFile(&d), c.status) << c.free;
    EXPECT_EQ(d.m_officeName, "filelist.txt");
    EXPECT_EQ(d.m_localPath, "\\Data\\filelist.txt");
    EXPECT_EQ(fs::exists(Host("filelist.txt")), c.status == 0) << c.free;
  }
}

TEST(FileRequestHelpers, ErrorsMapToFileStatuses) {
  // Pairs of Windows error and file status. Several errors share a status: file not found (2) and
  // path not found (3) both give 3, while access denied (5), folder not empty (145) and already
  // exists (183) all give 7.
  const std::pair<DWORD, uint8_t> cases[] = {{2, 3}, {3, 3}, {4, 8}, {5, 7}, {145, 7}, {183, 7}, {6, 9}, {87, 4}};
  for (const auto& [error, status] : cases) EXPECT_EQ(GetFileStatusFromError(error), status) << error;
  EXPECT_EQ(FormatIPv4AndPort(0xC0A80102, 12333), "192.168.1.2:12333");
}

}  // namespace
