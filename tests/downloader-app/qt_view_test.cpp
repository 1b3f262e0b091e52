// The Qt view offscreen: the question's buttons and Escape, the dialog's
// wiring of Escape and the close box to the controller, the end of the
// dialog while a message box (or a question over it) is open, and the
// Save-As filter conversion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <optional>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/download_texts.h"
#include "app/string_table.h"
#include "dialog_fakes.h"
#include "qt/qt_app_ui.h"
#include "qt/qt_cancel_question.h"
#include "qt/qt_download_dialog.h"
#include "qt/qt_proxy_prompt.h"

namespace downloader::testing {
namespace {

class QtViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "qt_view_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) static QApplication application(argc, argv);
  }
  void SetUp() override { SetLanguageForTesting(Language::kEnglish); }
  // Windows closed with delete-on-close go now: none may outlive the tests
  // into the application's own end.
  void TearDown() override {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Runs action once the next modal dialog is open.
  static void WhenModalOpens(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        timer->stop();
        timer->deleteLater();
        action(modal);
      }
    });
    timer->start(5);
  }
  static QPushButton* ButtonWithText(QWidget* parent, const std::string& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
      if (button->text() == QString::fromStdString(text)) return button;
    }
    return nullptr;
  }
};

TEST_F(QtViewTest, QuestionButtonsAndEscape) {
  struct Row {
    const char* button;  // null: Escape
    int result;
  } rows[] = {{"Keep", 7}, {"Delete", 6}, {"Resume", 2}, {nullptr, 2}};
  for (const Row& row : rows) {
    const CancelMessageBox texts;
    qt::QtCancelQuestion question(texts, nullptr);
    EXPECT_EQ(question.windowTitle().toStdString(), "KV Downloader");
    WhenModalOpens([&row](QWidget* modal) {
      if (row.button == nullptr) {
        static_cast<QDialog*>(modal)->reject();
      } else if (QPushButton* button = ButtonWithText(modal, row.button)) {
        button->click();
      }
    });
    EXPECT_EQ(question.exec(), row.result) << (row.button ? row.button : "Escape");
  }
}

// The Qt view wired to a dialog controller over fakes.
struct ViewFixture {
  ViewFixture() : dialog(Services(), 1, "/nonexistent/target", &report) { view.SetController(&dialog); }
  ~ViewFixture() { view.SetController(nullptr); }
  // The Qt view is also the timers.
  CDownloaderDlg::Services Services() { return {&http, &view, &view, &desktop, &tray}; }
  FakeHttp http;
  FakeDesktop desktop;
  FakeTrayShell tray;
  FakeReport report;
  qt::QtDownloadDialog view;
  CDownloaderDlg dialog;
};

TEST_F(QtViewTest, EscapeAndCloseBoxAskTheQuestionAndResume) {
  ViewFixture f;
  FakeHttp& http = f.http;
  FakeReport& report = f.report;
  qt::QtDownloadDialog& view = f.view;
  CDownloaderDlg& dialog = f.dialog;

  int questions = 0;
  int exec_result = -1;
  QTimer::singleShot(20, [&] {
    EXPECT_EQ(http.submits, 1);
    // Escape asks; Escape on the question resumes.
    WhenModalOpens([&](QWidget* modal) {
      ++questions;
      static_cast<QDialog*>(modal)->reject();
    });
    view.reject();
    EXPECT_EQ(dialog.state(), Downloading);
    EXPECT_EQ(http.submits, 2);
    // The close box asks too; Keep ends the dialog with 2.
    WhenModalOpens([&](QWidget* modal) {
      ++questions;
      if (QPushButton* keep = ButtonWithText(modal, "Keep")) keep->click();
    });
    QCloseEvent close;
    QApplication::sendEvent(&view, &close);
  });
  exec_result = view.exec();
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(exec_result, kEndKept);
  EXPECT_EQ(report.canceled, 1);
}

