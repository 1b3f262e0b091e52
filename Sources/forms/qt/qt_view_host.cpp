// Showing, hiding, the modal loop and the pictures of the windows.
#include "forms/qt/qt_view_host.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "forms/controls/form.h"
#include "forms/qt/qt_file_dialog.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"
#include "forms/qt/qt_nested_loop.h"
#include "forms/qt/qt_window_texts.h"
#include "platform/file_replace.h"
#include "platform/ui_port.h"

namespace crvn::forms::qt {

namespace {

// How long a modal dialog stays up before its picture when pictures are
// taken: its timers run a few ticks meanwhile.
constexpr int kModalPictureMs = 600;

bool offscreen() { return QGuiApplication::platformName() == QStringLiteral("offscreen"); }

// The answer of a box nobody can see: as a user who closes it.
int closed_answer(uint32_t flags) {
  switch (flags & 0xFu) {
    case platform::kMbOkCancel:
    case platform::kMbYesNoCancel:
    case platform::kMbRetryCancel: return platform::kIdCancel;
    case platform::kMbYesNo: return platform::kIdNo;
    case platform::kMbAbortRetryIgnore: return platform::kIdAbort;
    default: return platform::kIdOk;
  }
}

// A button of a message box: its answer and its caption.
struct Choice {
  QMessageBox::StandardButton button;
  int answer;
  const char* caption;
};
const Choice kChoiceOk{QMessageBox::Ok, platform::kIdOk, "OK"};
const Choice kChoiceCancel{QMessageBox::Cancel, platform::kIdCancel, "Annuler"};
const Choice kChoiceYes{QMessageBox::Yes, platform::kIdYes, "&Oui"};
const Choice kChoiceNo{QMessageBox::No, platform::kIdNo, "&Non"};
const Choice kChoiceAbort{QMessageBox::Abort, platform::kIdAbort, "&Abandonner"};
const Choice kChoiceRetry{QMessageBox::Retry, platform::kIdRetry, "&Réessayer"};
const Choice kChoiceIgnore{QMessageBox::Ignore, platform::kIdIgnore, "&Ignorer"};

// The buttons of each kind of box, in the order they show.
const Choice kOkCancel[] = {kChoiceOk, kChoiceCancel};
const Choice kAbortRetryIgnore[] = {kChoiceAbort, kChoiceRetry, kChoiceIgnore};
const Choice kYesNoCancel[] = {kChoiceYes, kChoiceNo, kChoiceCancel};
const Choice kYesNo[] = {kChoiceYes, kChoiceNo};
const Choice kRetryCancel[] = {kChoiceRetry, kChoiceCancel};
const Choice kOkOnly[] = {kChoiceOk};

struct Choices {
  const Choice* first;
  const Choice* last;
  const Choice* begin() const { return first; }
  const Choice* end() const { return last; }
};

template <size_t N>
Choices all_of(const Choice (&set)[N]) {
  return {set, set + N};
}

Choices choices_of(unsigned kind) {
  switch (kind) {
    case platform::kMbOkCancel: return all_of(kOkCancel);
    case platform::kMbAbortRetryIgnore: return all_of(kAbortRetryIgnore);
    case platform::kMbYesNoCancel: return all_of(kYesNoCancel);
    case platform::kMbYesNo: return all_of(kYesNo);
    case platform::kMbRetryCancel: return all_of(kRetryCancel);
    default: return all_of(kOkOnly);
  }
}

}  // namespace

FormView* QtViewHost::view_of(Form& form, bool create) {
  auto* view = static_cast<FormView*>(form.view_data());
  if (view == nullptr && create) view = new FormView(form);
  return view;
}

void QtViewHost::show(Form& form) {
  FormView* view = view_of(form, true);
  // A modal form is shown as one: the platform takes a window's modality
  // when it maps it, so it is set before, never on a shown window. While
  // it is up the library's other windows (and the host's) take no input.
  if (!view->isVisible()) view->setWindowModality(form.Modal() ? Qt::ApplicationModal : Qt::NonModal);
  view->show_window();
}

void QtViewHost::hide(Form& form) {
  if (FormView* view = view_of(form, false)) view->hide();
}

bool QtViewHost::run_modal(Form& form) {
  if (!NestedLoop::allowed()) return false;  // ends as cancelled
  FormView* view = view_of(form, true);
  show(form);  // shown by the model's ShowModal already
  QEventLoop loop;
  view->set_modal_loop(&loop);
  NestedLoop nested([&form] { form.EndModal(); });  // the unload: cancelled for good
  if (!screenshot_dir().isEmpty()) {
    QTimer::singleShot(kModalPictureMs, &loop, [this, view, &form] {
      save_picture(view, QString::fromStdString(form.ClassName()));
      form.SetModalResult(kMrCancel);
    });
  }
  while (!form.ModalStep()) {
    if (form.ModalResult() == kMrNone) loop.exec();
  }
  view->set_modal_loop(nullptr);
  return true;
}

void QtViewHost::destroy(Form& form) { delete view_of(form, false); }

void QtViewHost::screenshot(Form& form, const std::string& name) {
  if (screenshot_dir().isEmpty()) return;
  save_picture(view_of(form, true), QString::fromStdString(name));
}

void QtViewHost::save_picture(FormView* view, const QString& name) {
  if (view == nullptr) return;
  view->sync_all();
  QDir().mkpath(screenshot_dir());
  const QString path = screenshot_dir() + QLatin1Char('/') + name + QStringLiteral(".png");
  // Encoded in memory, then put in place as every file the library writes
  // is: a FIFO or a device at the name is never opened, never waited on.
  QByteArray png;
  QBuffer buffer(&png);
  const bool encoded = buffer.open(QIODevice::WriteOnly) && view->grab().save(&buffer, "PNG");
  if (!encoded || !platform::ReplaceFileContents(QFile::encodeName(path).toStdString(),
                                                 std::string_view(png.constData(), static_cast<size_t>(png.size()))))
    std::fprintf(stderr, "CRVN2: could not write %s\n", path.toLocal8Bit().constData());
}

int QtViewHost::message_box(const std::string& text_, const std::string& caption, uint32_t flags) {
  if (offscreen() || !NestedLoop::allowed()) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text_.c_str());
    return closed_answer(flags);
  }
  const WindowTexts texts;
  QMessageBox box;
  box.setAttribute(Qt::WA_QuitOnClose, false);
  box.setWindowTitle(qtext(caption));
  box.setText(qtext(text_));
  switch (flags & 0xF0u) {
    case platform::kMbIconError: box.setIcon(QMessageBox::Critical); break;
    case platform::kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case platform::kMbIconWarning: box.setIcon(QMessageBox::Warning); break;
    case platform::kMbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const Choices choices = choices_of(flags & 0xFu);
  QMessageBox::StandardButtons buttons;
  for (const Choice& c : choices) buttons |= c.button;
  box.setStandardButtons(buttons);
  // The library's boxes speak French whatever the user's locale, as their
  // captions and texts do: the buttons carry the platform's French words.
  for (const Choice& c : choices) box.button(c.button)->setText(QString::fromUtf8(c.caption));
  NestedLoop nested([&box] { box.reject(); });
  const int chosen = box.exec();
  for (const Choice& c : choices) {
    if (chosen == c.button) return c.answer;
  }
  return closed_answer(flags);
}

void QtViewHost::end_nested_loops() { NestedLoop::end_all(); }

std::string QtViewHost::run_file_dialog(FileDialog& dialog) {
  if (offscreen() || !NestedLoop::allowed()) return {};
  const WindowTexts texts;
  NameOnlyFileIcons icons;  // declared first: outlives the dialog
  const std::unique_ptr<QFileDialog> d = MakeFileDialog(dialog, &icons);
  NestedLoop nested([&d] { d->reject(); });
  if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty()) return {};
  return utf8(d->selectedFiles().first());
}

}  // namespace crvn::forms::qt
