// A host that runs a Qt application loads the real library: the library's
// windows become widgets of the host's application, served by the host's
// GUI thread (the export returns with the window shown, no second
// application), and the unload takes them away again.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace {

QWidget* window_titled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == title) return w;
  }
  return nullptr;
}

TEST(HostQt, TheLibrarysWindowsLiveInTheHostsApplication) {
  const char* bin = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  int argc = 1;
  char arg0[] = "host";
  char* argv[] = {arg0, nullptr};
  auto* app = new QApplication(argc, argv);
  void* lib = dlopen((std::string(bin) + "/Sources/libCRVN2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto bits = reinterpret_cast<void (*)()>(dlsym(lib, "_CRVN_UserMBBitDlg"));
  ASSERT_NE(bits, nullptr);
  bits();  // from the GUI thread: done when it returns
  EXPECT_EQ(QCoreApplication::instance(), app);
  QWidget* w = window_titled(QStringLiteral("Bits Modbus Utilisateur"));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->size(), QSize(405, 249));  // the grid's width decides the window's
  EXPECT_EQ(dlclose(lib), 0);
  EXPECT_EQ(window_titled(QStringLiteral("Bits Modbus Utilisateur")), nullptr);
  QCoreApplication::processEvents();  // nothing of the library runs any more
  delete app;
}

}  // namespace
