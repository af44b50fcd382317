#pragma once
// A change of the storage card, published to whoever waits for the card or keeps files on it.
// The main window takes kinds 3 and 4 alike as the card door opened.

class CRemovableStorageDeviceEvent {
 public:
  static constexpr int kCardAvailable = 2;  // the card's file system is ready again
  static constexpr int kCardRemoved = 3;
  static constexpr int kCardDoorOpened = 4;

  explicit CRemovableStorageDeviceEvent(int kind) : m_nKind(kind) {}

  int m_nKind;
};
