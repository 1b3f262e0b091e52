// The file dialogs of the windows: Qt's own dialog, whose listing never
// reads a file to choose its icon or its type. Qt's default icon provider
// asks the MIME database, which opens and reads every file whose name says
// nothing of its type (no extension) to look at its first bytes, and a
// desktop's native dialog does the same: for every such entry of the
// folder shown, on the UI thread or on a thread the dialog waits for. A
// file that never answers that read (/proc/kmsg once its messages are
// read, a file on a hung network mount) would freeze every window.
#pragma once
#include <QFileDialog>
#include <QFileIconProvider>
#include <memory>

namespace crvn::forms {
class FileDialog;
}

namespace crvn::forms::qt {

// Icons and type names from what a listing already knows of an entry:
// folder or file, and its name.
class NameOnlyFileIcons : public QFileIconProvider {
 public:
  NameOnlyFileIcons();
  using QFileIconProvider::icon;
  // The standard folder or file icon; never opens the file.
  QIcon icon(const QFileInfo& info) const override;
  // The description of the type the name's extension gives (the generic
  // one without an extension); never opens the file.
  QString type(const QFileInfo& info) const override;
};

// The Qt dialog for the model's dialog: its title, filter, default
// extension, options and first folder or file, with icons (which must
// outlive the dialog) set before it lists anything.
std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialog& dialog, NameOnlyFileIcons* icons);

}  // namespace crvn::forms::qt
