/*
 * Drives request states against a recorded bus: Start leaves its outgoing requests in the source,
 * Message and Frame feed in replies, and dispatching ticks moves time on to a timeout. The outcome
 * reaches the recording parent as an event, after which the getters hold the decoded fields. Two
 * of the version states send nothing themselves but ask for a shared poll, whose sending and
 * reference count have a test of their own. A parent collects events over several runs, so later
 * checks look at the last event or at the count.
 */
#include "devices/requests/Requests.h"

#include <gtest/gtest.h>

#include "devices/testing/RecordingSource.h"

namespace {

// Time stamps count 1000 to the millisecond; the CAN frame tests below pass bare small numbers
// because only their order matters.
constexpr int64_t kMs = 1000;

TEST(Requests, SoftwareVersionWaitsForTheSharedPollAndDecodesTheReply) {
  CRecordingSource source;
  CRecordingParent parent;
  BB_GetSoftwareVersion version;
  version.Start(0, &parent, &source);
  ASSERT_EQ(source.Count(kControlJ1939VersionPoll), 1);
  EXPECT_EQ(source.requests[0].acquire, 1);
  EXPECT_EQ(source.Count(kControlSendJ1939), 0);  // sends nothing of its own

  source.Message(10 * kMs, kPgnSoftwareVersion, {0x22, 0, 0, 0, 0, 0, 0, 0});  // the poll itself: ignored
  EXPECT_TRUE(parent.events.empty());
  source.Message(20 * kMs, kPgnSoftwareVersion,
                 {0x21,         // software-version reply
                  0x07,         // ECU number
                  0x02, 0x05,   // application 2.5
                  0x01, 0x03,   // loader 1.3
                  0xA1, 0x02}); // 3-bit value 5, 13-bit value 0x102
  ASSERT_EQ(parent.events, std::vector<unsigned>{kEventDone});
  EXPECT_EQ(version.GetEcu(), 7);
  EXPECT_EQ(version.GetApplicationVersion(), 0x0205);
  EXPECT_EQ(version.GetLoaderVersion(), 0x0103);
  // The last two bytes are read high byte first as 0xA102: the top three bits, 101, give 5 and the
  // remaining thirteen give 0x102.
  EXPECT_EQ(version.GetValue3(), 5);
  EXPECT_EQ(version.GetValue13(), 0x102);
  EXPECT_EQ(source.requests.back().acquire, 0);  // the parent's Stop released the poll
  // Once done, the state must have left both dispatchers, or later traffic would still reach a
  // finished request.
  EXPECT_TRUE(source.messages.IsEmpty());
  EXPECT_TRUE(source.ticks.IsEmpty());

  // The same object can be started again. The wait counts from Start, so 100 + 3000 ms expires at
  // 3100 and not at 3099.
  version.Start(100 * kMs, &parent, &source);
  source.ticks.Dispatch(3099 * kMs);
  EXPECT_EQ(parent.events.size(), 1u);
  source.ticks.Dispatch(3100 * kMs);
  EXPECT_EQ(parent.events.back(), unsigned{kEventTimedOut});
}

TEST(Requests, SoftwareIdRequestAndText) {
  CRecordingSource source;
  CRecordingParent parent;
  BB_GetSoftwareId id;
  id.Start(0, &parent, &source);
  ASSERT_EQ(source.requests.size(), 1u);
  EXPECT_EQ(source.requests[0].pgn, kPgnRequestPgn);
  EXPECT_EQ(source.requests[0].priority, 6);
  EXPECT_EQ(source.requests[0].destination, -1);
  EXPECT_EQ(source.requests[0].data, (std::vector<uint8_t>{0xDA, 0xFE, 0x00}));  // PGN 0xFEDA, LSB first
  source.Message(5 * kMs, kPgnSoftwareId, {0x01, 'V', '1', '*'});  // field count, then the text
  ASSERT_EQ(parent.events, std::vector<unsigned>{kEventDone});
  // The count byte is dropped, while the closing asterisk stays part of the text.
  EXPECT_EQ(id.GetText(), "V1*");
}

TEST(Requests, PCFriendChecksAddressAndChecksum) {
  CRecordingSource source;
  // The address has to be known before the reply arrives, because the reply's second byte is
  // compared with it.
  source.deviceAddress = 0x23;
  CRecordingParent parent;
  BB_GetPCFriend pf;
  pf.Start(0, &parent, &source);
  EXPECT_EQ(source.requests[0].pgn, kPgnProprietaryA);
  EXPECT_EQ(source.requests[0].data, (std::vector<uint8_t>{0xDF, 0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(source.requests[1].kind, kControlReadAddresses);
  // 0x49 reply, device address, two values, three spare bytes, checksum.
  source.Message(1 * kMs, kPgnSoftwareVersion, {0x49, 0x23, 0x11, 0x22, 0, 0, 0, 0x00});  // wrong checksum
  // 0xA0 is the correct sum of 0x49, 0x24, 0x11 and 0x22, so the address alone must reject this
  // reply.
  source.Message(2 * kMs, kPgnSoftwareVersion, {0x49, 0x24, 0x11, 0x22, 0, 0, 0, 0xA0});  // another device
  EXPECT_TRUE(parent.events.empty());
  // The two rejected replies neither end nor extend the wait, which still expires 500 ms after
  // Start.
  source.ticks.Dispatch(500 * kMs);
  EXPECT_EQ(parent.events, std::vector<unsigned>{kEventTimedOut});

  pf.Start(1000 * kMs, &parent, &source);
  source.Message(1001 * kMs, kPgnSoftwareVersion, {0x49, 0x23, 0x11, 0x22, 0, 0, 0, 0x9F});  // 0x49+0x23+0x11+0x22
  EXPECT_EQ(parent.events.back(), unsigned{kEventDone});
  EXPECT_EQ(pf.GetByte2(), 0x11);
  EXPECT_EQ(pf.GetByte3(), 0x22);
}

// The value's width follows from the reply's length: whatever follows the four header bytes, one
// to four bytes, is the value, lowest byte first. In the second byte the low nibble must be 1 for
// a value reply, and a non-zero high nibble, as in 0x21, turns a matching reply into a failure
// with the value left at -1.
TEST(Requests, ParameterValueWidthsAndErrorNibble) {
  struct Case {
    std::vector<uint8_t> reply;
    unsigned event;
    int64_t value;
  } cases[] = {
      // answer, status|kind nibble, parameter id LSB first, value bytes
      {{0xC3, 0x01, 0x34, 0x12, 0x7F}, kEventDone, 0x7F},
      {{0xC3, 0x01, 0x34, 0x12, 0x01, 0x02}, kEventDone, 0x0201},
      {{0xC3, 0x01, 0x34, 0x12, 0x01, 0x02, 0x03}, kEventDone, 0x030201},
      {{0xC3, 0x01, 0x34, 0x12, 0x01, 0x02, 0x03, 0x04}, kEventDone, 0x04030201},
      {{0xC3, 0x21, 0x34, 0x12, 0x01}, kEventFailed, -1},
  };
  // Fresh objects for each case keep one case's events and value out of the next.
  for (const auto& c : cases) {
    CRecordingSource source;
    CRecordingParent parent;
    BB_GetParameter p(0x1234);
    p.Start(0, &parent, &source);
    EXPECT_EQ(source.requests[0].data, (std::vector<uint8_t>{0xC2, 0x34, 0x12, 1}));
    source.Message(1 * kMs, kPgnProprietaryA, {0xC3, 0x01, 0x35, 0x12, 0x01});  // another parameter
    source.Message(1 * kMs, kPgnProprietaryA, {0xC3, 0x02, 0x34, 0x12, 0x01});  // not a value reply
    EXPECT_TRUE(parent.events.empty());
    source.Message(2 * kMs, kPgnProprietaryA, c.reply);
    // The reply length is printed to help find a failing case; the first and last cases both have
    // length 5.
    ASSERT_EQ(parent.events, std::vector<unsigned>{c.event}) << c.reply.size();
    EXPECT_EQ(p.GetValue(), c.value);
  }
}

TEST(Requests, ParameterStartForgetsTheLastValue) {
  CRecordingSource source;
  CRecordingParent parent;
  BB_GetParameter p(0x0102);
  p.Start(0, &parent, &source);
  source.Message(1 * kMs, kPgnProprietaryA, {0xC3, 0x01, 0x02, 0x01, 0x09});
  ASSERT_EQ(p.GetValue(), 9);
  EXPECT_EQ(p.GetStatus(), 0);
  p.Stop(2 * kMs);
  p.Start(3 * kMs, &parent, &source);
  // Start resets value and status to -1, so a run that times out cannot pass off the earlier 9 as
  // its own result.
  EXPECT_EQ(p.GetValue(), -1);
  EXPECT_EQ(p.GetStatus(), -1);
  source.Message(4 * kMs, kPgnProprietaryA, {0xC3, 0x01, 0x02, 0x01});  // length 4: too short for a value
  // The short reply is ignored and not reported as a failure; the one event is still that of the
  // first run.
  EXPECT_EQ(parent.events.size(), 1u);
  // Started at 3 ms, the request expires 500 ms later, at 503.
  source.ticks.Dispatch(503 * kMs);
  EXPECT_EQ(parent.events.back(), unsigned{kEventTimedOut});
}

TEST(Requests, SharedPollRunsWhileAnyVersionStateHoldsIt) {
  CRecordingSource bus;
  BB_GlobalGetSoftwareVersion poll;
  BB_PollReference refs(poll);
  refs.Update(0, true, &bus);
  refs.Update(0, true, &bus);
  // Two holders but one transmission: only the first acquire starts the poll, which sends at once.
  ASSERT_EQ(bus.Count(kControlSendJ1939), 1);
  EXPECT_EQ(bus.requests[0].destination, 255);
  EXPECT_EQ(bus.requests[0].data, std::vector<uint8_t>{0x22});
  bus.ticks.Dispatch(999 * kMs);
  bus.ticks.Dispatch(1000 * kMs);
  bus.ticks.Dispatch(2000 * kMs);
  // One send at the start, none at 999 ms, then one each at 1000 and 2000 ms.
  EXPECT_EQ(bus.Count(kControlSendJ1939), 3);
  refs.Update(2000 * kMs, false, &bus);  // one holder left
  bus.ticks.Dispatch(3000 * kMs);
  EXPECT_EQ(bus.Count(kControlSendJ1939), 4);
  refs.Update(3000 * kMs, false, &bus);
  refs.Update(3000 * kMs, false, &bus);  // an unmatched release changes nothing
  // The count stops at 0. If it fell to -1, the next acquire would only bring it back to 0 and the
  // poll would not be seen as held.
  EXPECT_EQ(refs.GetCount(), 0);
  bus.ticks.Dispatch(9000 * kMs);
  EXPECT_EQ(bus.Count(kControlSendJ1939), 4);
  EXPECT_TRUE(bus.ticks.IsEmpty());

  BB_GlobalGetLindoveSoftwareVersion lindove;
  // The poll can run without a parent, since it has no result to report here.
  lindove.Start(0, nullptr, &bus);
  EXPECT_EQ(bus.requests.back().kind, kControlSendCANFrame);
  EXPECT_EQ(bus.requests.back().id, kLindoveVersionId);
  lindove.Stop(0);
}

TEST(Requests, LindoveVersionMatchesItsEcu) {
  CRecordingSource source;
  CRecordingParent parent;
  BB_GetLindoveSoftwareVersion v(5);
  v.Start(0, &parent, &source);
  EXPECT_EQ(source.requests[0].kind, kControlLindoveVersionPoll);
  // Only the ECU number in the second byte differs from the accepted frame below.
  source.Frame(1, kLindoveVersionId, {0x21, 0x04, 1, 2, 3, 4, 0, 0});  // ECU 4: not ours
  EXPECT_TRUE(parent.events.empty());
  source.Frame(2, kLindoveVersionId, {0x21, 0x05, 1, 2, 3, 4, 0, 0});  // reply, ECU 5, app 1.2, loader 3.4
  EXPECT_EQ(parent.events, std::vector<unsigned>{kEventDone});
  EXPECT_EQ(v.GetApplicationVersion(), 0x0102);
  EXPECT_EQ(v.GetLoaderVersion(), 0x0304);
}

TEST(Requests, ZB655CommandsAndReplies) {
  CRecordingSource source;
  CRecordingParent parent;
  DH_ZB655GetSoftwareVersion version(1);
  version.Start(0, &parent, &source);
  EXPECT_EQ(source.requests[0].id, kZB655CommandId);
  EXPECT_EQ(source.requests[0].data, (std::vector<uint8_t>{0x00, 0x03}));
  // The payload equals the accepted one below, so the identifier alone decides.
  source.Frame(1, 0x18FFD5FD, {0x01, 0x03, 0x01, 0x02});  // instance 2's identifier: ignored
  source.Frame(2, 0x18FFD5FC, {0x01, 0x03, 0x01, 0x02});  // instance 1, version reply 0x0102
  EXPECT_EQ(parent.events, std::vector<unsigned>{kEventDone});
  // The version is read high byte first, unlike the serial number below, where 0x34, 0x12 gives
  // 0x1234.
  EXPECT_EQ(version.GetVersion(), 0x0102);

  int serial = -1;
  struct Sink {
    int* out;
    void Set(int s) { *out = s; }
  } sink{&serial};
  // The serial number is handed out through the delegate, which keeps a pointer to the sink, so
  // the sink must outlive the request.
  DH_ZB655GetSerialNumber sn(0, DH_ZB655GetSerialNumber::SerialDelegate::Bind<Sink, &Sink::Set>(&sink));
  sn.Start(0, &parent, &source);
  source.Frame(3, 0x1555555C, {0x00, 0x04, 0x34, 0x12});  // instance 0, serial low, serial high
  EXPECT_EQ(serial, 0x1234);

  DH_ZB655SetMessageId setId(2);
  setId.Start(0, &parent, &source);
  // The 29-bit identifier is moved up three bits to fill a 32-bit word, 0xC7FEAFE8, and sent
  // lowest byte first as E8 AF FE C7.
  const uint32_t shifted = 0x18FFD5FDu * 8;
  EXPECT_EQ(source.requests.back().data,
            (std::vector<uint8_t>{0x00, 0x99, uint8_t(shifted), uint8_t(shifted >> 8), uint8_t(shifted >> 16),
                                  uint8_t(shifted >> 24)}));
  source.Frame(4, 0x18FFD5FD, {0x02, 0x99});  // acknowledged on the new identifier
  EXPECT_EQ(parent.events.back(), unsigned{kEventDone});

  DH_ZB655SetMemberAddress member(0);
  // Serial number and address go into the command that Start sends, so both are set first.
  member.SetSerial(0x1234);
  member.SetMemberAddress(2);
  const size_t before = parent.events.size();
  member.Start(0, &parent, &source);
  EXPECT_EQ(source.requests.back().data, (std::vector<uint8_t>{0x00, 0x83, 0x34, 0x12, 0x02}));
  source.Frame(5, 0x1555555C, {0x00, 0x83, 0x00});  // length 3: not the acknowledgement
  EXPECT_EQ(parent.events.size(), before);
  source.Frame(6, 0x1555555C, {0x00, 0x83});
  EXPECT_EQ(parent.events.back(), unsigned{kEventDone});
  // Instances 0 to 2 have identifiers. For 3 the result is a value wider than 29 bits, which no
  // CAN frame can carry and so never matches.
  EXPECT_EQ(ZB655Identifier(3), 0xFFFFFFFFu);
}

}  // namespace
