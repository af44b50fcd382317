// The correction radio worker over pseudo-terminal pairs: the test plays the radio on the master
// side. Reads end by the port's own time-outs (2 ms after the last byte), which the host's serial
// layer keeps on the real clock; nothing here waits on a program timer.

#include "devices/corrections/KQRSerialInputWorker.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/PtyPair.h"
#include "host/testing/Eventually.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using testing_can::CPtyPair;
using Bytes = CSimpleMessage<std::vector<BYTE>, unsigned int>;
using Sentence = CSimpleMessage<CString, unsigned int>;
using Change = CSimpleMessage<EConfigurationChange, unsigned int>;

// Gives each test a fresh registry with the radio on COM5 and a second pseudo-terminal on COM6 to
// switch to. Most tests never start the worker's thread but call its methods directly, which keeps
// the order of reads and sends fixed.
class KQRSerialInputWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_radio.IsOk() && m_otherRadio.IsOk());
    m_registry.BuildSections(24, false);
    m_registry.ValidateEntries(false);
    SetApplicationRegistry(&m_registry);
    // Has to precede the construction of a worker, whose constructor reads the port number and
    // opens the port.
    Radio()->SetByte(regid::Radio::CommPort, 5, eLogNever);
  }
  // The global pointer must go before m_registry is destroyed with the fixture.
  void TearDown() override { SetApplicationRegistry(nullptr); }

  CKelvorRegKey* Radio() { return m_registry.GetRadioRegKey(); }
  DCB PortState(CKQRSerialInputWorker& worker) {
    DCB dcb{};
    EXPECT_TRUE(worker.GetPort()->GetState(&dcb));
    return dcb;
  }
  // Calls the handler directly, past the message bus, so the sentence is pending as soon as this
  // returns.
  static void Queue(CKQRSerialInputWorker& worker, const std::string& text) {
    worker.ProcessMessage(std::make_shared<const Sentence>(Sentence{CString(text), 0}));
  }
  static void Reconfigure(CKQRSerialInputWorker& worker, int kind = 43) {
    worker.ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(kind), 0}));
  }

  CTemporaryHive m_hive;
  CRegistry m_registry;
  CPtyPair m_radio{5};
  CPtyPair m_otherRadio{6};
  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
};

TEST_F(KQRSerialInputWorkerTest, BaudRateTableAndPortSetUp) {
  const std::pair<DWORD, DWORD> table[] = {
      {2400, 2400},   {4800, 4800},    {9600, 9600},  {19200, 19200}, {38400, 38400},
      {57600, 38400}, {115200, 38400}, {1200, 38400}, {0, 38400},
  };
  // Rates outside the table, lower ones such as 1200 and 0 included, all give 38400.
  for (const auto& [setting, baud] : table) EXPECT_EQ(CKQRSerialInputWorker::ChooseBaudRate(setting), baud) << setting;

  Radio()->SetLong(regid::Radio::ControlBoxBaudRate, 57600, eLogNever);
  Radio()->SetBool(regid::Radio::ControlBoxGGAAsQWZN, false, eLogNever);
  // The constructor alone opens and sets up the port, so everything below can be checked without a
  // thread.
  CKQRSerialInputWorker worker(nullptr);
  ASSERT_TRUE(worker.GetPort()->IsOpen());
  EXPECT_EQ(worker.GetPort()->GetName(), "COM5:");
  EXPECT_TRUE(m_trace.Contains("KQRSerialInputWorker Thread created."));
  EXPECT_TRUE(m_trace.Contains("KQR radio port COM5: is open"));
  const DCB dcb = PortState(worker);
  EXPECT_EQ(dcb.BaudRate, 38400u) << "57600 opens the port at 38400";
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(worker.GetPort()->GetTimeouts(&timeouts));
  EXPECT_EQ(timeouts.ReadIntervalTimeout, 2u);
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 250u);
  EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 10u);
  EXPECT_FALSE(worker.IsSendingAsQWZN());
}

