/*
 * Subscribes a receiver to the configuration change message and checks that a call of Changed
 * delivers one message holding the event and parameter given to the listener.
 */
#include "settings/dialog/PublishOnceOnChange.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/ConfigurationChangeReceiver.h"

TEST(PublishOnceOnChange, EachNotificationPublishesItsChangeOnce) {
  CConfigurationChangeReceiver changes;
  SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&changes);
  UI::CPublishOnceOnChange<CSimpleMessage<EConfigurationChange, unsigned int>> listener(
      static_cast<EConfigurationChange>(27), 4);
  listener.Changed();
  EXPECT_EQ(changes.Take(), (std::vector<std::pair<int, unsigned int>>{{27, 4}}));
  listener.Changed();
  EXPECT_EQ(changes.Take(), (std::vector<std::pair<int, unsigned int>>{{27, 4}}));
  // The receiver is a local object and must leave the bus before it is destroyed.
  UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&changes);
}
