/*
 * Checks that contexts keep what they were given, that a shared surface outlives its replacement
 * in the view, and that publishing passes on the same object. The lifetime test plays the renderer
 * with a real thread and watches the old surface through a weak pointer, which does not keep it
 * alive.
 */
#include "Kelvor/runscreen/RenderingContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "host/gdi/Gdi.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(RenderingContextTest, TheShortFormEndsAJobAndTheFullFormKeepsItsCopies) {
  const CRenderingContext end(3);
  EXPECT_TRUE(end.IsEndOfJob());
  EXPECT_EQ(end.GetJobIdentifier(), 3);
  EXPECT_EQ(end.GetTarget(), nullptr);
  EXPECT_FALSE(end.IsCentreValid());

  CViewportTransform view;
  view.SetScreenRect(RECT{0, 0, 80, 40});
  view.SetUnitsPerPixel(250);
  auto surface = std::make_shared<CRenderingSurface>(nullptr, 80, 40);
  const CRenderingContext context(1, surface, 80, 40, CIntegerSpace(5000, 6000), view, true, 5012.5, 6020.25);
  EXPECT_FALSE(context.IsEndOfJob());
  EXPECT_EQ(context.GetTarget(), surface.get());
  EXPECT_EQ(context.GetIntegerSpace().GetOriginX(), 5000);
  EXPECT_EQ(context.GetViewport().GetUnitsPerPixel(), 250);
  EXPECT_DOUBLE_EQ(context.GetCentreNorthing(), 6020.25);

  // The blit flag and the dirty rectangle are used under the lock, as a view and a renderer would.
  std::lock_guard<CCriticalSection> guard(context.GetLock());
  EXPECT_FALSE(context.IsBlitRequested());
  context.AddDirtyRect(RECT{10, 10, 20, 20});
  context.AddDirtyRect(RECT{5, 15, 12, 30});
  const RECT dirty = context.TakeDirtyRect();
  EXPECT_EQ(dirty.left, 5);
  EXPECT_EQ(dirty.bottom, 30);
  // The first take emptied the record, so a second one returns zeros.
  const RECT none = context.TakeDirtyRect();
  EXPECT_EQ(none.right, 0);
}

// The view replaces its surface (a resize) while the renderer still copies into the old one: the
// old surface lives until the renderer lets go of its context, and the renderer's copies land in
// it, never in freed memory.
TEST(RenderingContextTest, AReplacedSurfaceLivesUntilTheRendererLetsGo) {
  CViewportTransform view;
  auto viewSurface = std::make_shared<CRenderingSurface>(nullptr, 64, 64);
  std::weak_ptr<CRenderingSurface> old = viewSurface;
  auto context = std::make_shared<const CRenderingContext>(1, viewSurface, 64, 64, CIntegerSpace(), view, false, 0, 0);

  std::atomic<bool> started{false}, stop{false};
  std::shared_ptr<const CRenderingContext> rendererJob = context;
  std::thread renderer([&] {
    // The renderer's source picture is red and a new surface is white, so a red pixel in the
    // target proves that a copy arrived.
    CRenderingSurface own(nullptr, 64, 64);
    RECT all{0, 0, 64, 64};
    own.GetDC().FillSolidRect(&all, kRed);
    while (!stop) {
      std::lock_guard<CCriticalSection> guard(rendererJob->GetLock());
      BitBlt(rendererJob->GetTarget()->GetDC().GetSafeHdc(), 0, 0, 64, 64, own.GetDC().GetSafeHdc(), 0, 0, SRCCOPY);
      rendererJob->AddDirtyRect(all);
      // Set after a whole copy, so the wait below ends only when the old surface has been written
      // at least once.
      started = true;
    }
  });
  while (!started) std::this_thread::yield();

  // The view lets go of its surface and of its context, and takes new ones.
  context.reset();
  // This drops the view's reference. The old surface now hangs on rendererJob alone, through the
  // context it holds.
  viewSurface = std::make_shared<CRenderingSurface>(nullptr, 128, 64);
  EXPECT_FALSE(old.expired());
  stop = true;
  // The thread uses rendererJob by reference, so it must have ended before the pixel is read and
  // the pointer is reset.
  renderer.join();
  EXPECT_EQ(GetPixel(old.lock()->GetDC().GetSafeHdc(), 10, 10), kRed);
  rendererJob.reset();
  EXPECT_TRUE(old.expired());
}

// Keeps the payloads it receives as shared pointers, so the test can compare them with the
// published one. The using declaration keeps the base's other ProcessMessage overloads visible,
// which the override would otherwise hide.
class CContextReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRenderingContext> payload) override { m_vecReceived.push_back(payload); }
  std::vector<std::shared_ptr<const CRenderingContext>> m_vecReceived;
};

TEST(RenderingContextTest, PublishingHandsTheSameContextToEverySubscriber) {
  CContextReceiver first, second;
  SubscribeToMessage<CRenderingContext>(&first);
  SubscribeToMessage<CRenderingContext>(&second);
  auto context = std::make_shared<const CRenderingContext>(7);
  PublishRenderingContext(context);
  // Publishing is asynchronous, so each receiver is drained until it reports no more messages
  // before the counts are checked.
  while (first.ProcessNextMessage()) {
  }
  while (second.ProcessNextMessage()) {
  }
  // Done before the ASSERT lines, because a failing ASSERT returns at once and would leave the bus
  // subscribed to destroyed locals.
  UnsubscribeFromMessage<CRenderingContext>(&first);
  UnsubscribeFromMessage<CRenderingContext>(&second);
  ASSERT_EQ(first.m_vecReceived.size(), 1u);
  ASSERT_EQ(second.m_vecReceived.size(), 1u);
  // Comparing shared pointers compares addresses, so a copy with equal contents would fail here.
  EXPECT_EQ(first.m_vecReceived[0], context);
  EXPECT_EQ(second.m_vecReceived[0], context);
}

}  // namespace
