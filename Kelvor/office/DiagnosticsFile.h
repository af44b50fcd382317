#pragma once
// The diagnostics file: a plain-text snapshot of the machine's configuration and state for
// support staff. The office asks for it (usage 3), the system monitor puts it in its bundle and
// the web interface shows it as HTML lines.
//
// The writer formats the facts of one moment; the program registers the source that gathers them
// from the subsystems that own them (with none registered the file holds the time and fallbacks).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDiagnosticsTime {
  unsigned m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
};

struct SDiagnosticsDevice {
  std::string m_name;
  bool m_bOptional = false;
  std::string m_status, m_application, m_loader;
};

struct SDiagnosticsMastSide {
  std::string m_side;  // "Left", "Right", "Centre" or "Cab"
  double m_leanIn = 0, m_leanBack = 0, m_back = 0, m_above = 0, m_in = 0;
};

struct SDiagnosticsBoltHole {
  int m_position = 0;
  int m_heightReference = 0;
  std::optional<double> m_linkedOffset;  // absent: not calibrated
  std::vector<SDiagnosticsMastSide> m_sides;
};

struct SDiagnosticsValveTable {
  std::string m_name;
  SDiagnosticsTime m_stamp;  // local time
  struct SEntry {
    int m_raiseVelocity, m_raiseCommand, m_lowerVelocity, m_lowerCommand;
  };
  std::vector<SEntry> m_entries;
};

struct SDiagnosticsBucket {
  std::string m_name;
  bool m_bCurrent = false;
  double m_lengthB = 0, m_lengthC = 0, m_lengthA = 0, m_width = 0;
  std::optional<double> m_jk, m_gi, m_gj;
  int m_tiltStyle = 0;  // 0 no tilt, 1 on bucket, 2 on quick hitch
  double m_tiltAxisAdjustment = 0, m_tiltCalibration = 0;
  bool m_bNegateRoll = false, m_bOffsetRoll = false;
};

struct SDiagnosticsProfile {
  std::string m_name;
  std::vector<std::pair<double, double>> m_steps;  // stored steps; the points are their running sums
};

struct SDiagnosticsPoint {
  double m_x = 1e308, m_y = 1e308, m_z = 1e308;
};

// Everything the file says, gathered at one moment. Absent values are written as fallbacks.
struct SDiagnosticsFacts {
  SDiagnosticsTime m_utc;
  // System
  std::vector<std::string> m_productLines, m_versionLines;
  std::string m_managerModeLine;
  int m_operationMode = 0;  // 0 normal, 1 demonstration
  std::optional<uint64_t> m_externalFree, m_internalFree;
  uint64_t m_availableRam = 0;
  // Machine
  int m_machineType = 0;
  std::string m_subClassName, m_machineName;
  int m_antennaSetting = 0;
  int m_mastMounting = 0;
  std::string m_leftMastType, m_rightMastType;
  bool m_bPitchFixed = false;
  bool m_bHasDataRadio = false;
  int m_radioType = 0;
  bool m_bBladeAngled = false;
  unsigned m_configuredControls = 0;  // controls state, selector 0
  int m_valveType = 0, m_sideshiftValveType = 0;
  std::string m_valveName, m_sideshiftValveName;  // the valve type or interface name
  bool m_bLightbars = false;
  std::vector<SDiagnosticsDevice> m_devices;
  // Status
  std::vector<std::string> m_positionStatusLines, m_guidanceLines;
  std::optional<std::string> m_horizontalOffset;
  bool m_bUsesDesigns = true;
  std::string m_design;  // empty: none
  unsigned m_autoControls = 0, m_inactiveAutoControls = 0, m_manualControls = 0;
  bool m_bLiftAndTilt = false, m_bTwoLiftSides = false;
  int m_boltHole = 0;
  int m_accuracyMode = -1;
  bool m_bProductionReporting = false;
  bool m_b3DGuidance = false;
  double m_valveSpeeds3D[3] = {0, 0, 0};  // stored speed factors
  double m_valveSpeeds2D[2] = {0, 0};
  // Grader masts (bolt holes) and the dozer's mast measure-up
  std::vector<SDiagnosticsBoltHole> m_boltHoles;
  int m_mastHeightReference = 0;
  std::string m_mastMountingName;
  double m_leftLeanIn = 0, m_leftLeanBack = 0, m_rightLeanIn = 0, m_rightLeanBack = 0;
  bool m_bVariableBladeAngle = false;
  std::optional<double> m_leftMast[3], m_rightMast[3], m_centreAntenna[3];  // back, above, in
  // Operating hours and devices
  int m_minutes[5] = {0, 0, 0, 0, 0};  // auto, inactive auto, manual, indicate, total
  std::string m_softwareGroup;
  // Blade and machine measure-up, valve calibration
  double m_bladeHeight = 0, m_bladeWidth = 0, m_valvePivot = 0, m_edgeDepth = 0, m_edgeAngle = 0;
  int m_referenceBoltHole = 0;
  double m_minBladeToPitch = 0, m_bladeWidthTolerance = 0;
  double m_ripperBack = 0, m_ripperWidth = 0, m_ripperOffset = 0, m_frontForward = 0, m_bodyBack = 0;
  bool m_bTindrell = false;
  double m_aFrameLength = 0;
  std::vector<SDiagnosticsValveTable> m_valveTables;
  // Excavator
  bool m_boomRight = false, m_vaBoomRight = false, m_stickRight = false;
  bool m_bLaserCatcher = false, m_bCatcherUp = false, m_bVABoom = false;
  std::vector<double> m_excavatorLengths;  // in the order of the file's lines
  SDiagnosticsPoint m_points[10];
  std::vector<std::string> m_sensorCalibrationLines;  // written by the excavator calculators
  std::vector<SDiagnosticsBucket> m_buckets;
  std::vector<SDiagnosticsProfile> m_profiles;
  // Position and radios: the blade focus point as the machine position holds it (x easting,
  // y northing, z height).
  std::optional<SDiagnosticsPoint> m_focus;
  int m_channel450 = 0;
  std::optional<int> m_network900, m_gps2400, m_zwj2400;
  bool m_bWirelessComms = false;
  std::string m_gncText;
};

