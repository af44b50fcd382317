/*
 * Tests one command's life against a scripted instrument: start delay, sends, answers, resends,
 * completion or failure. Time is just the tick passed to Step, so nothing really waits. StepAt
 * carries a waiting answer from the instrument into the command, and RunFor repeats that in 100 ms
 * steps for the tests that need time to pass.
 */
#include "devices/handlers/QYJCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/ScriptedQYJInstrument.h"

namespace {

constexpr DWORD kStart = 1000000;

// Steps the command once at the tick, with the instrument's next answer when one is waiting.
int StepAt(CQYJCommand& command, CScriptedQYJInstrument& instrument, DWORD now) {
  // The local string keeps the bytes alive during Step, which gets only a pointer. With no answer
  // waiting it is empty and Step sees length 0.
  const std::string answer = instrument.TakeAnswer();
  return command.Step(now, reinterpret_cast<const BYTE*>(answer.data()), static_cast<int>(answer.size()), instrument);
}

// Steps until the command completes or fails, every 100 ms, for at most the time given.
int RunFor(CQYJCommand& command, CScriptedQYJInstrument& instrument, DWORD milliseconds, DWORD* at = nullptr) {
  int state = eQYJCommandWaitingToStart;
  // Both ends are included, so 10000 ms allows 101 steps. The offset of the last step made is
  // stored in at, also when the time runs out first.
  for (DWORD t = 0; t <= milliseconds; t += 100) {
    state = StepAt(command, instrument, kStart + t);
    if (at) *at = t;
    if (state == eQYJCommandCompleted || state == eQYJCommandFailed) break;
  }
  return state;
}

// Each case takes one step to send and then one step per answer, and the state after the last of
// these is compared. The waiting states show which answer was not accepted: a first answer that
// does not match leaves the command in eQYJCommandWaitingFirst.
TEST(QYJCommand, CompletionsOfTheInstrumentsAnswers) {
  struct Case {
    const char* name;
    CQYJCommand command;
    std::vector<std::string> answers;  // as the instrument sends them, before its end byte
    int state;
  };
  const Case cases[] = {
      {"plain done", CQYJCommand::Stop(), {"240\r\n"}, eQYJCommandCompleted},
      {"plain needs the answer at the start", CQYJCommand::Stop(), {"1\r\n240\r\n"}, eQYJCommandWaitingFirst},
      {"logon prompt before done", CQYJCommand::StartStep1(false), {"abc>240\r\n"}, eQYJCommandCompleted},
      {"compensator status before done", CQYJCommand::StartStep4(), {"1\r\n240\r\n"}, eQYJCommandCompleted},
      {"compensator done alone", CQYJCommand::StartStep4(), {"\r\n240\r\n"}, eQYJCommandCompleted},
      {"two answers", CQYJCommand::StationRecord(), {"0\r\n", "240\r\n"}, eQYJCommandCompleted},
      {"two answers, first only", CQYJCommand::StationRecord(), {"0\r\n"}, eQYJCommandWaitingSecond},
      {"search result before done", CQYJCommand::Search(20000), {"0\r\n", "159\r\n240\r\n"}, eQYJCommandCompleted},
      {"aim needs done at the start",
       CQYJCommand::AimAt(1, 2, 20000),
       {"0\r\n", "159\r\n240\r\n"},
       eQYJCommandWaitingSecond},
      {"word read", CQYJCommand::ReadWord(13, 0), {"13=7\r\n"}, eQYJCommandCompleted},
      {"other word", CQYJCommand::ReadWord(13, 0), {"14=7\r\n"}, eQYJCommandWaitingFirst},
  };
  for (const Case& c : cases) {
    CScriptedQYJInstrument instrument;
    // A copy, because the table is const and Step changes the command.
    CQYJCommand command = c.command;
    instrument.Script(command.GetText(), c.answers);
    int state = StepAt(command, instrument, kStart);  // sends
    ASSERT_EQ(state, eQYJCommandWaitingFirst) << c.name;
    // The answers follow 10 ms after the send and 1 ms apart, too soon for a resend, so the
    // instrument must have received the text exactly once.
    for (size_t i = 0; i < c.answers.size(); ++i) state = StepAt(command, instrument, kStart + 10 + i);
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(instrument.Received(), std::vector<std::string>{command.GetText()}) << c.name;
  }
}

// Angles are written with two decimals, rounded: 123.456 becomes 123.46 and 99.994 becomes 99.99.
// Time-outs and start delays are not part of the text, as Sync(10000) and ReadWord(201, 500) show.
TEST(QYJCommand, TextsOfTheFormattedCommands) {
  EXPECT_EQ(CQYJCommand::Sync(10000).GetText(), "PV,30=6#CD");
  EXPECT_EQ(CQYJCommand::AimAt(123.456, 99.994, 1).GetText(), "PV,7=123.46#99.99");
  EXPECT_EQ(CQYJCommand::SetWindow(390.0, 10.25, 80.5, 120).GetText(), "PV,15=L390.00R10.25T80.50B120.00");
  EXPECT_EQ(CQYJCommand::ReadWord(201, 500).GetText(), "RG,201");
}

TEST(QYJCommand, AnUnansweredCommandIsSentAgainUpToItsRetriesAndThenFails) {
  CScriptedQYJInstrument instrument;
  CTraceCapture trace;
  // The time-out must be exceeded, not just reached. Sent at 0, the command still waits at 2000
  // and is resent at 2100; at 4100 exactly 2000 ms have passed again, so it fails at 4200.
  CQYJCommand command = CQYJCommand::Sync(2000);  // 2 sends, 2000 ms each
  DWORD failedAt = 0;
  EXPECT_EQ(RunFor(command, instrument, 10000, &failedAt), eQYJCommandFailed);
  EXPECT_EQ(instrument.Received(), (std::vector<std::string>{"PV,30=6#CD", "PV,30=6#CD"}));
  EXPECT_EQ(failedAt, 4200u);  // resent at 2100, failed on the first step past 4100
  EXPECT_EQ(trace.Count("QYJC sent: PV,30=6#CD"), 2u);
}

TEST(QYJCommand, TheStartDelayHoldsTheFirstSend) {
  CScriptedQYJInstrument instrument;
  instrument.Script("PV,17=4", {"240\r\n"});
  CQYJCommand command = CQYJCommand::StartStep1(true);  // 900 MHz: 5000 ms
  EXPECT_EQ(StepAt(command, instrument, kStart), eQYJCommandWaitingToStart);
  // The delay counts from the first step, not from the command's creation: 4999 ms later it still
  // holds, and at 5000 the send goes out in that same step.
  EXPECT_EQ(StepAt(command, instrument, kStart + 4999), eQYJCommandWaitingToStart);
  EXPECT_TRUE(instrument.Received().empty());
  EXPECT_EQ(StepAt(command, instrument, kStart + 5000), eQYJCommandWaitingFirst);
  EXPECT_EQ(StepAt(command, instrument, kStart + 5010), eQYJCommandCompleted);
}

TEST(QYJCommand, ARefusedSendCountsAndIsTriedAgain) {
  CScriptedQYJInstrument instrument;
  instrument.SetRefusing(true);
  CQYJCommand command = CQYJCommand::Stop();
  EXPECT_EQ(StepAt(command, instrument, kStart), eQYJCommandToSend);
  EXPECT_EQ(StepAt(command, instrument, kStart + 100), eQYJCommandToSend);
  // Both refused sends are counted although the instrument took neither. The accepted one makes
  // three, so refusals use up the same allowance as unanswered sends.
  EXPECT_EQ(command.GetSendCount(), 2);
  instrument.SetRefusing(false);
  instrument.Script("PV,0", {"240\r\n"});
  EXPECT_EQ(StepAt(command, instrument, kStart + 200), eQYJCommandWaitingFirst);
  EXPECT_EQ(StepAt(command, instrument, kStart + 300), eQYJCommandCompleted);
  EXPECT_EQ(command.GetSendCount(), 3);
}

// The per-send time is multiplied by the number of sends and the start delay is added once.
// Search(20000) gives 5323 + 23233 * 3 = 75022 ms, and StartStep1(true) gives 5323 + 30000 + 5000
// = 40323 ms. With zeros for both numbers only the fixed 5323 remains.
TEST(QYJCommand, TotalTimeoutCoversEverySendAndTheDelay) {
  EXPECT_EQ(CQYJCommand::Stop().GetTotalTimeout(), 5323 + 3233 * 4);
  EXPECT_EQ(CQYJCommand::Search(20000).GetTotalTimeout(), 5323 + (3233 + 20000) * 3);
  EXPECT_EQ(CQYJCommand::StartStep1(true).GetTotalTimeout(), 5323 + 5000 * 6 + 5000);
  EXPECT_EQ(CQYJCommand("x", 0, 0, "").GetTotalTimeout(), 5323);
}

}  // namespace
