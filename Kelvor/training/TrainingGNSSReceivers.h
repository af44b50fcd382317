#pragma once
// The device set-up of training mode: the handlers of the machine's CAN GNSS receivers, which the
// CAN generator worker simulates on the training-mode port, made as the position calculator makes
// them (the master with function instance bit 1, or that of the cab, the slave with 2, 1000 ms no-data time-out,
// height output, the alternative NAME accepted) and added to the inner manager's device list.
//
// Each receiver's valid positions are logged, the first at once ("Training mode: master GNSS
// receiver position ...") and then at most every 10 s with their count. Under machine control the
// device assembly makes the receivers instead (in its GNSS roles, for the blade control manager)
// and taps them with MakeTrainingPositionLog.
//
// Runs on the I/O manager thread, as the inner manager's device set-up.

#include <functional>

class CInnerManager;
class CSensorData;

namespace training {

inline constexpr unsigned kMasterReceiverInstanceBits = 1;
inline constexpr unsigned kSlaveReceiverInstanceBits = 2;
inline constexpr unsigned kReceiverNoDataTimeoutMs = 1000;
inline constexpr unsigned kPositionLogIntervalMs = 10000;

// The master's function instance bits are those of the first receiver's place (1 on a side).
void AddTrainingGNSSReceivers(CInnerManager& manager, bool twoReceivers,
                              unsigned masterInstanceBits = kMasterReceiverInstanceBits);

// The position log of one receiver ("master" or "slave") as above, for a receiver's handler that
// another part of the program makes.
std::function<void(const CSensorData&)> MakeTrainingPositionLog(const char* receiver);

}  // namespace training
