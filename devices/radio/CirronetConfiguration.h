#pragma once
// Configuring the radio module inside the J1939 radio box: control lines, the box's serial rate,
// and the module's text dialogue (command, echo, answer, "\r> " prompt), as states.

#include <string>

#include "devices/statemachine/StateMachine.h"

// "sd" argument for a rate (0xBF for rates the module does not know) and the box's rate code.
int ModuleRateCode(int rate);
int BoxRateCode(int rate);
// 0 waiting for the prompt, -1 malformed, 1 answer found (the text between echo and prompt).
int ParseModuleAnswer(const std::string& buffer, const std::string& command, std::string* answer);

// Box requests common to the states below.
class BB_CirronetBoxState : public ST_State2<ST_TickSub, BB_J1939MessageSub> {
 public:
  BB_CirronetBoxState() { m_timeout.SetDuration(1000000); }
  unsigned HandleTick(int64_t now) override;

 protected:
  virtual void TimedOut() {}
  void SendText(int64_t now, const std::string& text);
  void SendBox(int64_t now, const uint8_t* data, uint32_t length);
  // Appends the text of a module message to the buffer (logged as hex pairs when asked, else as
  // text); false for anything else.
  bool TakeText(const BB_J1939MessageRecord& m, bool logHex = false);
  ST_Timer m_timeout;
  std::string m_buffer;
};

class BB_DirectCirronetSetControlLines : public BB_CirronetBoxState {
 public:
  // Each line: 0 leave, positive drive high, negative drive low.
  BB_DirectCirronetSetControlLines(int configuration, int sleep, int reset)
      : m_iConfiguration(configuration), m_iSleep(sleep), m_iReset(reset) {}
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;

 protected:
  void TimedOut() override;

 private:
  int m_iConfiguration, m_iSleep, m_iReset;
};

class BB_DirectCirronetSetBaudRate : public BB_CirronetBoxState {
 public:
  explicit BB_DirectCirronetSetBaudRate(int rate = 9600) : m_iRate(rate) {}
  void SetRate(int rate) { m_iRate = rate; }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;

 protected:
  void TimedOut() override;

 private:
  int m_iRate;
};

class BB_CirronetSetParameter : public BB_CirronetBoxState {
 public:
  BB_CirronetSetParameter(std::string command, std::string expected, bool wait = true)
      : m_command(std::move(command)), m_expected(std::move(expected)), m_bWait(wait) {}
  void Set(std::string command, std::string expected) { m_command = std::move(command), m_expected = std::move(expected); }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;

 protected:
  void TimedOut() override;

 private:
  std::string m_command, m_expected;
  bool m_bWait;
};

class BB_CirronetGetParameter : public BB_CirronetBoxState {
 public:
  using Judge = ST_Delegate<unsigned(const std::string& answer)>;
  explicit BB_CirronetGetParameter(std::string command, Judge judge = {})
      : m_command(std::move(command)), m_judge(judge) {}
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;
  const std::string& GetAnswer() const { return m_answer; }
  const std::string& GetBuffer() const { return m_buffer; }

 protected:
  void TimedOut() override;

 private:
  std::string m_command;
  Judge m_judge;
  std::string m_answer;
};

class BB_CirronetGetPrompt : public BB_CirronetBoxState {
 public:
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override;

 protected:
  void TimedOut() override;
};

// Wakes the module's configuration prompt.
class BB_CirronetGetIntoConfig : public ST_SequentialStateList {
 public:
  BB_CirronetGetIntoConfig();

 private:
  BB_DirectCirronetSetControlLines m_configLow{-1, 0, 0};
  ST_SleepState m_pause{300000};
  BB_DirectCirronetSetControlLines m_configHigh{1, -1, -1};
  BB_CirronetGetPrompt m_prompt;
  BB_CirronetSetParameter m_wake{"\r", "", false};
};

// Runs an operation up to three times, getting into configuration again between tries.
class BB_CirronetRetry : public ST_State {
 public:
  explicit BB_CirronetRetry(ST_State& operation) : m_operation(operation) {}
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;

 private:
  ST_State& m_operation;
  BB_CirronetGetIntoConfig m_getInto;
  int m_iAttempts = 0;
};

