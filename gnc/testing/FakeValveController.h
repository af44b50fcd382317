/*
 * Plays the valve side in tests, with no hardware behind it. A test presets the public fields that
 * decide the answers, passes the object on as its base class, then reads the counters and vectors,
 * which keep the arguments in call order. The two classes share no state. LoadTable starts at the
 * "table" line, so the caller must already have consumed the header that WriteTable puts before
 * it.
 */
#pragma once
// A valve controller and an automatic valve calibration that do what the test tells them and
// record what they are asked. The controller's calibration is a text table: WriteTable writes
// the section header, one line "table <m_strTable>" and "end"; LoadTable reads them back.

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "gnc/ValvePIDController.h"

class CFakeValveController : public CValvePIDController {
 public:
  struct CRunCall {
    DWORD time;
    float error;
    float speed;
    bool offGrade;
    int sensorFlag;
  };

  explicit CFakeValveController(int mask, EValveControllerKind kind = EValveControllerKind::eLift, int type = 0,
                                double interval = 0, int model = 0)
      : m_nMask(mask), m_kind(kind), m_nType(type), m_dInterval(interval), m_nModel(model) {}

  int GetValveMask() const override { return m_nMask; }
  void LoadSettings(bool initial) override { m_vecLoadSettings.push_back(initial); }
  bool Run(DWORD time, float error, float speed, bool offGrade, int sensorFlag, CValveDriveEntry& entry) override {
    m_vecRuns.push_back({time, error, speed, offGrade, sensorFlag});
    // The call is recorded even when no command is wanted. Only the entry's drive is written, so
    // its other fields keep what the caller put there.
    if (m_bWantsCommand) entry.m_nDrive = m_nDrive;
    return m_bWantsCommand;
  }
  void Reset() override { ++m_nResets; }
  void SetDeadbandMode(bool on) override { m_vecDeadband.push_back(on); }
  bool HasCalibration() const override { return m_bCalibrated; }
  int ReloadCalibration(bool log) override {
    m_vecReloads.push_back(log);
    // Nothing is loaded: the answer follows m_bCalibrated, which a test flips to make a
    // calibration appear or vanish.
    return m_bCalibrated ? kCalibrated : kNotCalibrated;
  }
  std::string GetCalibrationName() const override { return m_strName; }
  void WriteTable(std::string& buffer) const override {
    buffer += "Valve Calibration Table (valve mask: " + std::to_string(m_nMask) + ", version: 2.0)\r\n";
    buffer += "table " + m_strTable + "\r\nend\r\n";
  }
  // Returns 1 when a table was taken, 3 for version 0 or a line not starting with "table ", and 4
  // for the name "foreign"; on 3 and 4 the current table stays. A line "table a" ending in a
  // carriage return loses that character, and substr(6) leaves "a".
  int LoadTable(std::istream& file, int version) override {
    m_vecLoadVersions.push_back(version);
    if (version == 0) return 3;
    std::string line;
    if (!std::getline(file, line) || line.rfind("table ", 0) != 0) return 3;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.substr(6) == "foreign") return 4;
    m_strPendingTable = line.substr(6);
    std::getline(file, line);
    m_strTable = m_strPendingTable;
    return 1;
  }
  void SaveCalibration() override { ++m_nSaves; }

  int m_nMask;
  EValveControllerKind m_kind;
  int m_nType;
  double m_dInterval;
  int m_nModel;
  bool m_bWantsCommand = true;
  int m_nDrive = 0;
  bool m_bCalibrated = true;
  std::string m_strName = "20240307_0905";
  std::string m_strTable = "a";
  std::string m_strPendingTable;
  std::vector<CRunCall> m_vecRuns;
  std::vector<bool> m_vecLoadSettings;
  std::vector<bool> m_vecDeadband;
  std::vector<bool> m_vecReloads;
  std::vector<int> m_vecLoadVersions;
  int m_nResets = 0;
  int m_nSaves = 0;
};

class CFakeAutomaticValveCalibration : public CAutomaticValveCalibration {
 public:
  void Start() override { ++m_nStarts; }
  void Cancel() override {
    ++m_nCancels;
    // Cancelling also finishes the run, so the next Step returns true.
    m_bFinished = true;
  }
  bool Step(DWORD now) override {
    m_vecSteps.push_back(now);
    return m_bFinished;
  }
  void OnBladeAngle(double angle, int, DWORD) override { m_vecAngles.push_back(angle); }

  int m_nStarts = 0;
  int m_nCancels = 0;
  bool m_bFinished = false;
  std::vector<DWORD> m_vecSteps;
  std::vector<double> m_vecAngles;
};
