/*
 * Stands in for the menu's services so that a test can run menu code and then compare the recorded
 * calls, in order, with what it expects. Acting calls go through Note, which stores the line and
 * then runs an optional hook; queries answer from plain fields and leave no line. The hook lets a
 * test change those fields in the middle of a sequence.
 */
#pragma once
// Test support: the set-up menu's services as a recording: each call that acts is noted as a line
// ("RunDialog <name> <argument>", "BeginReconfiguration <text id>" ...), and the answers are
// fields the test sets. Header-only.

#include <functional>
#include <string>
#include <vector>

#include "Kelvor/wizard/ConfigMenuPages.h"
#include "Kelvor/wizard/ConfigMenuServices.h"

namespace wizard::testing {

class CRecordingMenuServices : public CConfigMenuServices {
 public:
  // Without a function set, the facts stay as the caller passed them.
  void FillProgramFacts(SConfigMenuFacts* facts) override {
    if (m_fillFacts) m_fillFacts(facts);
  }
  std::string GetSoftwareVersion() override { return "11.10.0042"; }
  std::string GetOperatingSystemVersion() override { return "Linux 6.1"; }
  std::string GetBuildDate() override { return "Aug 12 2010"; }
  bool IsShutdownInProgress() override { return m_bShutdown; }
  bool IsManagerMode() override { return m_bManagerMode; }
  bool IsDeveloperMenuEnabled() override { return m_bDeveloperMenu; }
  void BeginReconfiguration(UINT textId) override { Note("BeginReconfiguration " + std::to_string(textId)); }
  void ReloadMachineConfiguration() override { Note("ReloadMachineConfiguration"); }
  void RecreateThreadedModules() override { Note("RecreateThreadedModules"); }
  void RestartProgram() override { Note("RestartProgram"); }
  void PutControlsToManual() override { Note("PutControlsToManual"); }
  void ReleaseCANPort() override { Note("ReleaseCANPort"); }
  bool HasDialUpManager() override { return m_bDialUpManager; }
  // The result is read after Note returns, so the hook can choose a different answer for each
  // dialog by its line.
  INT_PTR RunDialog(const std::string& name, int argument) override {
    Note("RunDialog " + name + " " + std::to_string(argument));
    return m_nDialogResult;
  }
  // Just noted: IsManagerMode keeps answering from its field until the test changes it, for
  // example in the hook.
  void EnableManagerMode() override { Note("EnableManagerMode"); }
  // std::to_string turns the bool into a number, so the line ends in 1 or 0.
  void SetSBASTestMode(bool on) override { Note("SetSBASTestMode " + std::to_string(on)); }
  void SetTiltMessages(bool on) override { Note("SetTiltMessages " + std::to_string(on)); }
  void StartShutdown() override { Note("StartShutdown"); }
  void ResetZB655State() override { Note("ResetZB655State"); }
  bool AreMachineMeasurementsMissing() override { return m_bMeasurementsMissing; }
  // With no editor set the answer is false and the flags are untouched; no line is recorded either
  // way.
  bool RunOptionsDialog(std::vector<BYTE>* flags) override { return m_editFlags && m_editFlags(flags); }
  void FitChildControlToClient(bool secondMode) override {
    // Stored before the note, so a hook that asks for the mode sees the new one.
    m_bSecondMode = secondMode;
    Note("FitChildControlToClient " + std::to_string(secondMode));
  }
  bool IsChildControlInSecondMode() override { return m_bSecondMode; }

  void Note(const std::string& call) {
    // Added before the hook runs, so the hook finds its own call last in the list.
    m_calls.push_back(call);
    if (m_onCall) m_onCall(call);
  }

  std::vector<std::string> m_calls;
  std::function<void(const std::string&)> m_onCall;
  std::function<void(SConfigMenuFacts*)> m_fillFacts;
  std::function<bool(std::vector<BYTE>*)> m_editFlags;
  bool m_bShutdown = false, m_bManagerMode = false, m_bDeveloperMenu = false, m_bDialUpManager = false;
  bool m_bMeasurementsMissing = false;
  bool m_bSecondMode = false;
  INT_PTR m_nDialogResult = 0;
};

}  // namespace wizard::testing
