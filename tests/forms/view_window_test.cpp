// The windows' places and file dialogs offscreen:
// a window the model places partly off the screen is moved onto it, one
// that fits stays where the model put it; a file dialog's listing names
// every file's type from its name, never from its contents.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

#include "forms/controls/file_dialog.h"
#include "forms/qt/qt_file_dialog.h"
#include "temp_dir.h"
#include "view_fixture.h"

namespace crvn::forms {
namespace {

TEST_F(Views, AWindowThatWouldStickOutIsMovedFullyOntoTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.topLeft(), QPoint(0, 0));
  // The frame counts: what the screen leaves for a window's client area.
  host_->show(form_);
  const QWidget* window = static_cast<qt::FormView*>(form_.view_data());
  ASSERT_NE(window, nullptr);
  const QSize frame = window->frameGeometry().size() - window->size();
  host_->hide(form_);
  const int w = screen.width() - frame.width(), h = screen.height() - frame.height();
  ASSERT_LT(w, 1323 + 596) << "the offscreen platform's screen is narrower than the editor's place needs";
  struct Case {
    const char* what;
    QRect model;   // place and client size the model gives
    QPoint shown;  // where the window goes
  };
  const Case cases[] = {
      {"fits: kept", {10, 20, 400, 300}, {10, 20}},
      {"touches the edges: kept", {w - 400, h - 300, 400, 300}, {w - 400, h - 300}},
      {"past the right edge (the user-EEPROM editor's place)", {1323, 159, 596, 432}, {w - 596, 159}},
      {"past the bottom", {30, h - 100, 400, 300}, {30, h - 300}},
      {"before the left and top edges", {-50, -20, 400, 300}, {0, 0}},
      {"larger than the screen: its top-left corner on it", {100, 100, w + 200, h + 100}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_.SetBounds(c.model.x(), c.model.y(), c.model.width(), c.model.height());
    host_->show(form_);
    auto* view = static_cast<qt::FormView*>(form_.view_data());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pos(), c.shown) << "the frame's top-left corner";
    EXPECT_EQ(view->size(), c.model.size());
    EXPECT_EQ(form_.Left(), c.model.x()) << "the model keeps its own place";
    host_->hide(form_);
  }
}

// The type a listing shows for the file called name in the folder a dialog
// for path opens in, once the folder is listed.
QString ListedType(const FileDialog& model, const QString& folder, const QString& name) {
  qt::NameOnlyFileIcons icons;
  const std::unique_ptr<QFileDialog> d = qt::MakeFileDialog(model, &icons);
  d->setViewMode(QFileDialog::Detail);
  auto* files = d->findChild<QFileSystemModel*>();
  if (files == nullptr) return QStringLiteral("no listing");
  QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
  d->show();
  while (files->rowCount(files->index(folder)) == 0 || !files->index(folder + "/" + name).isValid()) {
    if (!loaded.wait()) return QStringLiteral("not listed");
  }
  const QModelIndex entry = files->index(folder + "/" + name);
  return files->data(entry.siblingAtColumn(2)).toString();
}

// A folder's name typed and confirmed opens the folder and leaves no name
// behind for the next keys to be appended to; a file's name typed after it
// is the name chosen, in that folder.
TEST_F(Views, AFolderTypedAsTheNameOpensItAndLeavesTheNameEmpty) {
  testing::TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("sub")));
  FileDialog model("SaveDialog1", FileDialogKind::Save);
  model.SetFilter("Tous|*");
  model.SetFileName(dir.file("old.prm"));
  qt::NameOnlyFileIcons icons;
  const std::unique_ptr<QFileDialog> d = qt::MakeFileDialog(model, &icons);
  d->show();
  auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("old.prm"));
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("sub"));
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->directory().absolutePath(), folder + QStringLiteral("/sub"));
  EXPECT_EQ(name->text(), QString());
  QSignalSpy chosen(d.get(), &QFileDialog::fileSelected);
  QTest::keyClicks(name, QStringLiteral("x.prm"));
  EXPECT_EQ(name->text(), QStringLiteral("x.prm"));
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0][0].toString(), folder + QStringLiteral("/sub/x.prm"));
}

TEST_F(Views, AFileDialogNamesTypesFromNamesNeverFromContents) {
  testing::TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  // A name without an extension: only its first bytes would say "PDF".
  QFile pdf(folder + "/sample");
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1.4\n");
  pdf.close();
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  FileDialog model("OpenDialog1", FileDialogKind::Open);
  model.SetFilter("Tous|*");
  model.SetDefaultExt(".prm");
  model.SetFileName(dir.file("x.prm"));  // the name refused last time, in its folder
  // Qt's own provider reads the file: the case tells something.
  QFileIconProvider qt_icons;
  ASSERT_TRUE(qt_icons.type(QFileInfo(folder + "/sample")).contains(QStringLiteral("PDF")));

  const QString type = ListedType(model, folder, QStringLiteral("sample"));
  EXPECT_FALSE(type.contains(QStringLiteral("PDF"))) << type.toStdString();
  EXPECT_EQ(type, qt::NameOnlyFileIcons().type(QFileInfo(folder + "/other-sample")));
  // Nobody writes into the FIFO: asking for its type and icon returns.
  const qt::NameOnlyFileIcons icons;
  EXPECT_FALSE(icons.type(QFileInfo(folder + "/pipe")).isEmpty());
  EXPECT_FALSE(icons.icon(QFileInfo(folder + "/pipe")).isNull());
}

}  // namespace
}  // namespace crvn::forms
