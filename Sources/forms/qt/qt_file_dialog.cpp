// Building the windows' file dialogs, and their icons by name only.
#include "forms/qt/qt_file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>

#include "forms/controls/file_dialog.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {

NameOnlyFileIcons::NameOnlyFileIcons() {
  // A folder's own icon would come from a file inside it.
  setOptions(DontUseCustomDirectoryIcons);
}

QIcon NameOnlyFileIcons::icon(const QFileInfo& info) const { return icon(info.isDir() ? Folder : File); }

QString NameOnlyFileIcons::type(const QFileInfo& info) const {
  const QMimeDatabase mime;
  if (info.isDir()) return mime.mimeTypeForName(QStringLiteral("inode/directory")).comment();
  return mime.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
}

namespace {

// A folder's name typed as the file name and confirmed opens the folder;
// Qt's dialog then keeps that name in the box, unselected, and what the
// user types next is appended to it ("sub" and "x.prm" make "subx.prm").
// Once the folder is open the box holds no name and the listing no
// selection, as after a double click.
class FileDialogView : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = name != nullptr ? name->text() : QString();
    const QString folder = QDir::cleanPath(directory().absoluteFilePath(typed));
    if (typed.isEmpty() || !QFileInfo(folder).isDir()) {
      QFileDialog::accept();
      return;
    }
    // The entry the typed name selected in the listing would stand for
    // the name once the box is empty: the folder itself.
    if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) list->clearSelection();
    name->clear();
    setDirectory(folder);
  }
};

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialog& dialog, NameOnlyFileIcons* icons) {
  // "Description|*.ext|..." to Qt's "Description (*.ext);;...".
  QStringList parts = qtext(dialog.Filter()).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
  // No folder yet: nothing is listed before the icons are in place.
  std::unique_ptr<QFileDialog> d = std::make_unique<FileDialogView>(nullptr, qtext(dialog.Title()), QString(), filters.join(QStringLiteral(";;")));
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  d->setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
  d->setIconProvider(icons);
  const bool open = dialog.DialogKind() == FileDialogKind::Open;
  d->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // The platform's defaults: a save does not ask before replacing, an open
  // takes a name that does not exist; the dialog's options say otherwise.
  d->setFileMode(open && dialog.FileMustExist() ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  d->setOption(QFileDialog::DontConfirmOverwrite, !dialog.OverwritePrompt());
  QString ext = qtext(dialog.DefaultExt());
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  d->setDefaultSuffix(ext);
  // The first folder, or the file named last time in its folder.
  const QString start = qtext(dialog.InitialDir().empty() ? dialog.FileName() : dialog.InitialDir());
  if (QFileInfo(start).isDir()) {
    d->setDirectory(start);
  } else if (!start.isEmpty()) {
    d->selectFile(start);
  }
  return d;
}

}  // namespace crvn::forms::qt