class BB_CirronetSetParameterWithRetries : public BB_CirronetRetry {
 public:
  BB_CirronetSetParameterWithRetries(std::string command, std::string expected)
      : BB_CirronetRetry(m_set), m_set(std::move(command), std::move(expected)) {}
  BB_CirronetSetParameter& Operation() { return m_set; }

 private:
  BB_CirronetSetParameter m_set;
};

class BB_CirronetGetParameterWithRetries : public BB_CirronetRetry {
 public:
  explicit BB_CirronetGetParameterWithRetries(std::string command)
      : BB_CirronetRetry(m_get), m_get(std::move(command)) {}
  BB_CirronetGetParameter& Operation() { return m_get; }

 private:
  BB_CirronetGetParameter m_get;
};

// Polls the channel-control query every 100 ms until ten readings in a row are zero. The
// delegate hears true once polling has gone on for 15 polls, and false at Stop after that.
class BB_WaitForChannelControl : public ST_State {
 public:
  using Long = ST_Delegate<void(bool)>;
  explicit BB_WaitForChannelControl(Long onLong = {}) : m_onLong(onLong) {}
  void SetDelegate(Long onLong) { m_onLong = onLong; }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
  int GetPolls() const { return m_iPolls; }

 private:
  Long m_onLong;
  BB_CirronetGetParameterWithRetries m_query{"wr?\r"};
  ST_SleepState m_sleep{100000};
  int m_iPolls = 0;
  int m_iZeros = 0;
};

// Finds the module's serial rate: the target first, then a fixed chain of rates.
class BB_DirectCirronetFindCirronetBaudRate : public ST_State {
 public:
  explicit BB_DirectCirronetFindCirronetBaudRate(int target = 57600) : m_iTarget(target) {}
  void SetTarget(int target) { m_iTarget = target; }
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override;
  void Stop(int64_t now) override;
  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
  int GetRate() const { return m_iRate; }

 private:
  void TryNext(int64_t now);
  int m_iTarget;
  int m_iRate = 0;  // 0 before the first try
  BB_DirectCirronetSetBaudRate m_setRate;
  BB_CirronetGetIntoConfig m_getInto;
};

// The full configuration at start: wake, reset, find the rate, switch to the target rate and
// write the network settings.
class BB_DirectCirronetConfiguringState : public ST_SequentialStateList {
 public:
  BB_DirectCirronetConfiguringState();
  void SetNetwork(int network, int second);
  void SetRate(int rate);

 private:
  BB_DirectCirronetSetControlLines m_sleepHigh{0, 1, 0};
  ST_SleepState m_pause{300000};
  BB_DirectCirronetSetControlLines m_wake{0, -1, -1};
  BB_DirectCirronetFindCirronetBaudRate m_find;
  BB_CirronetSetParameter m_return{"\r", "", false};
  BB_CirronetSetParameter m_sd{"sd01\r", "01", false};
  BB_DirectCirronetSetBaudRate m_boxRate{57600};
  BB_CirronetGetIntoConfig m_getInto;
  BB_CirronetSetParameterWithRetries m_sp{"sp02\r", "02"};
  BB_CirronetSetParameterWithRetries m_wb{"wb00\r", "00"};
  BB_CirronetSetParameterWithRetries m_wn{"wn1F\r", "1F"};
  BB_CirronetSetParameterWithRetries m_wl{"wl01\r", "01"};
};

// Rewrites the network settings.
class BB_DirectCirronetSetNetworkState : public ST_SequentialStateList {
 public:
  BB_DirectCirronetSetNetworkState();
  void SetNetwork(int network, int second);

 private:
  BB_CirronetGetIntoConfig m_getInto;
  BB_CirronetSetParameterWithRetries m_wb{"wb00\r", "00"};
  BB_CirronetSetParameterWithRetries m_wn{"wn1F\r", "1F"};
  BB_CirronetSetParameterWithRetries m_wl{"wl01\r", "01"};
};

// Before the radio is used: wait for channel control, then leave configuration.
class BB_DirectCirronetWaitForChannelControl : public ST_SequentialStateList {
 public:
  BB_DirectCirronetWaitForChannelControl();
  BB_WaitForChannelControl& Wait() { return m_wait; }

 private:
  BB_WaitForChannelControl m_wait;
  BB_CirronetSetParameterWithRetries m_wb{"wb01\r", "01"};
  BB_DirectCirronetSetControlLines m_configLow{-1, 0, 0};
};
