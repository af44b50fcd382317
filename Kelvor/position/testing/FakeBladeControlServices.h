/*
 * Stands in for the services blade control calls, so a test can steer its inputs and check its
 * effects without the real program. Queries answer from public fields the test may change between
 * calls, while commands append their argument to a list or raise a counter. The valve module
 * serials do both: what is written is what the next read returns.
 */
#pragma once
// Blade control's services as a test sets them, recording what blade control tells them.

#include <functional>
#include <map>
#include <vector>

#include "Kelvor/position/BladeControl.h"

class CFakeBladeControlServices : public CBladeControlServices {
 public:
  // A category the test has not set reads as 0.
  unsigned GetAutoControlsState(int category) override {
    auto it = m_states.find(category);
    return it == m_states.end() ? 0 : it->second;
  }
  int GetControlsManagerMode() override { return m_nManagerMode; }
  int GetDesignState() override { return m_nDesignState; }
  void SetControlsAvailability(int code) override { m_vecAvailability.push_back(code); }
  void SetOffGrade(bool offGrade) override { m_vecOffGrade.push_back(offGrade); }
  bool AllowsPopupMessages() override { return m_bPopups; }
  void ShowNewValveModuleMessage() override { ++m_nNewModuleMessages; }
  // The question stays open: the callback is only kept, and the test calls m_answer with true or
  // false when it wants the reply to arrive. A second question replaces the first callback, though
  // both masks stay listed. Before any question m_answer is empty and must not be called.
  void AskToAddControlledValve(unsigned mask, std::function<void(bool)> answer) override {
    m_vecAskedMasks.push_back(mask);
    m_answer = std::move(answer);
  }
  void WriteControlledValves(unsigned mask) override { m_vecControlledValves.push_back(mask); }
  void WriteAuxValveModule(int module) override { m_vecAuxModules.push_back(module); }
  void PublishConfigurationChange(int change) override { m_vecChanges.push_back(change); }
  bool UsingFixedValveCalibration() override { return m_bFixedCalibration; }
  std::vector<BYTE> ReadValveModuleSerial(bool aux) override { return aux ? m_auxSerial : m_serial; }
  // Replaces the main or the auxiliary serial, while one counter covers the writes of both.
  void WriteValveModuleSerial(bool aux, const std::vector<BYTE>& serial) override {
    (aux ? m_auxSerial : m_serial) = serial;
    ++m_nSerialWrites;
  }
  void SuspendMachinePositions() override { ++m_nSuspends; }
  void ResumeMachinePositions() override { ++m_nResumes; }
  // The flag is filled in even when the software ID is reported as unknown, so the pointer must be
  // valid in both cases.
  bool GetK7W3SoftwareID(bool* gpUI) override {
    *gpUI = m_bGpUI;
    return m_bSoftwareIdKnown;
  }
  int GetGradeControlMethod() override { return m_nGradeControlMethod; }
  void ReportHorizontalGuidanceState(DWORD state) override { m_vecHorizontalStates.push_back(state); }
  std::vector<DWORD> m_vecHorizontalStates;

  std::map<int, unsigned> m_states;
  int m_nManagerMode = 0;
  int m_nDesignState = 2;
  bool m_bPopups = true;
  bool m_bFixedCalibration = false;
  bool m_bSoftwareIdKnown = true;
  bool m_bGpUI = false;
  int m_nGradeControlMethod = 2;
  std::vector<BYTE> m_serial;
  std::vector<BYTE> m_auxSerial;
  std::vector<int> m_vecAvailability;
  std::vector<bool> m_vecOffGrade;
  int m_nNewModuleMessages = 0;
  std::vector<unsigned> m_vecAskedMasks;
  std::function<void(bool)> m_answer;
  std::vector<unsigned> m_vecControlledValves;
  std::vector<int> m_vecAuxModules;
  std::vector<int> m_vecChanges;
  int m_nSerialWrites = 0;
  int m_nSuspends = 0;
  int m_nResumes = 0;
};