// In every state the three buttons keep the layout's size (or what a
// longer caption needs) at the dialog's right; in "Complete" the hidden
// status line leaves its room empty rather than to the buttons.
TEST_F(QtViewTest, ButtonsKeepTheirSizeInEveryState) {
  ViewFixture f;
  qt::QtDownloadDialog& view = f.view;
  CDownloaderDlg& dialog = f.dialog;
  view.show();
  QApplication::processEvents();
  const QFontMetricsF metrics(view.font());
  const qreal letter =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
  const int unit_width = qRound(qt::QtDownloadDialog::kButtonWidthUnits * letter / 4);
  const int unit_height = qRound(qt::QtDownloadDialog::kButtonHeightUnits * metrics.height() / 8);
  for (DownloadState state : {Downloading, Paused, Retrying, Complete}) {
    SCOPED_TRACE(state);
    dialog.SetState(state);
    QApplication::processEvents();
    const ButtonTexts texts = ButtonsFor(state);
    int right = 0;
    for (const std::string& text : {texts.hide_or_open, texts.action, texts.cancel}) {
      SCOPED_TRACE(text);
      QPushButton* button = ButtonWithText(&view, text);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->width(), std::max(unit_width, button->sizeHint().width()));
      EXPECT_EQ(button->height(), std::max(unit_height, button->sizeHint().height()));
      EXPECT_GT(button->x(), right);
      right = button->geometry().right();
    }
    EXPECT_GT(right, view.width() - 20) << "the buttons left the dialog's right edge";
    if (const char* dir = std::getenv("DOWNLOADER_SCREENSHOTS"))
      view.grab().save(QString(dir) + "/dialog-state-" + QString::number(state) + ".png");
  }
}

TEST_F(QtViewTest, EndingWhileAMessageBoxIsOpenClosesIt) {
  qt::QtDownloadDialog view;
  int message_result = -1;
  QTimer::singleShot(0, [&] {
    WhenModalOpens([&](QWidget*) { view.EndDialog(kEndSession); });
    message_result = view.ShowMessage("KV Downloader", "text", MessageIcon::kWarning, MessageButtons::kYesNo);
  });
  EXPECT_EQ(view.exec(), kEndSession);
  EXPECT_EQ(message_result, kResultCancel);
}

// The notification-area menu stays usable while a message box is open, so
// the question can open over it; the end of the session closes both.
TEST_F(QtViewTest, EndingClosesEveryModalDialogOpenOverAnother) {
  qt::QtDownloadDialog view;
  int message_result = -1;
  int question_result = -1;
  QTimer::singleShot(0, [&] {
    WhenModalOpens([&](QWidget* box) {
      auto* timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, [timer, box, &view] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == box) return;
        timer->stop();
        timer->deleteLater();
        view.EndDialog(kEndSession);
      });
      timer->start(5);
      question_result = view.RunQuestion(CancelMessageBox());
    });
    message_result = view.ShowMessage("KV Downloader", "text", MessageIcon::kWarning, MessageButtons::kYesNo);
  });
  // A dialog left open would hold the run: close what is left after a while.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&view] {
    while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      if (modal == &view) break;
      modal->done(0);
    }
    view.done(-1);
  });
  guard.start(10000);
  EXPECT_EQ(view.exec(), kEndSession);
  guard.stop();
  EXPECT_EQ(question_result, kResultCancel);
  EXPECT_EQ(message_result, kResultCancel);
}

TEST_F(QtViewTest, SaveAsFilterInQtForm) {
  EXPECT_EQ(qt::QtFilterOf("*.exe|*.exe|All Files|*.*||"), "*.exe (*.exe);;All Files (*)");
  EXPECT_EQ(qt::QtFilterOf("All Files|*.*||"), "All Files (*)");
  EXPECT_EQ(qt::QtFilterOf(""), "");
}

// A cancel token of a transfer session, set by the test.
class TestCancel : public dl::platform::ProxyPromptCancel {
 public:
  bool cancelled() const override { return flag.load(); }
  bool wait_for_cancel(unsigned milliseconds) const override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return flag.load();
  }
  std::atomic<bool> flag{false};
};

