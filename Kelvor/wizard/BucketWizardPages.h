#pragma once
// What the bucket wizard's pages decide: the name page's checks and its offered name, the
// dimensions page's bucket triangle, and the tilt measurement (bucket pivot angles on the pins
// and tilt axis pages, the tilt sensor readings with the tips level and with the left tip
// raised, and the corrections applied on Finish). The pages only ask the operator to move the
// bucket: nothing here drives a valve.

#include <string>
#include <vector>

#include "Kelvor/machine/ExcavatorBucket.h"

class CExcavatorMachinePosition;

constexpr size_t kMaxBucketNameLength = 100;

enum class EBucketNameCheck { eAccepted, eBlank, eTooLong, eExists };

// The name offered to a new bucket: "BUCKET01", "BUCKET02" ... the first not stored.
std::u16string MakeFreeBucketName(const std::vector<std::u16string>& storedNames);
// Strips trailing white space from the text, then checks it: not blank, at most 100 characters,
// and not another stored bucket's name (keeping the loaded name is fine).
EBucketNameCheck CheckBucketName(std::u16string* text, const std::u16string& loadedName,
                                 const std::vector<std::u16string>& storedNames);
// The message the name page shows for a refused name (title, text, what to do).
struct CBucketPageMessage {
  std::string title, text, action;
};
CBucketPageMessage DescribeBucketNameError(EBucketNameCheck check, const std::u16string& name);

// G-J > 0 and -1 <= G-I / G-J <= 1; lengths as entered (an empty edit is 1e308).
bool IsBucketTriangleValid(double lengthGI, double lengthGJ);

// The angle of the bucket tip centre about the bucket pivot (radians): 0 straight below the
// pivot, positive on the boom pivot's side.
double ComputeBucketPivotAngle(const CExcavatorMachinePosition& position);
// The tilt axis page: the tilt axis' angle to the bucket pins' line, in [-pi, pi).
double ComputeTiltAxisAngleAdjustment(double pinsAngle, double tiltAxisAngle);

// The tips-level page: stores the reading and whether it is to be offset by half a turn; false
// (and nothing changed) when no fresh reading came (1e308).
bool ApplyTipsLevelReading(CBucketParameters* values, double reading);
// The left-tip page: false when no fresh reading came or the tilt moved 5 degrees or less;
// otherwise stores whether the readings are to be negated.
enum class ETipRaisedResult { eNoReading, eTooSmall, eAccepted };
ETipRaisedResult ApplyLeftTipRaisedReading(CBucketParameters* values, double reading);
CBucketPageMessage DescribeTiltTooSmall();
// The text of the left-tip page: "0.5" to "1" metres, or "1" to "2" in other distance units.
std::string MakeRaiseLeftTipText(bool metres, const std::string& unitLabel);
// Finish: folds the offset and the negation into the tilt calibration of a bucket measured with
// its own tilt mechanism (no quick-hitch reference: the quick hitch bucket has no name).
void ApplyFinishCorrections(CBucketParameters* values, const CBucketParameters& quickHitch);