const char* GetMonthAbbreviation(unsigned month);
// "%.3f%s" for a value in [-100, 100), the text otherwise.
std::string FormatValueOrText(double value, const char* text, const char* unit);
std::string FormatCoordinateOrNull(double value);
std::string Format3DPoint(const SDiagnosticsPoint& point);
// "Diag16Dec2026_220530.dia".
std::string DiagnosticsFileName(const SDiagnosticsTime& utc);

class CDiagnosticsFileWriter {
 public:
  // Writes into an open file (not owned); html ends every line with "<br>\r\n".
  CDiagnosticsFileWriter(std::FILE* file, bool html) : m_pFile(file), m_bHtml(html) {}

  void WriteAll();
  void WriteAll(const SDiagnosticsFacts& facts);
  void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // False once any line failed to go out whole (a full card).
  bool IsGood() const { return m_bGood; }

 private:
  void Section(const char* title);
  void WriteSystem(const SDiagnosticsFacts& f);
  void WriteMachine(const SDiagnosticsFacts& f);
  void WriteStatus(const SDiagnosticsFacts& f);
  void WriteControlLine(const SDiagnosticsFacts& f, const char* name, unsigned bit);
  void WriteBoltHoles(const SDiagnosticsFacts& f);
  void WriteDevices(const SDiagnosticsFacts& f);
  void WriteMastMeasureup(const SDiagnosticsFacts& f);
  void WriteBladeDimensions(const SDiagnosticsFacts& f);
  void WriteMachineMeasureup(const SDiagnosticsFacts& f);
  void WriteValveCalibrationTables(const SDiagnosticsFacts& f);
  void WriteExcavator(const SDiagnosticsFacts& f);
  void WriteRadio(const SDiagnosticsFacts& f);

  std::FILE* m_pFile;
  bool m_bHtml;
  bool m_bGood = true;
};

// The whole plain text that WriteAll writes, as the system monitor puts it in its bundle; empty
// when no temporary file could hold it.
std::string WriteDiagnosticsText();

// The program's gatherer of the facts; unset: the time only.
void SetDiagnosticsFactsSource(std::function<SDiagnosticsFacts()> source);
SDiagnosticsFacts GatherDiagnosticsFacts();

struct SDiagnosticsFileQueries {
  std::function<bool(const std::string& path)> m_isInTransfer;
  std::function<bool()> m_cardPresent;    // unset: present
  std::function<uint64_t()> m_freeBytes;  // unset: the root folder's file system
};

// Writes the file into the root folder (host path); out: its name and full host path. 0 written,
// 3 no storage card, 7 that path is in a transfer, 11 the file could not be created or written
// whole (it is then removed), 14 less than 512000 bytes free.
int CreateZOLKDiagFile(const std::string& hostRoot, const SDiagnosticsFileQueries& queries, std::string* name,
                       std::string* path);
