/*
 * Tests what the program asks of the desktop around it: the user's language, whether a network
 * route exists, and opening a link in another program. Plain functions turn locale names, route
 * tables and addresses into answers, and are checked with tables of cases. The engine's
 * application services put replaceable answers in front of a device, so a test can set the network
 * or language without touching the machine. Opening a link starts a child process whose failure is
 * known only later, so those tests wait for a file or a log line instead of relying on the return
 * value.
 */
#include "platform/app/application.h"
#include "platform/app/null_app_services.h"
#include "platform/app/posix_app_services.h"
#include "platform/core/engine.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "service_test_support.h"

namespace tessoro::platform {
namespace {

using testing::EnvOverride;
using testing::LogCapture;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

TEST(NormalizeLocaleTag, TurnsPosixAndSdlFormsIntoTags) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The encoding and modifier are cut off, then each part gets its own case: zh_hans_cn becomes
  // zh-Hans-CN. The language must be two or three letters, so e, engl and 1a give an empty tag, as
  // do the C and POSIX locales. An empty region, as in en_, is dropped and the language kept.
  const std::vector<Case> cases = {
      {"zh_CN.UTF-8", "zh-CN"},
      {"zh_TW", "zh-TW"},
      {"zh-tw", "zh-TW"},
      {"en_US.UTF-8", "en-US"},
      {"de_DE@euro", "de-DE"},
      {"zh_CN.GB18030@stroke", "zh-CN"},
      {"ZH", "zh"},
      {"fil_PH", "fil-PH"},
      {"zh_hans_cn", "zh-Hans-CN"},
      {"es_419", "es-419"},
      {"en_", "en"},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
      {"e", ""},
      {"engl_US", ""},
      {"1a_US", ""},
      {"_US", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeLocaleTag(c.in), c.out) << "input: " << c.in;
}

TEST(SystemLanguage, ComesFromTheLocaleEnvironment) {
  struct Case {
    std::optional<std::string> lcAll, lcMessages, lang, language;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "zh_TW.UTF-8", std::nullopt, "zh-TW"},
      {std::nullopt, std::nullopt, "en_US.UTF-8", std::nullopt, "en-US"},
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", std::nullopt, "ja-JP"},
      // An undetermined first answer falls back to the POSIX variables.
      {"zh_CN.UTF-8", std::nullopt, "C.UTF-8", std::nullopt, "zh-CN"},
      {std::nullopt, "fr_FR.UTF-8", "C", std::nullopt, "fr-FR"},
      {std::nullopt, std::nullopt, "C.UTF-8", std::nullopt, ""},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang.value_or("<unset>") + " LC_ALL=" + c.lcAll.value_or("<unset>"));
    // Every row covers all four variables, with nullopt for unset, so the settings of the machine
    // running the test cannot decide the answer.
    EnvOverride env({{"LC_ALL", c.lcAll},
                     {"LC_MESSAGES", c.lcMessages},
                     {"LANG", c.lang},
                     {"LANGUAGE", c.language}});
    EXPECT_EQ(SystemLanguage(), c.expected);
  }
}

// The stand-ins for the network and the language sit on the engine's
// application services: set on one engine, they are gone with it, and
// clearing one gives the device's answer back.
TEST(Application, StandInsBelongToTheirEngineAndClearBackToTheDevice) {
  ScratchDir dir;
  // Builds a device with fixed answers, so what comes back after an override is cleared is known
  // beforehand.
  auto device = [](bool online, const char* language) {
    auto d = std::make_unique<NullAppServices>();
    d->online = online;
    d->language = language;
    return d;
  };
  {
    Engine first(testing::Config(dir.path()));
    first.app().SetDevice(device(true, "fr-FR"));
    first.app().OverrideOnline(false);
    first.app().OverrideSystemLanguage("zh-TW");
    EXPECT_FALSE(first.app().Online());
    EXPECT_EQ(first.app().SystemLanguage(), "zh-TW");

    // Alive at the same time as the first engine, so an override kept in a global would show up
    // here.
    Engine second(testing::Config(dir.path()));
    second.app().SetDevice(device(true, "fr-FR"));
    EXPECT_TRUE(second.app().Online()) << "the first engine's stand-in reached the second";
    EXPECT_EQ(second.app().SystemLanguage(), "fr-FR");

    // The two overrides are cleared differently: nullopt for the network, because false is a real
    // answer, and an empty string for the language.
    first.app().OverrideOnline(std::nullopt);
    first.app().OverrideSystemLanguage("");
    EXPECT_TRUE(first.app().Online());
    EXPECT_EQ(first.app().SystemLanguage(), "fr-FR");
  }
  Engine later(testing::Config(dir.path()));
  // This device answers the opposite of the earlier ones, so a leftover true or fr-FR would be
  // noticed.
  later.app().SetDevice(device(false, ""));
  EXPECT_FALSE(later.app().Online());
  EXPECT_EQ(later.app().SystemLanguage(), "");
}

// A headless run records links instead of starting a program, and asks the
// device it wraps for the rest.
TEST(Application, TheNullServicesRecordLinksAndAskTheDeviceTheyWrap) {
  auto inner = std::make_unique<NullAppServices>();
  inner->online = false;
  inner->language = "ja";
  // Taken before the move, because the wrapper owns the device afterwards. The pointer is good for
  // as long as headless lives.
  NullAppServices* device = inner.get();
  NullAppServices headless(std::move(inner));
  EXPECT_TRUE(headless.OpenUrl("https://example.com/rate"));
  // A refused address returns false and is not recorded, which is why the list below holds one
  // link.
  EXPECT_FALSE(headless.OpenUrl("file:///etc/passwd"));
  EXPECT_EQ(headless.opened(), (std::vector<std::string>{"https://example.com/rate"}));
  EXPECT_TRUE(device->opened().empty()) << "the link went on to the device";
  EXPECT_FALSE(headless.Online());
  EXPECT_EQ(headless.SystemLanguage(), "ja");
}