TEST_F(KQRSerialInputWorkerTest, BytesReadArePublishedWithinOneReadCycle) {
  CPublishedMessages<Bytes> published;
  CKQRSerialInputWorker worker(nullptr);
  const std::vector<BYTE> corrections = {0xD3, 0x00, 0x13, 0x3E, 0xD0, 0x00, 0x03, 0x8A};
  // Written after the worker exists, because the port set-up purges input that is already waiting.
  ASSERT_TRUE(m_radio.Write(corrections));
  worker.RunCycle();
  ASSERT_EQ(published.Messages().size(), 1u);
  EXPECT_EQ(published.Messages()[0].GetEvent(), corrections);
  EXPECT_EQ(published.Messages()[0].GetParam(), 0u);
  worker.RunCycle();  // nothing there: the read ends by its time-out and nothing is published
  EXPECT_EQ(published.Messages().size(), 1u);

  // On the worker's own thread: subscribed, reading, and sending the sentence it receives.
  Radio()->SetBool(regid::Radio::ControlBoxGGAAsQWZN, false, eLogNever);
  // The changed setting is read only during port set-up, so a reconfiguration is needed. It comes
  // before Start, while no thread is using the port.
  Reconfigure(worker);
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(m_radio.Write({1, 2, 3}));
  // Two in total: one from the direct cycle above and one from the worker's thread.
  EXPECT_TRUE(host::testing::Eventually([&] { return published.Messages().size() == 2; }));
  const std::string gga = "$GPGGA,1,2,3*00";
  // The sentence is published again on each try, because one published before the worker listens
  // would be lost. Several copies may therefore arrive, which is why the text is searched for and
  // not compared.
  EXPECT_TRUE(host::testing::Eventually([&] {
    (new CMessage<Sentence>(std::make_shared<const Sentence>(Sentence{CString(gga), 0})))->Publish();
    const std::vector<BYTE> sent = m_radio.ReadAtLeast(gga.size(), 300);
    return std::string(sent.begin(), sent.end()).find(gga) != std::string::npos;
  }));
  // The thread ends before published and worker leave scope.
  EXPECT_TRUE(worker.Die(2000));
}

TEST_F(KQRSerialInputWorkerTest, GGAGoesOutPlainOrAsQWZN) {
  const std::string sentence = "$GPGGA,123519,4807.038,N,01131";  // 30 characters
  ASSERT_EQ(sentence.size(), 30u);
  CKQRSerialInputWorker worker(nullptr);
  ASSERT_TRUE(worker.IsSendingAsQWZN()) << "the default";
  Queue(worker, sentence);
  EXPECT_TRUE(worker.IsSentencePending());
  worker.SendPendingSentence();
  EXPECT_FALSE(worker.IsSentencePending());
  // 30 characters plus 8: the two data bytes before the text and six bytes of framing.
  const std::vector<BYTE> packet = m_radio.ReadAtLeast(38);
  ASSERT_EQ(packet.size(), 38u);
  const std::vector<BYTE> head(packet.begin(), packet.begin() + 6);
  // 0x20 is 32, the data length, which is the text plus two bytes; 0x1E is 30, the text alone.
  EXPECT_EQ(head, (std::vector<BYTE>{0x02, 0x00, 0xAB, 0x20, 0x82, 0x1E}));
  EXPECT_EQ(std::string(packet.begin() + 6, packet.begin() + 36), sentence);
  unsigned sum = 0;
  // Starts at 1 because the leading 0x02 is not part of the checksum, and stops before index 36,
  // the checksum itself.
  for (size_t i = 1; i < 36; ++i) sum += packet[i];
  EXPECT_EQ(packet[36], sum & 0xFF) << "checksum of bytes 1 to 5+n";
  EXPECT_EQ(packet[37], 0x03);
  EXPECT_TRUE(m_trace.Contains("Sent $GPGGA over serial as QWZN"));

  Radio()->SetBool(regid::Radio::ControlBoxGGAAsQWZN, false, eLogNever);
  Reconfigure(worker);
  Queue(worker, "$GPGGA,old");
  Queue(worker, sentence);  // replaces the pending one
  worker.SendPendingSentence();
  // Exactly the 30 characters of the second sentence: the first was overwritten before any send,
  // and plain text has no framing.
  const std::vector<BYTE> plain = m_radio.ReadAtLeast(30);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), sentence);
  EXPECT_TRUE(m_trace.Contains("Sent $GPGGA over serial"));
}

