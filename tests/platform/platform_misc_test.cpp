// The small platform layers: thread-local last error, the system clock, the
// host folder, the UI ports and the objects a load keeps until its unload.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/host_folder.h"
#include "platform/last_error.h"
#include "platform/load_object.h"
#include "platform/ui_port.h"

namespace crvn::platform {
namespace {

// The main thread sets an error, then a new thread reads its own value, which starts as success,
// and sets a different one. After the join, the main thread's value is unchanged.
TEST(LastErrorTest, EachThreadKeepsItsOwn) {
  set_last_error(kErrorInvalidHandle);
  uint32_t seen_in_other = 1;
  std::thread([&] {
    seen_in_other = last_error();
    set_last_error(kErrorIoPending);
  }).join();
  EXPECT_EQ(seen_in_other, kErrorSuccess);
  EXPECT_EQ(last_error(), kErrorInvalidHandle);
  // Clears the value so later tests on this thread start from success.
  set_last_error(kErrorSuccess);
}

// What the load objects below went through, in order.
std::vector<std::string> g_lifecycle;

// Each construction and destruction is logged to g_lifecycle, so the tests can compare the exact
// order of makes and frees.
struct Tracked {
  explicit Tracked(std::string n) : name(std::move(n)) { g_lifecycle.push_back("make " + name); }
  ~Tracked();
  std::string name;
};
// These globals hold only a factory lambda. As the tests show, the object is made on the first
// get() and made again on a get() after an unload.
LoadObject<Tracked> g_first{[] { return new Tracked("first"); }};
LoadObject<Tracked> g_second{[] { return new Tracked("second"); }};
// Uses first while it is freed (as a named mutex uses its registry).
LoadObject<Tracked> g_user_of_first{[] { return new Tracked("user"); }};

// When "user" is destroyed during free_load_objects, it calls g_first.get() after first was
// already freed. That makes first again, and the second expected sequence shows the unload frees
// that object too.
Tracked::~Tracked() {
  g_lifecycle.push_back("free " + name);
  if (name == "user") (void)g_first.get();
}

TEST(LoadObjectTest, MadeOnceOnFirstUseAndFreedNewestFirstByTheUnload) {
  g_lifecycle.clear();
  Tracked* seen[2] = {};
  // Two threads race on the first get(). Equal pointers show that only one object was made.
  std::thread a([&] { seen[0] = &g_first.get(); });
  std::thread b([&] { seen[1] = &g_first.get(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(&g_first.get(), seen[0]);
  (void)g_second.get();
  // Frees newest first: second was made after first, so it is freed before it.
  free_load_objects();
  EXPECT_EQ(g_lifecycle, (std::vector<std::string>{"make first", "make second", "free second", "free first"}));

  // Made again after the unload; one that a destructor makes again while
  // the unload frees is freed too.
  g_lifecycle.clear();
  (void)g_user_of_first.get();
  // First is made here, after user, so it is the newer one and is freed before user.
  EXPECT_EQ(g_first.get().name, "first");
  free_load_objects();
  EXPECT_EQ(g_lifecycle, (std::vector<std::string>{"make user", "make first", "free first", "free user",
                                                   "make first", "free first"}));
}

TEST(SystemClockTest, IsMonotonicAndSleepsAtLeastTheTimeAsked) {
  int64_t t0 = clock().now_ns();
  sleep_ms(20);
  int64_t t1 = clock().now_ns();
  // now_ns counts nanoseconds, so 20 ms is 20 * 1000000.
  EXPECT_GE(t1 - t0, 20 * 1000000);
  sleep_ms(-3);  // clamped to a yield
  // Only asks that the clock did not go back across the yield.
  EXPECT_GE(clock().now_ns(), t1);
}

TEST(HostFolderTest, IsTheFolderOfTheRunningProgram) {
  std::string folder = host_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  // host_path joins the folder and a name, and the test binary is expected to sit in that folder.
  EXPECT_EQ(access(host_path("platform_tests").c_str(), X_OK), 0) << folder;
}

TEST(HostFolderTest, TestOverrideAndRestore) {
  std::string real = host_folder();
  set_host_folder_for_tests("/tmp/somewhere");
  // A trailing slash is added to the override: "/tmp/somewhere" becomes "/tmp/somewhere/".
  EXPECT_EQ(host_folder(), "/tmp/somewhere/");
  EXPECT_EQ(host_path("CRVN2Debug.ini"), "/tmp/somewhere/CRVN2Debug.ini");
  // An empty override restores the real folder.
  set_host_folder_for_tests("");
  EXPECT_EQ(host_folder(), real);
}

TEST(HeadlessUiTest, AnswersAsAUserWhoClosesTheBox) {
  struct Case {
    uint32_t flags;
    int32_t answer;
  };
  // Icon bits do not change the answer. A box with only OK answers OK, any box with Cancel answers
  // Cancel, yes/no answers No, and abort/retry/ignore answers Abort.
  const Case cases[] = {
      {kMbOk | kMbIconError, kIdOk},         {kMbOkCancel, kIdCancel},
      {kMbYesNoCancel | kMbIconQuestion, kIdCancel}, {kMbYesNo, kIdNo},
      {kMbRetryCancel | kMbIconWarning, kIdCancel},  {kMbAbortRetryIgnore, kIdAbort},
  };
  HeadlessUi headless;
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(headless.message_box("Texte", "Erreur", c.flags), c.answer) << c.flags;
    // The headless box writes "caption: text" to stderr, so caption "Erreur" and text "Texte" give
    // "Erreur: Texte\n".
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Erreur: Texte\n");
  }
}

TEST(UiPortTest, RecordingFakeKeepsCallsAndAnswersFromItsQueue) {
  RecordingUi fake;
  set_ui(&fake);
  fake.queue_answer(kIdYes);
  EXPECT_EQ(ui().message_box("a", "b", kMbYesNo), kIdYes);
  // The one queued answer went to the first box, so this one falls back to OK.
  EXPECT_EQ(ui().message_box("c", "d", kMbOk), kIdOk);  // queue empty: OK
  ui().beep();
  set_ui(nullptr);
  ASSERT_EQ(fake.boxes().size(), 2u);
  EXPECT_EQ(fake.boxes()[0].text, "a");
  EXPECT_EQ(fake.boxes()[0].caption, "b");
  EXPECT_EQ(fake.boxes()[0].flags, static_cast<uint32_t>(kMbYesNo));
  EXPECT_EQ(fake.beeps(), 1);
  // After set_ui(nullptr), ui() returns a HeadlessUi again.
  EXPECT_NE(dynamic_cast<HeadlessUi*>(&ui()), nullptr);
  fake.clear();
  EXPECT_TRUE(fake.boxes().empty());
}

}  // namespace
}  // namespace crvn::platform
