// The BASIC console window of the real library with its Qt view, offscreen,
// on an emulated board whose console answers like the interpreter: a
// program typed into the editor is coloured, "Write RAM" sends it, "List
// RAM" lists it back into the console. The window's picture is kept as
// tests/forms-basic/TBasicDlg-program.png in the build folder.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "temp_dir.h"

namespace {

constexpr int kGiveUpMs = 20000;  // a failure, not a timing: the listing comes in milliseconds

QWidget* window_titled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == title) return w;
  return nullptr;
}

QPushButton* button(QWidget* w, const QString& caption) {
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

// Runs the application's events until pred holds (false when it never did).
template <class P>
bool run_until(P pred) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > kGiveUpMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(BasicConsoleView, AProgramIsColouredSentAndListedBack) {
  const char* bin = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  crvn::testing::TempDir boards;
  ::setenv("CRVN2_DEVICE_DIR", boards.path().c_str(), 1);
  emu::BoardModel model;
  model.enable_console_interpreter();
  auto board = std::make_unique<emu::Board>(boards.path(), "board0", &model);

  int argc = 1;
  char arg0[] = "host";
  char* argv[] = {arg0, nullptr};
  auto* app = new QApplication(argc, argv);
  void* lib = dlopen((std::string(bin) + "/Sources/libCRVN2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto connect = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(lib, "_CRVN_Connect"));
  auto disconnect = reinterpret_cast<int32_t (*)()>(dlsym(lib, "_CRVN_Disconnect"));
  auto open = reinterpret_cast<void (*)()>(dlsym(lib, "_CRVN_BasicControlDlg"));
  ASSERT_TRUE(connect && disconnect && open);
  ASSERT_EQ(connect(0), 1);
  open();
  QWidget* w = window_titled(QStringLiteral("Corvane Basic controller"));
  ASSERT_NE(w, nullptr);
  const auto memos = w->findChildren<QPlainTextEdit*>();
  QPlainTextEdit* editor = nullptr;
  QPlainTextEdit* console = nullptr;
  for (QPlainTextEdit* m : memos)
    if (m->isVisibleTo(w)) (m->isReadOnly() ? console : editor) = m;  // not the hidden work copy
  ASSERT_TRUE(editor && console);

  editor->setPlainText(QStringLiteral(
      "' Blink output 1 ten times\n"
      "const PERIOD = 500\n"
      "FOR i = 1 TO 10\n"
      "    OUT 1, 1 : Pause PERIOD\n"
      "    OUT 1, 0 : Pause PERIOD\n"
      "NEXT i\n"
      "PRINT \"Done\"; GetPos(0); 0x1F"));
  button(w, QStringLiteral("Write RAM"))->click();
  button(w, QStringLiteral("List RAM"))->click();
  const QString listed = QStringLiteral("6 PRINT \"Done\"; GetPos(0); 0x1F");
  EXPECT_TRUE(run_until([&] { return console->toPlainText().count(listed) == 2; }))
      << console->toPlainText().toStdString();
  EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("3     OUT 1, 1 : Pause 500")));

  // Load RAM and Write RAM round trips keep the program as it is: the echo of
  // Load RAM's own list command never becomes a program line.
  const QString program = QStringLiteral(
      "' Blink output 1 ten times\n"
      "FOR i = 1 TO 10\n"
      "    OUT 1, 1 : Pause 500\n"
      "    OUT 1, 0 : Pause 500\n"
      "NEXT i\n"
      "PRINT \"Done\"; GetPos(0); 0x1F");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // As a user would, once the console has shown what the board printed.
    EXPECT_TRUE(run_until([&] { return model.state().console_out.empty(); }));
    button(w, QStringLiteral("Load RAM"))->click();
    EXPECT_EQ(editor->toPlainText(), program);
    button(w, QStringLiteral("Write RAM"))->click();
    EXPECT_TRUE(run_until([&] { return model.state().console_interpreter.ram().size() == 6; }));
  }
  EXPECT_EQ(model.state().console_interpreter.ram().begin()->second, "' Blink output 1 ten times");
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(bin) + "/tests/forms-basic/TBasicDlg-program.png")));

  EXPECT_EQ(disconnect(), 1);
  EXPECT_EQ(dlclose(lib), 0);
  delete app;
  board.reset();
}

}  // namespace
