#pragma once
// Entries of the calibration pages that send a request to a device handler and wait for its
// responses before the page goes on, the error handler that reports a failed request, and two
// display entries (a picture, a stored value as text).
//
// A request entry publishes its request on OK and shows a transient message over the page until
// the expected number of responses has arrived (progress responses, result 13, are not counted);
// then, when every entry of the page still agrees, the page goes on; a failed response or a
// refusing page has the error handler report the failure, and the page stays. After a success
// the entry's next proceed step goes on at once without a second request. Esc while
// waiting asks the handlers to stop and keeps the page open until they have answered. A wait
// that outlasts the request's time-out ends with a cancel and a time-out failure (result 3), so
// that a lost response never keeps the page for good; destroying the entry cancels a held
// request. Responses reach the entry on the UI thread through its own hidden window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/entries/Entry.h"
#include "devices/framework/Request.h"

namespace UI {

// Handles the responses of a failed request.
class CErrorHandlerBase {
 public:
  virtual ~CErrorHandlerBase() = default;
  virtual void HandleErrors(const std::vector<std::shared_ptr<const CResponse>>& responses) = 0;
};

// Shows its three texts in a message box; the responses are not shown.
class CQMMessageBoxFunctor : public CErrorHandlerBase {
 public:
  CQMMessageBoxFunctor(std::string title, std::string text, std::string whatToDo)
      : m_strTitle(std::move(title)), m_strText(std::move(text)), m_strWhatToDo(std::move(whatToDo)) {}
  void HandleErrors(const std::vector<std::shared_ptr<const CResponse>>& responses) override;

 private:
  std::string m_strTitle, m_strText, m_strWhatToDo;
};

class CRequestEntryBase : public CEntry, public CNonThreadedWindowMessageQueue {
 public:
  enum EState { eIdle = 0, eWaiting = 1, eCancelling = 2, eSucceeded = 3 };
  static constexpr LONG kProgressResult = 13;
  // Beyond the request's own time-out, so that a handler's time-out answer comes first.
  static constexpr DWORD kGiveUpMarginMs = 1000;

  // expectedResponses: 0 does not wait.
  CRequestEntryBase(int expectedResponses, std::unique_ptr<CProgressHandlerBase> progress,
                    std::unique_ptr<CErrorHandlerBase> errors);
  ~CRequestEntryBase() override;

  bool CanCancel() override;
  void Proceed(CProceedObject* proceed) override;
  void Initialise(CWnd* dialog) override;
  void OnDialogDestroyed() override;

  bool IsIdle() const { return m_pRequest == nullptr; }
  void Reset();
  int GetState() const { return m_eState; }
  int GetOutstanding() const { return m_nOutstanding; }
  const std::shared_ptr<const CRequest>& GetRequest() const { return m_pRequest; }

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual std::shared_ptr<const CRequest> MakeRequest() = 0;
  // After a success that waited for no response.
  virtual void OnCompleted() {}

 private:
  void OnAllAnswered();
  void Fail();
  void CancelHeldRequest();
  void OnGiveUp();

  int m_eState = eIdle;
  const int m_nExpected;
  int m_nOutstanding = 0;
  std::unique_ptr<CProgressHandlerBase> m_pProgress;
  std::unique_ptr<CErrorHandlerBase> m_pErrors;
  std::shared_ptr<const CRequest> m_pRequest;
  std::vector<std::shared_ptr<const CResponse>> m_responses;
  CProceedObject* m_pProceed = nullptr;
  std::shared_ptr<CThreadedTimer> m_pGiveUpTimer;
};

// A plain request of a kind for a target device.
class CRequestEntry : public CRequestEntryBase {
 public:
  CRequestEntry(LONG kind, LONG target, DWORD timeoutMs, int expectedResponses,
                std::unique_ptr<CProgressHandlerBase> progress, std::unique_ptr<CErrorHandlerBase> errors)
      : CRequestEntryBase(expectedResponses, std::move(progress), std::move(errors)),
        m_lKind(kind),
        m_lTarget(target),
        m_dwTimeout(timeoutMs) {}

 protected:
  std::shared_ptr<const CRequest> MakeRequest() override {
    return std::make_shared<const CRequest>(m_lKind, m_lTarget, m_dwTimeout);
  }

 private:
  const LONG m_lKind;
  const LONG m_lTarget;
  const DWORD m_dwTimeout;
};

// A bitmap shown in a control of the page.
class CBitmapControl : public CEntry {
 public:
  CBitmapControl(int controlId, UINT bitmapId) : m_nControlId(controlId), m_nBitmapId(bitmapId) {}
  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  CBitmapFloatingPage& GetPicture() { return m_picture; }

 private:
  const int m_nControlId;
  const UINT m_nBitmapId;
  CBitmapFloatingPage m_picture;
};

// A stored double as the text of a control: scaled, with a fixed number of decimals, "N/A" for
// no value (1e308).
class CRegDoubleAsStatic : public CEntry {
 public:
  CRegDoubleAsStatic(int controlId, std::function<double()> read, double scale, int decimals)
      : m_nControlId(controlId), m_read(std::move(read)), m_dScale(scale), m_nDecimals(decimals) {}
  void Initialise(CWnd* dialog) override;
  void Show(bool show) override;
  // The text for a stored value.
  std::string Format(double value) const;
  void Update();

 private:
  const int m_nControlId;
  std::function<double()> m_read;
  const double m_dScale;
  const int m_nDecimals;
};

// Makes its page count as changed, so that leaving it asks first.
class CQueryChangesEntry : public CEntry {
 public:
  bool HasChanged() override { return true; }
};

}  // namespace UI
