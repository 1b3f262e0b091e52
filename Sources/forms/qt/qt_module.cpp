// The module's entry point and its stand-ins for the library's globals:
// the module holds a copy of the models' code, and every global that code
// reaches is routed to the library's own through the context.
#include "forms/qt/qt_module.h"

#include <QApplication>
#include <QStringDecoder>

#include "forms/qt/qt_attach.h"
#include "forms/qt/qt_nested_loop.h"
#include "forms/qt/qt_own_application.h"
#include "forms/qt/qt_view_host.h"
#include "forms/runtime/view_host.h"
#include "forms/runtime/window_registry.h"

namespace crvn::forms {

namespace {
ViewModuleContext g_context;
qt::QtViewHost* g_host = nullptr;
}  // namespace

// The module's copy of the form code registers forms in the library's
// registry and asks the module's own view host.
void register_form(Form* form) { g_context.register_form(form); }
void unregister_form(Form* form) { g_context.unregister_form(form); }
ViewHost* view_host() { return g_host; }
ViewHost* loaded_view_host() { return g_host; }
void set_view_host(ViewHost* host) { (void)host; }

namespace qt {

const ViewModuleContext& context() { return g_context; }

void install_views() {
  if (g_context.install_view_host != nullptr) g_context.install_view_host(g_host);
  g_context.set_file_dialog_answerer([](FileDialog& d) { return g_host->run_file_dialog(d); });
}
QString screenshot_dir() { return g_context.screenshot_dir != nullptr ? QString::fromUtf8(g_context.screenshot_dir) : QString(); }

QString qtext(const std::string& s) {
  // Valid UTF-8 as it is (a U+FFFD it holds included); 8-bit text otherwise.
  QStringDecoder utf8_decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString u = utf8_decoder.decode(QByteArrayView(s.data(), qsizetype(s.size())));
  if (!utf8_decoder.hasError()) return u;
  return QString::fromLatin1(s.data(), int(s.size()));
}

std::string utf8(const QString& s) { return s.toStdString(); }

QColor qcolor(Color c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

QFont qfont(const Font& f) {
  QFont q;
  const bool mono = f.name.find("Courier") != std::string::npos;
  q.setFamilies({QString::fromStdString(f.name), mono ? QStringLiteral("DejaVu Sans Mono")
                                                      : QStringLiteral("DejaVu Sans Condensed"),
                 QStringLiteral("DejaVu Sans")});
  q.setPixelSize(f.size * 96 / 72 > 0 ? (f.size * 96 + 36) / 72 : 11);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  return q;
}

}  // namespace qt
}  // namespace crvn::forms

extern "C" __attribute__((visibility("default"))) crvn::forms::ViewHost* crvn2_views_open(
    const crvn::forms::ViewModuleContext* context) {
  using namespace crvn::forms;
  if (context == nullptr || context->version != kViewModuleVersion) return nullptr;
  try {
    g_context = *context;
    if (g_host == nullptr) g_host = new qt::QtViewHost();
    if (qt::open_loop(context->no_wait, context->host_uses_qt) == qt::Attach::refused) return nullptr;
    qt::NestedLoop::allow();  // refused since the last unload
    return g_host;
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) bool crvn2_views_settle() {
  try {
    return crvn::forms::qt::settle_loop();
  } catch (...) {
    return false;
  }
}

extern "C" __attribute__((visibility("default"))) bool crvn2_views_cancel() { return crvn::forms::qt::cancel_loop(); }

extern "C" __attribute__((visibility("default"))) void crvn2_views_exit() {
  try {
    crvn::forms::qt::park_own_application_for_exit();
  } catch (...) {
  }
}
