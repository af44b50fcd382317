#include "Kelvor/reporting/PointStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "Kelvor/coverage/ClearMapDialog.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/reporting/PointStoreProcessor.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "host/file/testing/TempRoot.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace {

namespace C = regid::Coverage;
using reporting::CPointNamePattern;
using reporting::CPointStore;
using reporting::CPointStoreFile;
using reporting::CPointStoreProcessor;
using reporting::CStoredPoint;

template <class E>
std::shared_ptr<const CSimpleMessage<E, unsigned int>> Event(int value, unsigned parameter = 0) {
  return std::make_shared<CSimpleMessage<E, unsigned int>>(
      CSimpleMessage<E, unsigned int>{static_cast<E>(value), parameter});
}

// A design in \d, map type 8, machine "Dozer", and a position the test sets.
class PointStoreTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("d");
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 8);
    SetUnits(1);
    SetPosition(100, 200, 30, true);
  }
  void TearDown() override {
    m_pProcessor.reset();
    CTempRootTest::TearDown();
  }

  void SetUnits(int units) { WriteStoreInt("Display.Units.Distance", units); }
  void SetPosition(double x, double y, double z, bool highAccuracy) {
    auto position = std::make_shared<CMachinePosition>(0, 2);
    position->m_nBladeFocus = 2;
    position->CentrePosition = {x, y, z};
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, highAccuracy ? 5 : 3);
    position->SetStatus(status);
    std::lock_guard<std::mutex> guard(m_positionLock);
    m_pPosition = position;
  }
  reporting::SPointStoreServices Services() {
    reporting::SPointStoreServices services;
    services.m_latestPosition = [this] {
      std::lock_guard<std::mutex> guard(m_positionLock);
      return m_pPosition;
    };
    services.m_machinePart = [this] { return m_strMachine; };
    services.m_publishUIEvent = [this](int event) { m_events.push_back(event); };
    return services;
  }
  CPointStoreProcessor& Processor() {
    if (!m_pProcessor) {
      m_pProcessor = std::make_unique<CPointStoreProcessor>(nullptr, true, Services());
      m_pProcessor->ReadMapType();
    }
    return *m_pProcessor;
  }
  CPointStore& Store() { return Processor().GetStore(); }
  void SetNextName(const std::string& name) {
    WriteString(ESection::eCoverage, C::RecordedPointsNextName, name, eLogNever);
  }
  std::string NextName() const { return ReadString(ESection::eCoverage, C::RecordedPointsNextName); }
  int Record(const std::string& name, const std::string& code = "") {
    SetNextName(name);
    WriteString(ESection::eCoverage, C::RecordedPointsNextCode, code, eLogNever);
    int reason = -1;
    return Store().RecordPoint(&reason) ? 0 : reason;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const CStoredPoint& point : Store().GetPoints()) names.push_back(point.m_strName);
    return names;
  }

  CMachineTestRegistry m_registry{23};
  std::string m_strMachine = "Dozer";
  std::mutex m_positionLock;
  std::shared_ptr<const CMachinePosition> m_pPosition;
  std::vector<int> m_events;
  std::unique_ptr<CPointStoreProcessor> m_pProcessor;
};

}  // namespace

// Parse, format and increment of the name patterns.
TEST(PointNamePatternTest, NamesParseFormatAndIncrement) {
  struct Case {
    std::string name, prefix;
    unsigned number;
    int width;
    std::string next;
  };
  const std::string full = "ABCDEFGHIJKLMNOPQR12";  // 20 characters
  for (const Case& c : std::vector<Case>{{"PT12", "PT", 12, 2, "PT13"},
                                         {"PT009", "PT", 9, 3, "PT010"},
                                         {"PT99", "PT", 99, 2, "PT100"},
                                         {"A", "A", 1, 0, "A2"},
                                         {"", "", 1, 1, "2"},
                                         {"7", "", 7, 1, "8"},
                                         {full, "ABCDEFGHIJKLMNOPQR", 12, 2, full},
                                         {"X999999999", "X", 999999999, 9, "X000000000"}}) {
    CPointNamePattern pattern = CPointNamePattern::Parse(c.name);
    EXPECT_EQ(pattern.m_strPrefix, c.prefix) << c.name;
    EXPECT_EQ(pattern.m_nNumber, c.number) << c.name;
    EXPECT_EQ(pattern.m_nWidth, c.width) << c.name;
    EXPECT_EQ(pattern.Format(), c.name.empty() ? "1" : c.name);
    pattern.Increment();
    EXPECT_EQ(pattern.Format(), c.next) << c.name;
  }
}

