#pragma once
// The worker threads' jobs and tracked notifications (SharedLib/threads).
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CThreadedJob;
class CTrackedNotificationMessageData;
class CTrackedNotificationReplyMessage;
