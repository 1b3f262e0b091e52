// The keep, delete or resume question as a Qt dialog.
#include "qt/qt_cancel_question.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace downloader::qt {

QtCancelQuestion::QtCancelQuestion(const CancelMessageBox& question, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(question.title()));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(QString::fromStdString(question.text()), this);
  text->setWordWrap(true);
  text->setMinimumWidth(420);
  auto* keep = new QPushButton(QString::fromStdString(question.keep_text()), this);
  auto* remove = new QPushButton(QString::fromStdString(question.delete_text()), this);
  auto* resume = new QPushButton(QString::fromStdString(question.resume_text()), this);
  // With auto-default off on Keep and Delete, Enter still chooses Resume while one of them has
  // focus.
  keep->setAutoDefault(false);
  remove->setAutoDefault(false);
  resume->setDefault(true);
  // Each button ends the dialog with the code its CancelMessageBox handler gives, which becomes
  // the result of exec().
  connect(keep, &QPushButton::clicked, this, [this] { done(CancelMessageBox::OnKeep()); });
  connect(remove, &QPushButton::clicked, this, [this] { done(CancelMessageBox::OnDelete()); });
  connect(resume, &QPushButton::clicked, this, [this] { done(CancelMessageBox::OnResume()); });

  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  // Stretch factor 1 gives the wrapped text all spare width, leaving the icon at its 32-pixel
  // size.
  top->addWidget(text, 1);
  auto* buttons = new QHBoxLayout;
  // The stretch pushes the three buttons to the right edge.
  buttons->addStretch(1);
  buttons->addWidget(keep);
  buttons->addWidget(remove);
  buttons->addWidget(resume);
  // Constructed with this as parent, the layout is installed on the dialog, and the nested layouts
  // and their widgets come under it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

}  // namespace downloader::qt
