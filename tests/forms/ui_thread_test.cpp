// The UI thread in manual mode, as every window test uses it: timers in
// virtual time (intervals changed while running, stopped and restarted,
// cancelled by their own handler), work posted to a window that is gone by
// the time it would run, and the window registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/controls/form.h"
#include "forms/controls/timer.h"
#include "forms/runtime/ui_thread.h"
#include "forms/runtime/window_registry.h"
#include "manual_ui.h"

namespace crvn::forms {
namespace {

using testing::ManualUi;

int64_t ms_since(ManualUi& ui, int64_t start_ns) { return (ui.clock().now_ns() - start_ns) / 1000000; }

TEST(Timers, FireAtTheirIntervalInVirtualTimeAndRestartOnAChange) {
  ManualUi ui;
  Form f("TTimerForm", "TimerForm");
  auto* t = f.add<Timer>("Timer1", 100);
  const int64_t start = ui.clock().now_ns();
  std::vector<int64_t> fired;
  t->OnTimer = [&](Control&) { fired.push_back(ms_since(ui, start)); };

  ui.advance_ms(250);
  EXPECT_EQ(fired, (std::vector<int64_t>{100, 200}));
  t->SetInterval(30);  // a new period from now (250)
  ui.advance_ms(100);
  EXPECT_EQ(fired, (std::vector<int64_t>{100, 200, 280, 310, 340}));
  t->SetEnabled(false);
  ui.advance_ms(500);
  EXPECT_EQ(fired.size(), 5u);
  t->SetEnabled(true);  // from now (850)
  ui.advance_ms(30);
  EXPECT_EQ(fired.back(), 880);
  t->SetInterval(0);  // an interval of 0 stops it
  ui.advance_ms(1000);
  EXPECT_EQ(fired.size(), 6u);
}

TEST(Timers, AHandlerMayStopItsTimerOrDestroyItsForm) {
  ManualUi ui;
  auto f = std::make_unique<Form>("TTimerForm", "TimerForm");
  auto* once = f->add<Timer>("Once", 10);
  auto* other = f->add<Timer>("Other", 10);
  int once_count = 0, other_count = 0;
  once->OnTimer = [&](Control&) {
    ++once_count;
    once->SetEnabled(false);
  };
  other->OnTimer = [&](Control&) {
    if (++other_count == 3) f.reset();  // the form and both timers go
  };
  ui.advance_ms(100);
  EXPECT_EQ(once_count, 1);
  EXPECT_EQ(other_count, 3);
  EXPECT_FALSE(ui_thread().next_due_ns().has_value());
}

TEST(Timers, ALateTimerFiresOncePerRunAndKeepsItsPace) {
  ManualUi ui;
  Form f("TTimerForm", "TimerForm");
  auto* t = f.add<Timer>("Timer1", 100);
  int count = 0;
  t->OnTimer = [&](Control&) { ++count; };
  ui.clock().advance_ms(1000);  // the loop was busy for ten periods
  ui.run_pending();
  EXPECT_EQ(count, 1);
  ui.advance_ms(99);
  EXPECT_EQ(count, 1);
  ui.advance_ms(1);
  EXPECT_EQ(count, 2);
}

TEST(Posting, WorkForAWindowThatWentIsDropped) {
  ManualUi ui;
  auto f = std::make_unique<Form>("TPostForm", "PostForm");
  int ran = 0;
  Form* raw = f.get();
  ui_thread().post_to(f->Token(), [&ran, raw] {
    raw->SetCaption("touched");  // would be a use after free once the form is gone
    ++ran;
  });
  ui_thread().post_to(f->Token(), [&ran] { ++ran; });
  ui.run_pending();
  EXPECT_EQ(ran, 2);
  ui_thread().post_to(f->Token(), [&ran, raw] {
    raw->SetCaption("touched again");
    ++ran;
  });
  f.reset();
  ui.run_pending();
  EXPECT_EQ(ran, 2);
}

TEST(Posting, InvokeOnTheUiThreadRunsInlineAndPostsKeepTheirOrder) {
  ManualUi ui;
  std::vector<int> order;
  ui_thread().post([&] {
    order.push_back(1);
    ui_thread().post([&] { order.push_back(4); });  // queued behind what is there
    ui_thread().invoke([&] { order.push_back(2); });
  });
  ui_thread().post([&] { order.push_back(3); });
  ui.run_pending();
  ui.run_pending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Posting, WorkThatThrowsDoesNotStopTheQueue) {
  ManualUi ui;
  int ran = 0;
  ui_thread().post([] { throw std::runtime_error("window work"); });
  ui_thread().post([&] { ++ran; });
  ui.run_pending();
  EXPECT_EQ(ran, 1);
}

TEST(Registry, FindsAWindowByClassAndCaptionWhileItLives) {
  ManualUi ui;
  auto thc = std::make_unique<Form>("TTHCStatusDlg", "THCStatusDlg");
  thc->SetCaption("Contrôle THC");
  Form other("TTHCStatusDlg", "Other");
  other.SetCaption("Autre");
  EXPECT_EQ(FindWindow("TTHCStatusDlg", "Contrôle THC"), thc.get());
  EXPECT_EQ(FindWindow("TTHCStatusDlg", "Autre"), &other);
  EXPECT_EQ(FindWindow("TTHCStatusDlg", "Controle THC"), nullptr);
  EXPECT_EQ(FindWindow("TOther", "Contrôle THC"), nullptr);
  thc->SetCaption("Renamed");
  EXPECT_EQ(FindWindow("TTHCStatusDlg", "Contrôle THC"), nullptr);
  thc->SetCaption("Contrôle THC");
  thc.reset();
  EXPECT_EQ(FindWindow("TTHCStatusDlg", "Contrôle THC"), nullptr);
}

}  // namespace
}  // namespace crvn::forms
