#pragma once
// The receiver of bus messages: one ProcessMessage handler per message type of the catalogue, in
// catalogue order, each taking a shared reference to the constant payload. The defaults drop the
// reference, so a receiver overrides only the types it handles (add
// "using CMessageInterface::ProcessMessage;" where the others must stay callable by name).

#include <memory>
#include <string>
#include <typeinfo>

#include "SharedLib/bus/MessageCatalogue.h"

class CMessageBase;
class CMessageVisitor;

class CMessageInterface {
 public:
  virtual ~CMessageInterface();

#define QM_DECLARE_HANDLER(row) virtual void ProcessMessage(std::shared_ptr<const QM_CATALOGUE_TYPE(row)> payload);
  QM_MESSAGE_CATALOGUE(QM_DECLARE_HANDLER)
#undef QM_DECLARE_HANDLER

  // Accepts one published message; called by the bus on the publisher's thread with the
  // message type's lock held.
  virtual void QueueMessage(std::shared_ptr<const CMessageBase> message) = 0;
  // Removes every queued message the visitor does not keep; receivers without a queue do nothing.
  virtual void PurgeQueue(CMessageVisitor& visitor);
  // The receiver's class name, for log lines (empty when it is 256 characters or longer).
  virtual std::string GetName() const;
};

// The demangled name of a type, without a leading "class ".
std::string GetClassNameOfType(const std::type_info& type);

// A receiver that drops everything queued to it.
class CNullMessageInterface : public CMessageInterface {
 public:
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override;
};