TEST_F(KQRSerialInputWorkerTest, LongSentencesAreRefusedInsteadOfOverflowingThePacket) {
  CKQRSerialInputWorker worker(nullptr);
  ASSERT_TRUE(worker.IsSendingAsQWZN());
  // 253 characters is the longest a QWZN length byte (n + 2) can carry.
  Queue(worker, std::string(253, 'G'));
  worker.SendPendingSentence();
  // 253 + 8 bytes. The two length bytes checked below are 253 + 2 = 255, the largest a byte holds,
  // and 253.
  const std::vector<BYTE> longest = m_radio.ReadAtLeast(261);
  ASSERT_EQ(longest.size(), 261u);
  EXPECT_EQ(longest[3], 255);
  EXPECT_EQ(longest[5], 253);

  // These fit the pending buffer but not the packet: cut to a byte, 254 + 2 would become 0 and 400
  // + 2 would become 146.
  for (size_t length : {254u, 400u, 499u}) {
    Queue(worker, std::string(length, 'G'));
    ASSERT_TRUE(worker.IsSentencePending());
    worker.SendPendingSentence();
    EXPECT_FALSE(worker.IsSentencePending());
    EXPECT_TRUE(m_radio.ReadAtLeast(1, 50).empty()) << length << " characters: nothing goes out";
  }
  EXPECT_EQ(m_trace.Count("ERROR - GGA sentence of 254 characters is too long for a QWZN packet: not sent"), 1u);
  EXPECT_EQ(m_trace.Count("ERROR - GGA sentence of 499 characters is too long for a QWZN packet: not sent"), 1u);
  // The text has one character while the length says 254, so this also relies on the length being
  // refused before any byte is copied.
  EXPECT_TRUE(CKQRSerialInputWorker::BuildQWZNPacket("x", 254).empty());
  const std::string tooLong(254, 'G');
  EXPECT_FALSE(CKQRSerialInputWorker::WriteSentence(*worker.GetPort(), tooLong.data(), tooLong.size(), true))
      << "the send step others call refuses it too";
  // The 253-character limit belongs to the packet's length byte, so the same text goes out when
  // sent plain.
  EXPECT_TRUE(CKQRSerialInputWorker::WriteSentence(*worker.GetPort(), tooLong.data(), tooLong.size(), false));
  EXPECT_EQ(m_radio.ReadAtLeast(254).size(), 254u);

  Radio()->SetBool(regid::Radio::ControlBoxGGAAsQWZN, false, eLogNever);
  Reconfigure(worker);
  Queue(worker, std::string(499, 'G'));
  worker.SendPendingSentence();
  EXPECT_EQ(m_radio.ReadAtLeast(499).size(), 499u) << "plain text carries up to 499 characters";
  // The send above cleared the pending flag, so false here shows that this sentence was not
  // stored.
  Queue(worker, std::string(500, 'G'));
  EXPECT_FALSE(worker.IsSentencePending()) << "a 500-character sentence is dropped";
}

TEST_F(KQRSerialInputWorkerTest, ChangeFortyThreeReopensANewPortOrReappliesToTheSame) {
  CKQRSerialInputWorker worker(nullptr);
  // Keeps the first port object alive after the worker has replaced it, so that its closed state
  // can be checked.
  const std::shared_ptr<CCommPort> first = worker.GetPort();
  ASSERT_TRUE(first->IsOpen());

  Radio()->SetLong(regid::Radio::ControlBoxBaudRate, 9600, eLogNever);
  // The registry already says 9600, yet the port stays at its old rate until change 43 arrives.
  Reconfigure(worker, 42);  // other kinds change nothing
  EXPECT_EQ(PortState(worker).BaudRate, 38400u);
  Reconfigure(worker);
  EXPECT_EQ(worker.GetPort(), first) << "the same port number keeps the port";
  EXPECT_TRUE(first->IsOpen());
  EXPECT_EQ(PortState(worker).BaudRate, 9600u);

  Radio()->SetByte(regid::Radio::CommPort, 6, eLogNever);
  // The name built from the registry is now "COM6:", which differs from the open port's, so a new
  // port object is made.
  Reconfigure(worker);
  EXPECT_NE(worker.GetPort(), first);
  EXPECT_FALSE(first->IsOpen()) << "the old port is closed";
  EXPECT_EQ(worker.GetPort()->GetName(), "COM6:");
  ASSERT_TRUE(worker.GetPort()->IsOpen());
  // Sent only after the switch, since setting up the new port discards input that was waiting;
  // reading it proves that the cycle uses the new port.
  ASSERT_TRUE(m_otherRadio.Write({0x42}));
  CPublishedMessages<Bytes> published;
  worker.RunCycle();
  ASSERT_EQ(published.Messages().size(), 1u);
  EXPECT_EQ(published.Messages()[0].GetEvent(), std::vector<BYTE>{0x42});
}