// The credential dialog now shown, or null.
QDialog* ShownPromptDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->findChild<QLineEdit*>("password") != nullptr)
      return qobject_cast<QDialog*>(widget);
  return nullptr;
}

// One question asked from a transfer's thread, as the transport asks it;
// this thread runs the events that bring its dialog up.
class AskOnThread {
 public:
  AskOnThread(qt::QtProxyPrompt& prompt, const dl::platform::ProxyPromptCancel& session) {
    worker_ = std::thread([this, &prompt, &session] {
      dl::platform::ProxyChallenge challenge;
      challenge.target_host = "downloads.example";
      given_ = prompt.ask(challenge, session, &credentials_);
      done_ = true;
    });
  }
  ~AskOnThread() {
    if (worker_.joinable()) worker_.join();
  }
  // The dialog once it is shown; null when the question ended without one.
  QDialog* WaitForDialog() {
    while (!done_) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      if (QDialog* dialog = ShownPromptDialog()) return dialog;
    }
    return nullptr;
  }
  // Expects the question to end without a dialog (one shown is declined,
  // so that the question still ends).
  void ExpectNoDialog() {
    QDialog* dialog = WaitForDialog();
    EXPECT_EQ(dialog, nullptr) << "a question was shown";
    if (dialog != nullptr) dialog->reject();
  }
  // The question's end: whether credentials were given, and which.
  bool Finish(dl::platform::ProxyCredentials* credentials = nullptr) {
    while (!done_) QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker_.join();
    QApplication::processEvents();
    if (credentials != nullptr) *credentials = credentials_;
    return given_;
  }

 private:
  std::thread worker_;
  std::atomic<bool> done_{false};
  bool given_ = false;
  dl::platform::ProxyCredentials credentials_;
};

// The prompt asked from a transfer's thread: its dialog comes up on this
// thread; OK gives what was typed, Cancel and an abort give nothing; a
// new session gets the last credentials without a dialog, a second demand
// of the same session (a wrong password) opens the dialog again.
TEST_F(QtViewTest, ProxyPromptAsksOnTheInterfaceThread) {
  qt::QtProxyPrompt prompt;
  dl::platform::ProxyChallenge challenge;
  challenge.target_host = "downloads.example";
  challenge.realm = "<b>Office</b> proxy";
  enum class Step { kOk, kCancel, kAbort };
  struct Row {
    Step step;
    bool given;
  } rows[] = {{Step::kCancel, false}, {Step::kAbort, false}, {Step::kOk, true}};
  TestCancel session;
  for (const Row& row : rows) {
    TestCancel cancel;
    std::atomic<bool> done{false};
    bool given = false;
    dl::platform::ProxyCredentials credentials;
    std::thread worker([&] {
      given = prompt.ask(challenge, row.step == Step::kOk ? session : cancel, &credentials);
      done = true;
    });
    QDialog* dialog = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dialog == nullptr && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<QLineEdit*>("password") != nullptr)
          dialog = qobject_cast<QDialog*>(widget);
    }
    ASSERT_NE(dialog, nullptr);
    if (row.step == Step::kOk) {
      EXPECT_EQ(dialog->findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);
      bool realm_shown_plain = false;
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().contains("<b>Office</b>") && label->textFormat() == Qt::PlainText) realm_shown_plain = true;
      EXPECT_TRUE(realm_shown_plain);
      if (const char* dir = std::getenv("DOWNLOADER_SCREENSHOTS")) dialog->grab().save(QString(dir) + "/proxy.png");
      dialog->findChild<QLineEdit*>("user")->setText("alice");
      dialog->findChild<QLineEdit*>("password")->setText("s3cret");
      ButtonWithText(dialog, "OK")->click();
    } else if (row.step == Step::kCancel) {
      ButtonWithText(dialog, "Cancel")->click();
    } else {
      cancel.flag = true;
    }
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(given, row.given);
    if (row.given) {
      EXPECT_EQ(credentials.user, "alice");
      EXPECT_EQ(credentials.password, "s3cret");
    }
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets())
      EXPECT_FALSE(widget->isVisible() && widget->findChild<QLineEdit*>("password") != nullptr) << "dialog stayed";
  }
  // Another session: the last credentials at once, without a dialog.
  TestCancel next;
  dl::platform::ProxyCredentials again;
  EXPECT_TRUE(prompt.ask(challenge, next, &again));
  EXPECT_EQ(again.password, "s3cret");
}

