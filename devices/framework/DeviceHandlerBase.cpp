#include "devices/framework/DeviceHandlerBase.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"

CDeviceHandlerBase::CDeviceHandlerBase(const CDeviceHandlerConnectionInfo& info) : m_connectionInfo(info) {
  SubscribeToMessage<CIOManagerHeartbeat>(this);
}

CDeviceHandlerBase::~CDeviceHandlerBase() { UnsubscribeFromMessage<CIOManagerHeartbeat>(this); }

void CDeviceHandlerBase::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat>) {
  DoPeriodicProcessing(GetCurrentTickCount());
}

std::string CDeviceHandlerBase::GetName() const { return m_connectionInfo.m_strSystemDeviceName; }

void CDeviceHandlerBase::WriteDiagnosticFiles(const std::string&) {}

bool CDeviceHandlerBase::ProcessJ1939Message(DWORD, const CJ1939Message&) { return false; }

void CDeviceHandlerBase::SetExpectation(int level) {
  m_connectionInfo.m_nExpectation = level;
  PublishDeviceHandlerConnectionInfo();
}

void CDeviceHandlerBase::SetTarget(int) {}

void CDeviceHandlerBase::DoPeriodicProcessing(DWORD) {}

void CDeviceHandlerBase::PublishDeviceHandlerConnectionInfo() const {
  ::PublishDeviceHandlerConnectionInfo(m_connectionInfo);
}
