// Loads Qt's base translations ("qtbase_<language>.qm" from Qt's
// translations folder, Debian's qt6-translations-l10n) once, for the
// system locale; an English or unknown locale has none and Qt's own
// English texts stay.
#include "forms/qt/qt_window_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace crvn::forms::qt {
namespace {

// Null when no translation fits the locale. Made on the UI thread the first
// time and kept for the process (never torn down at exit; see the design's
// "process exit" rule).
QTranslator* Translator() {
  static QTranslator* translator = [] {
    auto* t = new QTranslator();
    if (t->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      return t;
    }
    delete t;
    return static_cast<QTranslator*>(nullptr);
  }();
  return translator;
}

}  // namespace

WindowTexts::WindowTexts() {
  if (QTranslator* t = Translator()) installed_ = QCoreApplication::installTranslator(t);
}

WindowTexts::~WindowTexts() {
  if (installed_) QCoreApplication::removeTranslator(Translator());
}

}  // namespace crvn::forms::qt