// A second demand of one session says that the last attempt failed and
// keeps the user name. Once the prompt stops asking (the closing report),
// another session still gets the credentials given last, but nothing is
// shown: not for a refusal, not without credentials, and a question still
// open goes away declined.
TEST_F(QtViewTest, ProxyPromptAfterARefusalAndOnceItStopsAsking) {
  qt::QtProxyPrompt prompt;
  TestCancel session;
  {
    AskOnThread first(prompt, session);
    QDialog* dialog = first.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("refused"), nullptr);
    dialog->findChild<QLineEdit*>("user")->setText("alice");
    dialog->findChild<QLineEdit*>("password")->setText("wrong");
    ButtonWithText(dialog, "OK")->click();
    EXPECT_TRUE(first.Finish());
  }
  {
    AskOnThread again(prompt, session);
    QDialog* dialog = again.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    const QLabel* refused = dialog->findChild<QLabel*>("refused");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->text().toStdString(), LoadResourceString(kStrProxyRefused));
    EXPECT_EQ(dialog->findChild<QLineEdit*>("user")->text(), "alice");
    EXPECT_TRUE(dialog->findChild<QLineEdit*>("password")->text().isEmpty());
    if (const char* dir = std::getenv("DOWNLOADER_SCREENSHOTS"))
      dialog->grab().save(QString(dir) + "/proxy-refused.png");
    dialog->findChild<QLineEdit*>("password")->setText("s3cret");
    ButtonWithText(dialog, "OK")->click();
    dl::platform::ProxyCredentials given;
    EXPECT_TRUE(again.Finish(&given));
    EXPECT_EQ(given.user, "alice");
    EXPECT_EQ(given.password, "s3cret");
  }

  prompt.stop_asking();
  TestCancel report;
  {
    AskOnThread first(prompt, report);
    first.ExpectNoDialog();
    dl::platform::ProxyCredentials given;
    EXPECT_TRUE(first.Finish(&given));
    EXPECT_EQ(given.password, "s3cret");
  }
  {
    AskOnThread refused(prompt, report);
    refused.ExpectNoDialog();
    EXPECT_FALSE(refused.Finish());
  }

  qt::QtProxyPrompt never_given;
  never_given.stop_asking();
  {
    AskOnThread ask(never_given, report);
    ask.ExpectNoDialog();
    EXPECT_FALSE(ask.Finish());
  }

  qt::QtProxyPrompt open;
  {
    AskOnThread ask(open, session);
    ASSERT_NE(ask.WaitForDialog(), nullptr);
    open.stop_asking();
    EXPECT_FALSE(ask.Finish());
    EXPECT_EQ(ShownPromptDialog(), nullptr) << "the question stayed open";
  }
}

// A session that takes the storage of one that has gone is another
// session: it gets the credentials given last, without a question.
TEST_F(QtViewTest, ProxyPromptTellsANewSessionInAnOldOnesPlace) {
  qt::QtProxyPrompt prompt;
  std::optional<TestCancel> session;
  session.emplace();
  {
    AskOnThread ask(prompt, *session);
    QDialog* dialog = ask.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("user")->setText("alice");
    dialog->findChild<QLineEdit*>("password")->setText("s3cret");
    ButtonWithText(dialog, "OK")->click();
    EXPECT_TRUE(ask.Finish());
  }
  session.reset();
  session.emplace();
  AskOnThread ask(prompt, *session);
  ask.ExpectNoDialog();
  dl::platform::ProxyCredentials given;
  EXPECT_TRUE(ask.Finish(&given));
  EXPECT_EQ(given.password, "s3cret");
}

}  // namespace
}  // namespace downloader::testing
