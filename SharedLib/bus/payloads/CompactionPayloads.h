#pragma once
// Compaction sensors' flags and data, proofing summaries and in-field compaction reports.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CHarnikFlagsMessage;
class COB587FlagsMessage;
class CCompactionData;
class CKZQProofingSummary;
class CInFieldCompactionReportResponse;
