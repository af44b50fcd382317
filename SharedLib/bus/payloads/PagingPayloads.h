#pragma once
// The design's paging scheme, paged entries and linework streams.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CPagingSchemeMessage;
class CPagedEntry;
class CLineworkStream;