// Fields with a comma, a quote or a line end are quoted and come back whole; others stay bare.
TEST(PointFileLineTest, FieldsThatWouldBreakTheRowAreQuoted) {
  EXPECT_EQ(reporting::QuotePointFileField("PT1"), "PT1");
  EXPECT_EQ(reporting::QuotePointFileField("a,b"), "\"a,b\"");
  EXPECT_EQ(reporting::QuotePointFileField("say \"hi\""), "\"say \"\"hi\"\"\"");
  const std::vector<std::string> fields = reporting::SplitPointFileLine("\"a,b\",1,2,3,\"x\"\"y\"");
  EXPECT_EQ(fields, (std::vector<std::string>{"a,b", "1", "2", "3", "x\"y"}));
  bool open = false;
  reporting::SplitPointFileLine("\"first line", &open);
  EXPECT_TRUE(open);
  EXPECT_EQ(reporting::SafePointFileNamePart("..\\up/x*?\x01"), "___up_x___");
}

// The first recording creates _001 with its header and one line; change 15 starts _002 empty.
TEST_F(PointStoreTest, FirstRecordingCreatesTheFirstFileAndChange15TheNext) {
  Processor().ProcessMessage(Event<EDeviceConfigurationChangeEvent>(1));
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_001.csv");
  EXPECT_EQ(NextName(), "1");
  EXPECT_EQ(Record("1", "EDGE"), 0);
  EXPECT_EQ(ReadHost("d/Points_Dozer_001.csv"),
            "PointID,Northing(m),Easting(m),Elevation(m),Point Code\r\n1,200.000,100.000,30.000,EDGE\r\n");
  EXPECT_EQ(NextName(), "2");
  EXPECT_EQ(m_events, std::vector<int>{85});

  Processor().ProcessMessage(Event<EConfigurationChange>(15, 1));
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_002.csv");
  EXPECT_EQ(ReadHost("d/Points_Dozer_002.csv"), "PointID,Northing(m),Easting(m),Elevation(m),Point Code\r\n");
  EXPECT_TRUE(Store().GetPoints().empty());
  EXPECT_EQ(m_events, (std::vector<int>{85, 80}));
  // Without a parameter, or with another map type, nothing happens.
  Processor().ProcessMessage(Event<EConfigurationChange>(15, 0));
  EXPECT_FALSE(Exists("d/Points_Dozer_003.csv"));
}

