#pragma once
// Recorded points: the operator's measured points (the machine's focus point at a key press, with
// a name and a code), kept in memory for the plan view and written at once, one line a point, to
// the comma-separated point file of the machine in the folder of the loaded design.
//
// Point files are "Points_" + machine part + "_" + number + ".csv" (the number of at least three
// digits); the header is PointID,Northing(u),Easting(u),Elevation(u),Point Code with the unit label
// of each numeric column ("m", "ft" or "FT"), lines end in CR LF. A file is read back column by
// column in the units its header names; points appended to it keep those units. A field holding
// a comma, a quote or a line end is quoted (RFC 4180) so that it cannot break its row.
//
// The store is shared by the point-store module's thread (opening and closing files), the UI
// thread (recording, name checks, recent lists) and the plan view's thread (drawing): every
// operation takes the store's lock, and GetPointStore hands out shared ownership, so no thread
// sees a store deleted under it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CMachinePosition;

namespace reporting {

struct CStoredPoint {
  std::string m_strName;
  std::string m_strCode;
  double m_dEasting = kNoValue;
  double m_dNorthing = kNoValue;
  double m_dElevation = kNoValue;

  bool HasCoordinates() const { return m_dEasting != kNoValue && m_dNorthing != kNoValue && m_dElevation != kNoValue; }
};

// A point name as text prefix, number and digit count: PT12 is PT, 12, 2; A is A, 1, 0; the empty
// name is "", 1, 1.
class CPointNamePattern {
 public:
  static constexpr size_t kMaxNameLength = 20;

  static CPointNamePattern Parse(const std::string& name);
  // The prefix alone for width 0, else the prefix and the number zero-padded to the width.
  std::string Format() const;
  // The next number (after 999999999 comes 0), the width growing with the digits. A pattern
  // whose prefix and digits fill 20 characters stays as it is: the result is then false.
  bool Increment();
  bool SamePrefix(const CPointNamePattern& other) const { return m_strPrefix == other.m_strPrefix; }

  std::string m_strPrefix;
  unsigned m_nNumber = 1;
  int m_nWidth = 0;
};

// One line of a point file split into fields at ","; a field that starts with a quote runs to
// its closing quote, with "" standing for one quote (RFC 4180). `open` (when given) is set when a
// quoted field is still open at the end of the line, so that the caller joins the next line.
std::vector<std::string> SplitPointFileLine(const std::string& line, bool* open = nullptr);
// The field as written into a point file: quoted when it holds a comma, a quote or a line end,
// otherwise unchanged.
std::string QuotePointFileField(const std::string& field);

// The machine part of a point file name: no path separators, "..", wildcards or control
// characters ("_" in their place), at most 64 characters.
std::string SafePointFileNamePart(const std::string& text);

// The unit of one numeric column: factor from metres and label.
struct SPointColumnUnit {
  double m_dFactor = 1;
  std::string m_strLabel = "m";
};
// The unit of a distance unit code (0 US survey feet "FT", 1 metres "m", 2 international feet
// "ft"; any other code metres).
SPointColumnUnit MakePointColumnUnit(int distanceUnits);
// The unit named in parentheses in a header text, tried "(m)", "(ft)", "(FT)"; false when none.
bool FindPointColumnUnit(const std::string& header, SPointColumnUnit* unit);

// One point file. Every operation opens and closes the file, so no handle outlives a call.
class CPointStoreFile {
 public:
  enum class EMode { eNew, eExisting };
  enum class ELoad {
    eLoaded,       // an existing file was read
    eCreated,      // a new file with its header was written
    eFailed,       // it could not be created: the store stays empty
    eUnreadable,   // an existing file could not be opened for reading; it is left as it is
    eNoHeaderUnit  // the header names no unit: loading stopped with no points
  };
  static constexpr UINT kBufferSize = 4096;
  // Files and lines beyond these are not read further.
  static constexpr size_t kMaxLineLength = 4096;
  static constexpr size_t kMaxPoints = 1000000;

  CPointStoreFile(std::string path, EMode mode, int distanceUnits);

  // Reads the file (existing-file mode) or writes a fresh one with its header into `points`.
  ELoad LoadOrCreate(std::vector<CStoredPoint>* points);
  // Appends one point line; false when the file cannot be opened or written.
  bool AppendPoint(const CStoredPoint& point);
  // The header line of the file's units.
  std::string MakeHeaderLine() const;
  // The text line of a point in the file's units.
  std::string MakePointLine(const CStoredPoint& point) const;
  // Reads the points of a file's text (lines without their line ends) as LoadOrCreate does.
  ELoad ReadLines(const std::function<bool(std::string&)>& nextLine, std::vector<CStoredPoint>* points);

