#pragma once
// Progress handlers: what a UI object shows while a request it published runs in a threaded
// module. Start when the request goes out, Cancelling once the operator has asked for a stop,
// Stop when the final response arrives. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/ui/ActionMessageWindow.h"

namespace UI {

class CProgressHandlerBase {
 public:
  virtual ~CProgressHandlerBase() = default;
  // window: the window over which the progress shows.
  virtual void Start(CWnd* window) = 0;
  virtual void Stop() = 0;
  virtual void Cancelling() = 0;
};

// Shows a transient message with the two texts over the window; after Stop the message stays up
// until it has been shown for its minimum time.
class CActionMessageWindowProgressHandler : public CProgressHandlerBase {
 public:
  CActionMessageWindowProgressHandler(std::string text, std::string secondary)
      : m_strText(std::move(text)), m_strSecondary(std::move(secondary)) {}

  // Makes the message window over the window unless there is one already, and shows the texts.
  void Start(CWnd* window) override;
  void Stop() override { m_pWindow.reset(); }
  void Cancelling() override;

  bool HasMessageWindow() const { return m_pWindow != nullptr; }

 private:
  std::string m_strText;
  std::string m_strSecondary;
  std::unique_ptr<CActionMessageWindow> m_pWindow;
};

}  // namespace UI
