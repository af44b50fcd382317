/*
 * Keeps a bounded queue of buzzer commands under one mutex: starts and stops are appended in call
 * order, and taking them copies and empties the queue under the same lock.
 */
#include "host/sound/Buzzer.h"

#include <deque>
#include <mutex>

namespace host {

namespace {

std::mutex g_lock;
std::deque<BuzzerCommand> g_record;

void Record(BuzzerCommand command) {
  std::lock_guard<std::mutex> lock(g_lock);
  // Dropping the oldest first holds the queue at 256: command 257 pushes out command 1.
  if (g_record.size() == kBuzzerRecordSize) g_record.pop_front();
  g_record.push_back(std::move(command));
}

}  // namespace

void SoundBuzzer(const BYTE* pattern, size_t count, bool repeat) {
  BuzzerCommand command;
  command.m_bRepeat = repeat;
  // A null pattern is recorded as an empty one.
  if (pattern) command.m_pattern.assign(pattern, pattern + (count < 8 ? count : 8));
  Record(std::move(command));
}

void StopBuzzer() {
  BuzzerCommand command;
  command.m_bStop = true;
  Record(std::move(command));
}

std::vector<BuzzerCommand> TakeBuzzerCommands() {
  std::lock_guard<std::mutex> lock(g_lock);
  std::vector<BuzzerCommand> commands(g_record.begin(), g_record.end());
  g_record.clear();
  return commands;
}

}  // namespace host