  const std::string& GetPath() const { return m_strPath; }
  EMode GetMode() const { return m_mode; }
  const SPointColumnUnit& GetUnit(int column) const { return m_units[column]; }
  // False once the file was found unreadable: nothing is appended to it.
  bool IsWritable() const { return m_bWritable; }

 private:
  bool ParsePoint(const std::vector<std::string>& fields, CStoredPoint* point) const;

  std::string m_strPath;
  EMode m_mode;
  SPointColumnUnit m_units[3];  // northing, easting, elevation
  bool m_bWritable = true;
};

// Where the store reads the machine and publishes; the defaults are the program's.
struct SPointStoreServices {
  // The newest machine position, whatever its age.
  std::function<std::shared_ptr<const CMachinePosition>()> m_latestPosition;
  // The machine name, or the control box serial text when it has none.
  std::function<std::string()> m_machinePart;
  std::function<void(int event)> m_publishUIEvent;
};
SPointStoreServices MakeDefaultPointStoreServices();

class CPointStore {
 public:
  enum EReason { eNoReason = 0, eInsufficientAccuracy = 1, eFileError = 2 };
  static constexpr size_t kRecentLimit = 20;

  explicit CPointStore(SPointStoreServices services = MakeDefaultPointStoreServices());

  // Chooses the machine's file beside the loaded design (the newest one, or the next number for
  // a new file) and loads or creates it; false when no design is loaded.
  bool OpenPointFile(bool newFile);
  // Drops the current file (the points stay until the next load) and publishes UI event 80.
  void ClosePointFile();
  void StartNewPointFile();
  // Clears the recorded points (the map reset of recorded points). With a design loaded the next
  // numbered file of the series is started, holding only its header, so that the points stay
  // cleared when the newest file is loaded again; the earlier files are kept as they are. Without
  // a design only the points in memory go. Publishes UI event 85 so that the plan view draws them
  // no more. False, with the points and the current file kept, when the new file cannot be made.
  bool ClearPoints();

  // Whether the newest position is high accuracy and no file is loading; with `capture`, keeps
  // its focus point for the next RecordPoint.
  bool CapturePosition(bool capture);
  // Records one point with the proposed name and code; false with reason 1 (insufficient
  // accuracy) or 2 (file error, also when no free name can be found for the next point).
  bool RecordPoint(int* reason);
  // The next free name of the point's pattern; false (the name unchanged) when there is none.
  bool MakeUniqueName(CStoredPoint* point) const;
  void GetRecentNames(std::vector<std::string>* names, size_t limit = kRecentLimit) const;
  void GetRecentCodes(std::vector<std::string>* codes, size_t limit = kRecentLimit) const;

  bool IsNameUsed(const std::string& name) const;
  // A copy of the points in file order.
  std::vector<CStoredPoint> GetPoints() const;
  size_t GetPointCount() const;
  bool IsLoading() const { return m_bLoading.load(); }
  void SetPromptPending(bool pending) { m_bPromptPending.store(pending); }
  bool IsPromptPending() const { return m_bPromptPending.load(); }
  // The path of the current file, empty without one.
  std::string GetFilePath() const;

 private:
  // The path of the machine's newest point file beside the loaded design (or, with `newFile`, of
  // the next number of its series); empty when no design is loaded.
  std::string ChoosePointFile(bool newFile) const;
  bool MakeUniqueNameLocked(CStoredPoint* point) const;
  void UpdateNextNameLocked();
  void AddPointLocked(const CStoredPoint& point);

  const SPointStoreServices m_services;
  // The file lock serialises file work (loading, appending) and is taken before the data lock.
  mutable std::mutex m_fileLock;
  mutable std::mutex m_lock;
  C3DCoord m_captured{kNoValue, kNoValue, kNoValue};
  bool m_bCaptured = false;
  std::vector<CStoredPoint> m_points;
  std::set<std::string> m_names;
  std::unique_ptr<CPointStoreFile> m_pFile;
  std::atomic<bool> m_bLoading{false};
  std::atomic<bool> m_bPromptPending{false};
};

// The program's one store, shared by the module that owns it, the dialogs and the plan view.
std::shared_ptr<CPointStore> GetPointStore();
void SetPointStore(std::shared_ptr<CPointStore> store);
// Clears the store only when it is still `store`.
void ClearPointStore(const CPointStore* store);

}  // namespace reporting