// State the layers above keep on the engine: one of each type per engine,
// gone with it.
TEST(Engine, OwnedStateIsOnePerEngineAndGoesWithIt) {
  // The shared pointer serves as a life sign: it is freed with the struct, and a weak pointer can
  // watch that from outside.
  struct Counted {
    int value = 0;
    std::shared_ptr<int> alive = std::make_shared<int>(1);
  };
  ScratchDir dir;
  std::weak_ptr<int> firstAlive;
  {
    Engine first(testing::Config(dir.path()));
    Engine second(testing::Config(dir.path()));
    first.Owned<Counted>().value = 7;
    // Repeated calls must return the same object, not an equal copy, or the 7 written above would
    // be lost.
    EXPECT_EQ(&first.Owned<Counted>(), &first.Owned<Counted>());
    EXPECT_EQ(first.Owned<Counted>().value, 7);
    EXPECT_EQ(second.Owned<Counted>().value, 0);
    // A weak pointer does not keep the value alive, so it expires only if the engine really
    // destroyed its state.
    firstAlive = first.Owned<Counted>().alive;
  }
  EXPECT_TRUE(firstAlive.expired()) << "the engine's state outlived it";
}

TEST(InternetReachable, FindsDefaultRoutesInTheRouteTable) {
  const std::string table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
      "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"  // second metric, same link
      "tun0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n"     // not up
      "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"       // loopback
      "veth1\t00000000\t00000000\t00ZZ\t0\t0\t0\t00000000\t0\t0\t0\n"    // unreadable flags
      "short line\n";
  // A route counts when destination and mask are zero, its flags say it is up and it is not
  // loopback. eth0 has two such routes but is listed once, and names keep the order of the table.
  EXPECT_EQ(DefaultRouteInterfaces(table), (std::vector<std::string>{"eth0", "wlan0"}));
  EXPECT_TRUE(DefaultRouteInterfaces(
                  "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                  "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n")
                  .empty());
  EXPECT_TRUE(DefaultRouteInterfaces("").empty());
}

TEST(OpenURL, AcceptsOnlyWebAndMailAddresses) {
  struct Case {
    const char* url;
    bool ok;
  };
  // The scheme must stand at the very start, in either case, with something after it. Spaces and
  // control characters are refused anywhere in the address, while shell characters pass because no
  // shell reads them.
  const std::vector<Case> cases = {
      {"https://example.com/app?id=com.tessoro.block", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:feedback@example.com?subject=Feedback", true},
      {"https://example.com/a?q=$(touch${IFS}x);`id`", true},  // harmless without a shell
      {"https://", false},
      {"mailto:", false},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"-https://example.com", false},
      {"example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"https://example.com/\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOpenableURL(c.url), c.ok) << "url: " << c.url;

  // Created after the table has run, so the single line counted below comes from the OpenURL call
  // alone.
  LogCapture capture;
  EXPECT_FALSE(OpenURL("file:///etc/passwd"));
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].level, log::Level::Warn);
  EXPECT_NE(capture.Lines()[0].text.find("file:///etc/passwd"), std::string::npos);
}

// Writes an executable shell script standing in for xdg-open.
std::string FakeOpener(const ScratchDir& dir, const std::string& name, const std::string& body) {
  const auto path = dir / name;
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path.string();
}

TEST(OpenURL, PassesTheAddressAsOneArgumentWithoutAShell) {
  ScratchDir dir;
  const auto out = dir / "args.txt";
  // The script writes to a temporary name and then renames it. A rename within one directory
  // happens in one step, so the loop below cannot see args.txt half written.
  const std::string opener = FakeOpener(
      dir, "opener", "printf '%s\\n' \"$#\" \"$1\" > '" + (dir / "args.tmp").string() + "' && mv '" +
                         (dir / "args.tmp").string() + "' '" + out.string() + "'");
  // ${IFS} stands in for a space, since an address with a real space would be refused before
  // anything started. A shell would run both touch commands and split the text at the semicolon.
  const std::string url = "https://example.com/a?q=$(touch${IFS}pwned)&b=`touch${IFS}pwned2`;x";
  ASSERT_TRUE(OpenURL(url, opener));

  // OpenURL does not wait for the child, so the result is polled for, with a limit that stops a
  // broken opener from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The script prints its argument count and then the first argument: 1 followed by the unchanged
  // address.
  EXPECT_EQ(ReadFile(out), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(OpenURL, ChildFailuresAreLoggedNotFatal) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::string opener;
    std::vector<std::string> logged;
  };
  // Three ways to fail: the child ends with a status, dies by a signal ($$ is the script's own
  // process number), or cannot be started at all.
  const std::vector<Case> cases = {
      {"opener exits with an error", FakeOpener(dir, "failing", "exit 3"), {"exit status 3"}},
      {"opener killed", FakeOpener(dir, "killed", "kill -9 $$"), {"signal 9"}},
      {"opener missing", (dir / "no-such-opener").string(), {"cannot start", "No such file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture capture;
    // True even when the opener does not exist, so callers cannot learn of these failures from the
    // result; the log is where they appear.
    EXPECT_TRUE(OpenURL("https://example.com/", c.opener));
    auto parts = c.logged;
    // The address is added to the expected parts, so the message must also say which link failed.
    parts.push_back("https://example.com/");
    EXPECT_TRUE(capture.WaitFor(parts).has_value());
  }
}

}  // namespace
}  // namespace tessoro::platform
