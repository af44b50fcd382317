#pragma once
// One text command to the tracking total station, with up to two answers it waits for, its
// time-outs and its number of sends, worked one at a time from the front of the handler's queue.
// Copied by value. Texts and answers end with the byte 0x04; on the bus a command travels in a
// message of PGN 0xFFD2: 0xD5, 0x28, the text length (big-endian), the text.
//
// Step states: 0 waiting for the start delay, 1 to be sent, 2 waiting for the first answer,
// 3 waiting for the second, 4 completed, 5 failed. A fresh record is completed (4).

#include <string>

#include "host/win/WinTypes.h"

class CJ1939_Stack;

enum EQYJCommandStep : int {
  eQYJCommandWaitingToStart = 0,
  eQYJCommandToSend = 1,
  eQYJCommandWaitingFirst = 2,
  eQYJCommandWaitingSecond = 3,
  eQYJCommandCompleted = 4,
  eQYJCommandFailed = 5,
};

// What the handler does when the command completes; at most one.
enum class EQYJCommandFlag { eNone, eStop, eSync, eFullWindow, eSetWindow, eStation, eSearch };

class CQYJCommand {
 public:
  static constexpr DWORD kPGN = 0xFFD2;
  static constexpr size_t kMaxText = 66;    // with the end byte
  static constexpr size_t kMaxAnswer = 63;  // with the end byte

  CQYJCommand() = default;
  // text and answers without their end byte; an empty second answer expects none.
  CQYJCommand(const std::string& text, int retries, int timeoutMs, const std::string& firstAnswer,
              const std::string& secondAnswer = "", int secondTimeoutMs = 0, int startDelayMs = 0,
              EQYJCommandFlag flag = EQYJCommandFlag::eNone);

  // The commands the handler uses.
  static CQYJCommand Stop();
  static CQYJCommand StopTracking();
  static CQYJCommand Sync(int targetFoundTimeoutMs);
  static CQYJCommand Search(int autoFindTimeoutMs);
  static CQYJCommand AimAt(double horizontalGon, double zenithGon, int targetFoundTimeoutMs);
  static CQYJCommand FullWindow();
  static CQYJCommand SetWindow(double leftGon, double rightGon, double topGon, double bottomGon);
  static CQYJCommand StationRecord();
  static CQYJCommand ReadWord(int word, int startDelayMs);
  static CQYJCommand StartStep1(bool radio900MHz);  // "PV,17=4"
  static CQYJCommand StartStep3();                  // "PV,20=0"
  static CQYJCommand StartStep4();                  // "PV,20=4"
  static CQYJCommand StartStep5();                  // "PV,8=2"

  // Advances the record with the answer (null or empty when none came) and returns its state.
  int Step(DWORD now, const BYTE* answer, int length, CJ1939_Stack& stack);
  // Sends the text (logged "QYJC sent: %s"); false when the stack refuses it.
  bool Send(CJ1939_Stack& stack);

  // The longest the whole command may take, the pump's no-data time-out: never below 5323 ms.
  int GetTotalTimeout() const;

  // The text without its end byte.
  std::string GetText() const { return m_strText.substr(0, m_strText.size() - 1); }
  bool HasStarted() const { return m_dwStartTick != 0; }
  int GetState() const { return m_nState; }
  int GetSendCount() const { return m_bSendCount; }
  EQYJCommandFlag GetFlag() const { return m_eFlag; }

 private:
  bool IsText(const char* text) const { return GetText() == text; }
  bool TakeFirstAnswer(DWORD now, const std::string& answer);
  bool TakeSecondAnswer(const std::string& answer) const;

  int m_nTimeout = 0;  // ms
  std::string m_strText;
  int m_nRetries = 0;
  int m_nSecondTimeout = 0;  // ms
  int m_nStartDelay = 0;     // ms
  std::string m_strFirstAnswer;
  std::string m_strSecondAnswer;
  DWORD m_dwDeadline = 0;
  int m_nState = eQYJCommandCompleted;
  DWORD m_dwStartTick = 0;
  DWORD m_dwStart = 0;  // the tick of the first send
  BYTE m_bSendCount = 0;
  EQYJCommandFlag m_eFlag = EQYJCommandFlag::eNone;
};
