/*
 * Checks how the bridge builds a mailto link from its parts, and that Call returns false for a
 * request it cannot serve.
 */
#include "platform/services/activity_bridge.h"

#include <gtest/gtest.h>

using tessoro::platform::DesktopActivityBridge;

TEST(ActivityBridge, MailtoLinkEncodesEverythingButTheAddress) {
  EXPECT_EQ(DesktopActivityBridge::MailtoLink("team@tessoro.example", "Feedback", "Tessoro Block 0.1.0 & more"),
            "mailto:team@tessoro.example?subject=Feedback&body=Tessoro%20Block%200.1.0%20%26%20more");
  // A recipient cannot smuggle in extra header fields.
  EXPECT_EQ(DesktopActivityBridge::MailtoLink("a@b.c?cc=x@y.z", "s", "b"),
            "mailto:a@b.c%3Fcc%3Dx@y.z?subject=s&body=b");
}

TEST(ActivityBridge, UnknownMethodOrWrongArgumentsAreRefused) {
  // The callback succeeds whatever it is given, so both refusals below come from the bridge
  // itself.
  DesktopActivityBridge bridge([](std::string_view) { return true; });
  EXPECT_FALSE(bridge.Call("launchMissiles", {}));
  EXPECT_FALSE(bridge.Call("sendEmail", {"only subject"}));
}