// Files as the operator may have them: each column in its own unit, no units, US survey feet.
TEST_F(PointStoreTest, PointFilesLoadInTheirHeaderUnits) {
  constexpr double kFt = 0.3048, kUsFt = 1200.0 / 3937.0;
  struct Case {
    const char* what;
    int displayUnits;
    std::string content;  // empty: no file yet
    size_t points;
    double northing, easting, elevation;
    std::string appended;  // the line written for the point (100, 200, 30)
    std::string header;    // the first line of the file afterwards
  };
  const std::vector<Case> cases = {
      {"mixed units", 1,
       "PointID,Northing(ft),Easting(m),Elevation(FT),Point Code\r\nA1,10,20,30,X\r\nshort,1,2\r\nB,1,n/a,3,Y\r\n", 1,
       10 * kFt, 20, 30 * kUsFt, "A2,656.168,100.000,98.425,",
       "PointID,Northing(ft),Easting(m),Elevation(FT),Point Code"},
      {"no units", 1, "PointID,Northing,Easting,Elevation,Point Code\r\nA1,10,20,30,X\r\n", 0, 0, 0, 0,
       "1,200.000,100.000,30.000,", "PointID,Northing,Easting,Elevation,Point Code"},
      {"us survey feet", 0, "", 0, 0, 0, 0, "1,656.167,328.083,98.425,",
       "PointID,Northing(FT),Easting(FT),Elevation(FT),Point Code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Host("d"));
    MakeFolder("d");
    if (!c.content.empty()) WriteHost("d/Points_Dozer_001.csv", c.content);
    SetUnits(c.displayUnits);
    SetNextName("unchanged");
    m_pProcessor.reset();
    ASSERT_TRUE(Store().OpenPointFile(false));
    const std::vector<CStoredPoint> points = Store().GetPoints();
    ASSERT_EQ(points.size(), c.points);
    if (c.points) {
      EXPECT_NEAR(points[0].m_dNorthing, c.northing, 1e-9);
      EXPECT_NEAR(points[0].m_dEasting, c.easting, 1e-9);
      EXPECT_NEAR(points[0].m_dElevation, c.elevation, 1e-9);
      EXPECT_EQ(points[0].m_strCode, "X");
    }
    // A header without units leaves the proposal as it was.
    if (c.content.find("(m)") == std::string::npos && !c.content.empty()) {
      EXPECT_EQ(NextName(), "unchanged");
      SetNextName("1");
    }
    EXPECT_EQ(Record(NextName()), 0);
    const std::string file = ReadHost("d/Points_Dozer_001.csv");
    EXPECT_EQ(file.substr(0, file.find("\r\n")), c.header);
    EXPECT_NE(file.find(c.appended + "\r\n"), std::string::npos) << file;
  }
}

// Names: PT12 beside PT13 proposes PT14; a taken name that cannot grow fails with reason 2 and
// writes nothing; the recent lists take one entry per prefix and each code once.
TEST_F(PointStoreTest, NextNamesSkipTakenNamesAndTheSearchEnds) {
  Store().OpenPointFile(false);
  EXPECT_EQ(Record("PT13", "A"), 0);
  EXPECT_EQ(Record("PT12", "B"), 0);
  EXPECT_EQ(NextName(), "PT14");
  EXPECT_EQ(Record("Q7", "A"), 0);

  std::vector<std::string> recent;
  Store().GetRecentNames(&recent);
  EXPECT_EQ(recent, (std::vector<std::string>{"Q8", "PT13"}));
  Store().GetRecentCodes(&recent);
  EXPECT_EQ(recent, (std::vector<std::string>{"A", "B"}));

  const std::string full = "ABCDEFGHIJKLMNOPQR12";
  EXPECT_EQ(Record(full), 0);
  EXPECT_EQ(NextName(), full);  // nothing free after it
  const std::string before = ReadHost("d/Points_Dozer_001.csv");
  EXPECT_EQ(Record(full), CPointStore::eFileError);
  EXPECT_EQ(ReadHost("d/Points_Dozer_001.csv"), before);
  CStoredPoint point;
  point.m_strName = full;
  EXPECT_FALSE(Store().MakeUniqueName(&point));
}

// Without high accuracy, or without a design, nothing is recorded.
TEST_F(PointStoreTest, RecordingFailsWithItsReason) {
  Store().OpenPointFile(false);
  SetPosition(1, 2, 3, false);
  EXPECT_FALSE(Store().CapturePosition(false));
  EXPECT_EQ(Record("P1"), CPointStore::eInsufficientAccuracy);
  EXPECT_EQ(ReadHost("d/Points_Dozer_001.csv"), "PointID,Northing(m),Easting(m),Elevation(m),Point Code\r\n");

  // A position captured while it was good is the one recorded.
  SetPosition(5, 6, 7, true);
  EXPECT_TRUE(Store().CapturePosition(true));
  SetPosition(1, 2, 3, false);
  EXPECT_EQ(Record("P1"), 0);
  EXPECT_EQ(Store().GetPoints().back().m_dEasting, 5);

  WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "", eLogNever);
  m_pProcessor.reset();
  EXPECT_FALSE(Store().OpenPointFile(false));
  SetPosition(5, 6, 7, true);
  EXPECT_EQ(Record("P2"), CPointStore::eFileError);
}

