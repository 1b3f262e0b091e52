// What the view module's files share: the context the library opened the
// module with, and the few helpers every view uses (texts, colours, fonts).
#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "forms/controls/control.h"
#include "forms/runtime/view_module_api.h"

namespace crvn::forms::qt {

const ViewModuleContext& context();
// On the application's thread, as the loop is attached: the library's
// forms get the module's view host, and its dialogs answer the library's
// file dialogs.
void install_views();
// Where pictures go; empty: none are taken.
QString screenshot_dir();

// Model texts are UTF-8; a text that is not is 8-bit CP1252 from the core.
QString qtext(const std::string& s);
std::string utf8(const QString& s);
QColor qcolor(Color c);
// The model's font in pixels of a 96-dpi screen, with fall-backs that
// exist here.
QFont qfont(const Font& f);

}  // namespace crvn::forms::qt
