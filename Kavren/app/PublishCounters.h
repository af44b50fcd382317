#pragma once
// The paving program's message publish counters: for five message types that matter when a field
// problem is analysed, the recent messages with the tick at which each was published, written
// into a screen snapshot as "Messages.txt" with the approximate rate of each type.
//
//   C3DSolution 40, CDesignPlaneApproximation 40, CQYXNotificationEvent 100, CQXJData 50,
//   CQXJQYJData 100 entries
//
// The counters record inside each publication of their type (ShellLib/MessagePublishCounter.h);
// FreezePublishCounters stops the recording at a snapshot's capture tick so that the dump shows
// that moment.

#include <string>

#include "host/win/WinTypes.h"

class C3DSolution;
class CDesignPlaneApproximation;

namespace kavren {

// The five counters, made on the first call (each subscribes to its type as it is made).
void GetPublishCounters();
bool HavePublishCounters();
// Unsubscribes and frees the counters; the next GetPublishCounters makes new ones.
void DeletePublishCounters();

void FreezePublishCounters(DWORD captureTick);
void ReleasePublishCounters();

// The five dumps joined in list order; empty when the counters do not exist.
std::string DescribeAllPublishCounters();

// The text of one message in the dump. The solution names the mast that
// Machine.Paver.Dimensions.MastSelected chooses (1 the left, else the right).
std::string DescribeSolution(const C3DSolution& solution);
std::string DescribeDesignPlaneApproximation(const CDesignPlaneApproximation& planes);

}  // namespace kavren