// A file that cannot be read is left as it is; recording then fails with reason 2.
TEST_F(PointStoreTest, AnUnreadableFileIsNotReplaced) {
  MakeFolder("d/Points_Dozer_001.csv");
  WriteHost("d/Points_Dozer_001.csv/keep", "operator's points");
  Store().OpenPointFile(false);
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_001.csv");
  EXPECT_EQ(Record("P1"), CPointStore::eFileError);
  EXPECT_EQ(ReadHost("d/Points_Dozer_001.csv/keep"), "operator's points");
}

// Past 999 the series goes on by number; the newest file is the highest number.
TEST_F(PointStoreTest, TheSeriesGoesOnPast999) {
  const std::string header = "PointID,Northing(m),Easting(m),Elevation(m),Point Code\r\n";
  WriteHost("d/Points_Dozer_998.csv", header + "old,1,2,3,\r\n");
  WriteHost("d/Points_Dozer_999.csv", header + "P999,1,2,3,\r\n");
  WriteHost("d/Points_Dozer_1000.csv", header + "P1000,1,2,3,\r\n");
  WriteHost("d/Points_Other_5000.csv", header);
  Store().OpenPointFile(false);
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_1000.csv");
  EXPECT_EQ(NextName(), "P1001");
  Store().StartNewPointFile();
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_1001.csv");
  EXPECT_TRUE(Exists("d/Points_Dozer_1001.csv"));
}

// Names and codes from the operator cannot break a row or lead the file out of the folder.
TEST_F(PointStoreTest, OperatorTextStaysInItsFieldAndFolder) {
  m_strMachine = "..\\Dozer/7";
  Store().OpenPointFile(false);
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points____Dozer_7_001.csv");
  EXPECT_EQ(Record("a,b", "say \"x\"\r\nnext"), 0);
  m_pProcessor.reset();
  Store().OpenPointFile(false);
  ASSERT_EQ(Store().GetPoints().size(), 1u);
  EXPECT_EQ(Store().GetPoints()[0].m_strName, "a,b");
  EXPECT_EQ(Store().GetPoints()[0].m_strCode, "say \"x\"\r\nnext");

  // Python's csv module reads the file as the rows it holds.
  const std::string script = Host("read.py");
  WriteHost("read.py",
            "import csv,sys\n"
            "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
            "assert rows[0]==['PointID','Northing(m)','Easting(m)','Elevation(m)','Point Code'],rows\n"
            "assert rows[1]==['a,b','200.000','100.000','30.000','say \"x\"\\r\\nnext'],rows\n"
            "assert len(rows)==2\n");
  const std::string command = "python3 " + script + " " + Host("d/Points____Dozer_7_001.csv");
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// The module follows the map type, the design and the card; another map type does nothing.
TEST_F(PointStoreTest, TheModuleFollowsMapTypeDesignAndCard) {
  m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 3);
  Processor();
  Processor().ProcessMessage(Event<EConfigurationChange>(6));
  EXPECT_EQ(Store().GetFilePath(), "");
  EXPECT_FALSE(Store().IsPromptPending());
  m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 8);
  Processor().ProcessMessage(Event<EDeviceConfigurationChangeEvent>(1));
  EXPECT_TRUE(Store().IsPromptPending());
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_001.csv");

  Processor().ProcessMessage(
      std::make_shared<CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardRemoved));
  EXPECT_EQ(Store().GetFilePath(), "");
  Processor().ProcessMessage(
      std::make_shared<CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardAvailable));
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_001.csv");
  auto none = std::make_shared<CDesignFileDetails>();
  none->m_nKind = 1;
  Processor().ProcessMessage(none);
  EXPECT_EQ(Store().GetFilePath(), "");

  // The store outlives the module for whoever still holds it.
  std::shared_ptr<CPointStore> held = reporting::GetPointStore();
  ASSERT_EQ(held.get(), &Store());
  m_pProcessor.reset();
  EXPECT_EQ(reporting::GetPointStore(), nullptr);
  EXPECT_TRUE(held->GetPoints().empty());
}

