// The proxy credential dialog and its hand-over between the transfer's
// thread and the interface thread.
#include "qt/qt_proxy_prompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <condition_variable>

#include "app/string_table.h"
#include "app/text_format.h"

namespace downloader::qt {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A label that shows outside text as it is: no rich text, no links.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// What the two threads share: the dialog's outcome and the means to end it.
struct QtProxyPrompt::Answer {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  bool given = false;
  dl::platform::ProxyCredentials credentials;
  QPointer<QDialog> dialog;  // interface thread only

  void finish(bool accepted, dl::platform::ProxyCredentials given_credentials) {
    std::lock_guard<std::mutex> lock(mutex);
    if (done) return;
    done = true;
    given = accepted;
    credentials = std::move(given_credentials);
    done_signal.notify_all();
  }
};

namespace {

// Builds and shows the credential dialog for the answer; refused says the
// credentials given last (for user) were not accepted.
void ShowPromptDialog(const std::shared_ptr<QtProxyPrompt::Answer>& answer, const std::string& host,
                      const std::string& realm, bool refused, const std::string& user_name) {
  auto* dialog = new QDialog();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(Q(LoadResourceString(kStrProxyTitle)));
  auto* layout = new QVBoxLayout(dialog);
  if (refused) {
    QLabel* refusal = PlainLabel(Q(LoadResourceString(kStrProxyRefused)), dialog);
    refusal->setObjectName("refused");
    layout->addWidget(refusal);
  }
  layout->addWidget(PlainLabel(Q(FormatResource(kStrProxyTextFmt, {host})), dialog));
  if (!realm.empty()) layout->addWidget(PlainLabel(Q(FormatResource(kStrProxyRealmFmt, {realm})), dialog));
  auto* form = new QFormLayout;
  auto* user = new QLineEdit(Q(user_name), dialog);
  user->setObjectName("user");
  auto* password = new QLineEdit(dialog);
  password->setObjectName("password");
  password->setEchoMode(QLineEdit::Password);
  form->addRow(Q(LoadResourceString(kStrProxyUser)), user);
  form->addRow(Q(LoadResourceString(kStrProxyPassword)), password);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(Q(LoadResourceString(kStrButtonOk)), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(Q(LoadResourceString(kStrCancel)), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(dialog, &QDialog::finished, dialog, [answer, user, password](int result) {
    dl::platform::ProxyCredentials given;
    if (result == QDialog::Accepted) {
      given.user = user->text().toStdString();
      given.password = password->text().toStdString();
    }
    password->clear();
    answer->finish(result == QDialog::Accepted, std::move(given));
  });
  answer->dialog = dialog;
  dialog->setMinimumWidth(380);
  // After a refusal the name stays; the password is what to type again.
  if (user_name.empty()) {
    user->setFocus();
  } else {
    password->setFocus();
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

// Ends the answer's wait without credentials and closes its dialog.
void Decline(const std::shared_ptr<QtProxyPrompt::Answer>& answer) {
  answer->finish(false, {});
  QMetaObject::invokeMethod(
      qApp, [answer] { if (answer->dialog) answer->dialog->close(); }, Qt::QueuedConnection);
}

}  // namespace

bool QtProxyPrompt::ask(const dl::platform::ProxyChallenge& challenge,
                        const dl::platform::ProxyPromptCancel& cancel,
                        dl::platform::ProxyCredentials* credentials) {
  auto answer = std::make_shared<Answer>();
  bool refused = false;
  std::string user_name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (have_last_ && last_session_ != cancel.session_serial()) {
      last_session_ = cancel.session_serial();
      *credentials = last_;
      return true;
    }
    if (stopped_ || qApp == nullptr) return false;
    // The same session meets the demand again: what it was given last was
    // not accepted.
    refused = have_last_;
    if (refused) user_name = last_.user;
    open_ = answer;
  }
  const std::string host = challenge.target_host;
  const std::string realm = challenge.realm;
  QMetaObject::invokeMethod(
      qApp,
      [answer, host, realm, refused, user_name] {
        {
          std::lock_guard<std::mutex> lock(answer->mutex);
          if (answer->done) return;  // aborted before the dialog came up
        }
        ShowPromptDialog(answer, host, realm, refused, user_name);
      },
      Qt::QueuedConnection);

  for (;;) {
    {
      std::unique_lock<std::mutex> lock(answer->mutex);
      if (answer->done_signal.wait_for(lock, std::chrono::milliseconds(50), [&] { return answer->done; })) break;
    }
    if (cancel.cancelled()) {
      // The dialog of an aborted transfer goes away.
      Decline(answer);
      break;
    }
  }
  std::lock_guard<std::mutex> keep(mutex_);
  if (open_ == answer) open_.reset();
  std::lock_guard<std::mutex> lock(answer->mutex);
  if (!answer->given || cancel.cancelled()) return false;
  *credentials = answer->credentials;
  last_ = answer->credentials;
  have_last_ = true;
  last_session_ = cancel.session_serial();
  return true;
}

void QtProxyPrompt::stop_asking() {
  std::shared_ptr<Answer> open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    open = std::move(open_);
  }
  if (open) Decline(open);
}

}  // namespace downloader::qt
