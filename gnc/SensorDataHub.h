#pragma once
// The sensor data hub: one per sample type, every sample addressed by its sensor's identifier.
// Blade control systems publish device readings here; the engine's components connect for the
// sensor ids their manager handed them. It is the keyed notification list of the sample type
// under the hub's names: the connection made last for an id is called first, a sensor keeps the
// first transform installed for it, and the latest sample of an id is the one published, before
// any transform. Everything runs on the I/O manager thread.

#include <cstdint>

#include "gnc/KeyedNotification.h"

namespace GNC {

// What a listener keeps to leave the hub again.
struct CSensorConnection {
  bool m_bConnected = false;
  int m_nHandle = 0;
};

template <class T>
class CSensorDataHub {
 public:
  using Listener = typename CKeyedNotification<T>::Callback;
  using Transform = typename CKeyedNotification<T>::Transform;

  static void Publish(const T& sample, uint32_t id) { CKeyedNotification<T>::Publish(Key(id), sample); }

  static const T* Latest(uint32_t id) { return CKeyedNotification<T>::Latest(Key(id)); }

  // An empty listener leaves the connection unconnected.
  static CSensorConnection Connect(Listener listener, uint32_t id) {
    CSensorConnection connection;
    connection.m_nHandle = CKeyedNotification<T>::SubscribeFront(Key(id), std::move(listener));
    connection.m_bConnected = connection.m_nHandle != 0;
    return connection;
  }

  static void Disconnect(CSensorConnection& connection) {
    if (!connection.m_bConnected) return;
    CKeyedNotification<T>::Unsubscribe(connection.m_nHandle);
    connection = CSensorConnection{};
  }

  static void InstallTransform(uint32_t id, Transform transform) {
    CKeyedNotification<T>::InstallTransform(Key(id), std::move(transform));
  }

  static void RemoveTransform(uint32_t id) { CKeyedNotification<T>::RemoveTransform(Key(id)); }

 private:
  // Ids come from NextIdentifier, which counts up from 1 and stays far below 2^31.
  static int Key(uint32_t id) { return static_cast<int>(id); }
};

// Connects for its lifetime.
template <class T>
class CSensorListener {
 public:
  CSensorListener() = default;
  CSensorListener(uint32_t id, typename CSensorDataHub<T>::Listener listener)
      : m_connection(CSensorDataHub<T>::Connect(std::move(listener), id)) {}
  ~CSensorListener() { CSensorDataHub<T>::Disconnect(m_connection); }
  CSensorListener(const CSensorListener&) = delete;
  CSensorListener& operator=(const CSensorListener&) = delete;
  bool IsConnected() const { return m_connection.m_bConnected; }

 private:
  CSensorConnection m_connection;
};

}  // namespace GNC