// The map reset of recorded points empties the store and starts the next file, which the next
// load finds empty; the old file is kept. A new file that cannot be made is reported and changes
// nothing; without a design only the points in memory go; without the module nothing clears.
TEST_F(PointStoreTest, AMapResetClearsThePointsAndStartsTheNextFile) {
  const std::string header = "PointID,Northing(m),Easting(m),Elevation(m),Point Code\r\n";
  Processor().ProcessMessage(Event<EDeviceConfigurationChangeEvent>(1));
  ASSERT_EQ(Record("PT1", "EDGE"), 0);
  ASSERT_EQ(Record("PT2", "EDGE"), 0);
  m_events.clear();
  EXPECT_TRUE(ResetRecordedMap(8));
  EXPECT_TRUE(Store().GetPoints().empty());
  EXPECT_FALSE(Store().IsNameUsed("PT1"));
  EXPECT_EQ(m_events, std::vector<int>{85}) << "the plan view draws the points no more";
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_002.csv");
  EXPECT_EQ(ReadHost("d/Points_Dozer_002.csv"), header);
  EXPECT_EQ(ReadHost("d/Points_Dozer_001.csv"),
            header + "PT1,200.000,100.000,30.000,EDGE\r\nPT2,200.000,100.000,30.000,EDGE\r\n");
  Processor().ProcessMessage(Event<EConfigurationChange>(6));  // the design loaded again
  EXPECT_TRUE(Store().GetPoints().empty());
  EXPECT_EQ(Record("PT3"), 0);
  EXPECT_EQ(ReadHost("d/Points_Dozer_002.csv"), header + "PT3,200.000,100.000,30.000,\r\n");

  MakeFolder("d/Points_Dozer_003.csv");
  EXPECT_FALSE(ResetRecordedMap(8));
  EXPECT_EQ(Names(), std::vector<std::string>{"PT3"});
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_002.csv");
  EXPECT_EQ(Record("PT4"), 0);

  WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "", eLogNever);
  EXPECT_TRUE(ResetRecordedMap(8));
  EXPECT_TRUE(Store().GetPoints().empty());
  EXPECT_EQ(ReadHost("d/Points_Dozer_002.csv"),
            header + "PT3,200.000,100.000,30.000,\r\nPT4,200.000,100.000,30.000,\r\n");

  m_pProcessor.reset();
  EXPECT_FALSE(ResetRecordedMap(8));
}

// The dialog's, the artist's and the module's threads use the store at once.
TEST_F(PointStoreTest, ThreadsShareTheStore) {
  Store().OpenPointFile(false);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      std::shared_ptr<CPointStore> store = reporting::GetPointStore();
      if (!store) continue;
      for (const CStoredPoint& point : store->GetPoints()) EXPECT_TRUE(point.HasCoordinates());
      std::vector<std::string> names;
      store->GetRecentNames(&names);
    }
  });
  std::thread module([&] {
    for (int i = 0; i < 20; ++i) Processor().ProcessMessage(Event<EConfigurationChange>(6));
  });
  int recorded = 0;
  for (int i = 0; i < 50; ++i) {
    int reason = 0;
    if (Store().RecordPoint(&reason))
      ++recorded;
    else
      EXPECT_EQ(reason, CPointStore::eInsufficientAccuracy);  // refused while a load runs
  }
  module.join();
  stop = true;
  reader.join();
  Processor().ProcessMessage(Event<EConfigurationChange>(6));
  EXPECT_EQ(Store().GetPointCount(), static_cast<size_t>(recorded));
}

// A file of the pattern whose number part is no number does not make the next file overwrite
// one of the series.
TEST_F(PointStoreTest, ANameWithoutANumberDoesNotReuseAFileOfTheSeries) {
  const std::string header = "PointID,Northing(m),Easting(m),Elevation(m),Point Code\r\n";
  WriteHost("d/Points_Dozer_001.csv", header + "P1,1,2,3,\r\n");
  WriteHost("d/Points_Dozer_copy.csv", header + "C1,1,2,3,\r\n");
  Store().StartNewPointFile();
  EXPECT_EQ(ReadHost("d/Points_Dozer_001.csv"), header + "P1,1,2,3,\r\n");
  EXPECT_EQ(ReadHost("d/Points_Dozer_copy.csv"), header + "C1,1,2,3,\r\n");
  EXPECT_EQ(Store().GetFilePath(), "\\d\\Points_Dozer_002.csv");
  EXPECT_TRUE(Exists("d/Points_Dozer_002.csv"));
}