TEST_F(KQRSerialInputWorkerTest, AFailedOpenIsLoggedAndRetriedOnChangeFortyThree) {
  Radio()->SetByte(regid::Radio::CommPort, 4, eLogNever);  // no device behind COM4 here
  // The fixture's terminals are on COM5 and COM6. Pointing COM4 at a path that does not exist
  // makes the open fail whatever hardware the host has.
  host::SetSerialPortDevice(4, "/nonexistent/quenrix-radio");
  CKQRSerialInputWorker worker(nullptr);
  EXPECT_FALSE(worker.GetPort()->IsOpen());
  EXPECT_TRUE(m_trace.Contains("ERROR - Failed to open radio port COM4:"));
  Queue(worker, "$GPGGA,dropped");
  // With a closed port the cycle skips the read and the write but still clears the pending flag.
  worker.RunCycle();
  EXPECT_FALSE(worker.IsSentencePending()) << "a sentence that finds the port closed is dropped";

  // Puts a working terminal behind COM4. The port name is unchanged, so the reconfiguration opens
  // the existing port object again and does not create another.
  CPtyPair radio(4);
  Reconfigure(worker);
  EXPECT_TRUE(worker.GetPort()->IsOpen());
}

TEST_F(KQRSerialInputWorkerTest, TheGNSSSetUpMakesAWorkerOnlyForASerialCorrectionRadio) {
  // For these values the function returns before it constructs a worker, so no port is opened
  // either.
  for (const BYTE radio : {0, 2, 4}) {
    Radio()->SetByte(regid::Radio::Radio, radio, eLogNever);
    EXPECT_EQ(CreateKQRSerialInputWorker(nullptr), nullptr) << static_cast<int>(radio);
  }
  Radio()->SetByte(regid::Radio::Radio, 1, eLogNever);
  std::unique_ptr<CKQRSerialInputWorker> worker = CreateKQRSerialInputWorker(nullptr);
  ASSERT_NE(worker, nullptr);
  // The port is opened by the constructor and says nothing about the thread; the ready event does.
  EXPECT_EQ(WaitForSingleObject(worker->GetReadyEvent(), 10000), WAIT_OBJECT_0);  // its thread runs
  EXPECT_TRUE(worker->GetPort()->IsOpen());
  EXPECT_TRUE(worker->Die(2000));
  EXPECT_FALSE(m_trace.Contains("Unable to start KQRSerialInputWorker thread"));
}

}  // namespace

// Covers the parts of the port set-up that the baud rate test leaves out. The fixture's unnamed
// namespace is closed by now, but its names stay visible in this source file.
TEST_F(KQRSerialInputWorkerTest, PortSetUpTakesTheParitySettingAndPlainLineFlags) {
  // Set before construction, because the constructor is what copies the parity into the port
  // state.
  Radio()->SetLong(regid::Radio::ControlBoxParity, EVENPARITY, eLogNever);
  CKQRSerialInputWorker worker(nullptr);
  ASSERT_TRUE(worker.GetPort()->IsOpen());
  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(worker.GetPort()->GetTimeouts(&timeouts));
  EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 0u);
  const DCB dcb = PortState(worker);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_TRUE(dcb.fBinary);
  EXPECT_TRUE(dcb.fParity);
  EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutxDsrFlow || dcb.fDsrSensitivity || dcb.fOutX || dcb.fInX);
  EXPECT_FALSE(dcb.fErrorChar || dcb.fNull || dcb.fAbortOnError);
  EXPECT_TRUE(dcb.fTXContinueOnXoff);
  EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
  EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_ENABLE);
}

// The setting is false from the start, so a true result can only be the member's initial value:
// the failed open returns before the setting is read.
TEST_F(KQRSerialInputWorkerTest, QWZNModeFollowsTheSettingOnlyOnceThePortIsSetUp) {
  Radio()->SetByte(regid::Radio::CommPort, 4, eLogNever);
  host::SetSerialPortDevice(4, "/nonexistent/quenrix-radio");
  Radio()->SetBool(regid::Radio::ControlBoxGGAAsQWZN, false, eLogNever);
  CKQRSerialInputWorker worker(nullptr);
  ASSERT_FALSE(worker.GetPort()->IsOpen());
  EXPECT_TRUE(worker.IsSendingAsQWZN()) << "a port that never opened was never set up";
  Radio()->SetByte(regid::Radio::CommPort, 5, eLogNever);
  // The port number changed from 4 to 5, so this builds a new port, and its successful open
  // finally reads the setting.
  Reconfigure(worker);
  ASSERT_TRUE(worker.GetPort()->IsOpen());
  EXPECT_FALSE(worker.IsSendingAsQWZN());
}
