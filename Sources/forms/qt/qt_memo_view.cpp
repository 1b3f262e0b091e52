// The views of the memos: the code memo coloured by the model's tokeniser,
// with completion from its templates and its parameter hints as tool tips.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolTip>

#include "forms/controls/memo.h"
#include "forms/qt/qt_control_views.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {
namespace {

// ---- memos ----

class Highlighter : public QSyntaxHighlighter {
 public:
  Highlighter(QTextDocument* doc, CodeMemo& memo) : QSyntaxHighlighter(doc), memo_(memo) {}

 protected:
  void highlightBlock(const QString& line) override {
    const Tokenizer& t = memo_.GetTokenizer();
    if (!t) return;
    int state = previousBlockState() < 0 ? 0 : previousBlockState();
    const std::string bytes = utf8(line);
    const std::vector<Token> tokens = t(bytes, state);
    setCurrentBlockState(state);
    for (const Token& tok : tokens) {
      if (tok.start < 0 || tok.length <= 0 || size_t(tok.start) > bytes.size()) continue;
      // Byte offsets to characters of the line.
      const int from = QString::fromUtf8(bytes.data(), tok.start).size();
      const size_t end = std::min(bytes.size(), size_t(tok.start) + size_t(tok.length));
      const int length = QString::fromUtf8(bytes.data() + tok.start, int(end - tok.start)).size();
      const TokenFormat& f = memo_.Format(tok.kind);
      QTextCharFormat fmt;
      fmt.setForeground(qcolor(f.color));
      if (f.bold) fmt.setFontWeight(QFont::Bold);
      fmt.setFontItalic(f.italic);
      if (f.background != kClDefault) fmt.setBackground(qcolor(f.background));
      setFormat(from, length, fmt);
    }
  }

 private:
  CodeMemo& memo_;
};

// A plain-text edit with a line-number gutter of the code memo's digits.
class CodeEdit : public QPlainTextEdit {
 public:
  explicit CodeEdit(QWidget* parent) : QPlainTextEdit(parent), gutter_(new Gutter(this)) {
    gutter_->setObjectName(QStringLiteral("gutter"));
    // The numbers of lines that went are painted over at once, wherever
    // the text changed.
    QObject::connect(this, &QPlainTextEdit::blockCountChanged, this, [this] {
      update_margin();
      gutter_->update();
    });
    QObject::connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
      if (dy != 0) gutter_->scroll(0, dy); else gutter_->update(0, r.y(), gutter_->width(), r.height());
    });
  }
  void set_digits(int d) {
    digits_ = d;
    update_margin();
  }
  void refresh_gutter() { gutter_->update(); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    gutter_->setGeometry(cr.left(), cr.top(), margin(), cr.height());
  }

 private:
  class Gutter : public QWidget {
   public:
    explicit Gutter(CodeEdit* edit) : QWidget(edit), edit_(edit) {}

   protected:
    void paintEvent(QPaintEvent* e) override { edit_->paint_gutter(e->rect()); }

   private:
    CodeEdit* edit_;
  };

  int margin() const { return digits_ > 0 ? 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits_ : 0; }
  void update_margin() {
    setViewportMargins(margin(), 0, 0, 0);
    gutter_->setVisible(digits_ > 0);
  }
  void paint_gutter(const QRect& area) {
    QPainter p(gutter_);
    p.fillRect(area, QColor(240, 240, 240));
    p.setPen(Qt::gray);
    QTextBlock block = firstVisibleBlock();
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= area.bottom()) {
      const int height = int(blockBoundingRect(block).height());
      if (block.isVisible() && top + height >= area.top()) {
        p.drawText(0, top, gutter_->width() - 3, fontMetrics().height(), Qt::AlignRight,
                   QString::number(block.blockNumber() + 1));
      }
      block = block.next();
      top += height;
    }
  }

  Gutter* gutter_;
  int digits_ = 0;
};

// Model positions (code points) to the document's (UTF-16 units) and back;
// the model's empty line after the last is the document's end.
int doc_position(const QTextDocument& d, TextPos p) {
  const QTextBlock b = d.findBlockByNumber(p.line);
  if (!b.isValid()) return d.characterCount() - 1;
  const QString t = b.text();
  int i = 0;
  for (int n = 0; n < p.col && i < t.size(); ++n) i += t[i].isHighSurrogate() && i + 1 < t.size() ? 2 : 1;
  return b.position() + i;
}

TextPos text_pos(const QTextDocument& d, int position) {
  const QTextBlock b = d.findBlock(position);
  return {b.blockNumber(), int(b.text().left(position - b.position()).toUcs4().size())};
}

// A memo's view. The model edits its text: typed keys, Return, Backspace,
// Delete, paste and cut go to it and replace its selection, which is the
// widget's (handed over at every move of the widget's cursor). What the
// widget still edits itself reaches the model as the whole new text.
class MemoView : public ControlView {
 public:
  MemoView(FormView& f, Memo& m, QWidget* p)
      : ControlView(f, m, m.kind() == ControlKind::CodeMemo ? new CodeEdit(p) : new QPlainTextEdit(p)), memo_(m) {
    auto* w = edit();
    QObject::connect(w, &QPlainTextEdit::textChanged, this, [this] {
      if (mirroring_) return;
      const TextSel sel = widget_sel();
      memo_.UserType(utf8(edit()->toPlainText()));
      memo_.UserSetSel(sel);
    });
    QObject::connect(w, &QPlainTextEdit::cursorPositionChanged, this, [this] { hand_selection(); });
    QObject::connect(w, &QPlainTextEdit::selectionChanged, this, [this] { hand_selection(); });
    if (m.kind() == ControlKind::CodeMemo) {
      auto& code = static_cast<CodeMemo&>(m);
      highlighter_ = new Highlighter(w->document(), code);
      popup_ = new QListWidget(w);
      // A list beside the caret that never takes the focus or the keys: the
      // editor keeps them and steers the list.
      popup_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
      popup_->setAttribute(Qt::WA_ShowWithoutActivating);
      popup_->setFocusPolicy(Qt::NoFocus);
      popup_->setSelectionMode(QAbstractItemView::SingleSelection);
      QObject::connect(popup_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        complete(item->text());
      });
    }
  }

  void mirror(Change what) override {
    ControlView::mirror(what);
    mirroring_ = true;
    auto* w = edit();
    w->setReadOnly(memo_.ReadOnly());
    w->setLineWrapMode(memo_.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const ScrollBars sb = memo_.GetScrollBars();
    const bool h = sb == ScrollBars::Horizontal || sb == ScrollBars::Both;
    const bool v = sb == ScrollBars::Vertical || sb == ScrollBars::Both;
    w->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    w->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    const std::vector<std::string>& lines = memo_.Lines();
    if (memo_.Log() == shown_log_) {
      // Nothing changed in the text.
    } else if (!show_appended(w, lines)) {
      // Lines only added at the end (a status memo) are appended.
      const bool appended = lines.size() > shown_.size() && std::equal(shown_.begin(), shown_.end(), lines.begin());
      if (appended && !shown_.empty()) {
        for (size_t i = shown_.size(); i < lines.size(); ++i) w->appendPlainText(qtext(lines[i]));
      } else {
        w->setPlainText(qtext(memo_.Text()));
      }
      shown_ = lines;
    }
    shown_log_ = memo_.Log();
    if (!(widget_sel() == memo_.Sel())) {
      const QTextDocument& d = *w->document();
      QTextCursor c(w->document());
      c.setPosition(doc_position(d, memo_.Sel().anchor));
      c.setPosition(doc_position(d, memo_.Sel().caret), QTextCursor::KeepAnchor);
      w->setTextCursor(c);
    }
    w->ensureCursorVisible();
    if (popup_ != nullptr) {
      if (highlighter_ != nullptr && (what == Change::Style)) highlighter_->rehighlight();
      auto* code = static_cast<CodeEdit*>(w);
      code->set_digits(static_cast<CodeMemo&>(memo_).GutterDigits());
      if (what == Change::Text) code->refresh_gutter();
    }
    mirroring_ = false;
  }

 protected:
  bool model_types() const override { return true; }
  bool multiline() const override { return true; }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (popup_ != nullptr && popup_->isVisible()) {
      if (e->type() == QEvent::KeyPress && steer(static_cast<QKeyEvent*>(e))) return true;
      if (e->type() == QEvent::FocusOut || e->type() == QEvent::Hide || e->type() == QEvent::MouseButtonPress) {
        popup_->hide();
      }
    }
    if (e->type() == QEvent::KeyPress && clipboard_key(static_cast<QKeyEvent*>(e))) return true;
    const bool handled = ControlView::eventFilter(o, e);
    if (e->type() == QEvent::KeyPress && popup_ != nullptr) after_key(static_cast<QKeyEvent*>(e));
    return handled;
  }

 private:
  QPlainTextEdit* edit() const { return static_cast<QPlainTextEdit*>(widget()); }

  TextSel widget_sel() const {
    const QTextCursor c = edit()->textCursor();
    const QTextDocument& d = *edit()->document();
    return {text_pos(d, c.anchor()), text_pos(d, c.position())};
  }

  void hand_selection() {
    if (!mirroring_) memo_.UserSetSel(widget_sel());
  }

  // Cut and paste are the model's edits of its selection (after its key
  // handlers, which may swallow the key); copy is the widget's.
  bool clipboard_key(QKeyEvent* k) {
    const bool cut = k->matches(QKeySequence::Cut), paste = k->matches(QKeySequence::Paste);
    if ((!cut && !paste) || memo_.ReadOnly()) return false;
    const uint16_t vk = virtual_key(k->key());
    if (vk != 0 && memo_.UserKeyDown(vk, key_shift_state(*k)) == 0) return true;
    if (cut) {
      if (!memo_.Sel().Empty()) QApplication::clipboard()->setText(qtext(memo_.SelText()));
      memo_.UserInsert("");
    } else {
      memo_.UserInsert(utf8(QApplication::clipboard()->text()));
    }
    return true;
  }

  // Lines only appended and dropped from the start since the last mirror
  // (a status memo): the dropped blocks go and the new lines come in one
  // insertion, so a line that fell out before it was shown is never laid
  // out. False when the whole text must be shown again.
  bool show_appended(QPlainTextEdit* w, const std::vector<std::string>& lines) {
    const Memo::LineLog& log = memo_.Log();
    if (log.rewrites != shown_log_.rewrites || shown_.empty()) return false;
    const size_t drop = static_cast<size_t>(std::min<uint64_t>(log.dropped - shown_log_.dropped, shown_.size()));
    const size_t kept = shown_.size() - drop;
    if (kept == 0 || kept > lines.size()) return false;
    // Code keeps no undo history of its own appends (it would grow forever).
    QTextDocument* doc = w->document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    if (drop != 0) {
      c.movePosition(QTextCursor::Start);
      c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(drop));
      c.removeSelectedText();
    }
    if (kept < lines.size()) {
      std::string added;
      for (size_t i = kept; i < lines.size(); ++i) (added += '\n') += lines[i];
      c.movePosition(QTextCursor::End);
      c.insertText(qtext(added));
    }
    c.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    shown_.erase(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(drop));
    shown_.insert(shown_.end(), lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
    return true;
  }

  // The word before the caret.
  QString word_before() const {
    const QTextCursor c = edit()->textCursor();
    const QString line = c.block().text().left(c.positionInBlock());
    int i = line.size();
    while (i > 0 && (line[i - 1].isLetterOrNumber() || line[i - 1] == QLatin1Char('_'))) --i;
    return line.mid(i);
  }

  void after_key(QKeyEvent* k) {
    auto& code = static_cast<CodeMemo&>(memo_);
    const QString t = k->text();
    if (k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control || k->key() == Qt::Key_Alt ||
        k->key() == Qt::Key_AltGr || k->key() == Qt::Key_Meta || k->key() == Qt::Key_CapsLock) {
      return;
    }
    // Only what types or deletes changes the word: a caret move, Escape or
    // a key of its own (Shift, Ctrl) leaves the list closed.
    if (k->key() != Qt::Key_Backspace && (t.isEmpty() || !t[0].isPrint())) {
      popup_->hide();
      return;
    }
    if (t == QStringLiteral("(")) {
      popup_->hide();
      // The parameter hint of the word before the bracket.
      QTextCursor c = edit()->textCursor();
      c.movePosition(QTextCursor::Left);
      QString line = c.block().text().left(c.positionInBlock());
      int i = line.size();
      while (i > 0 && line[i - 1].isLetterOrNumber()) --i;
      const std::string hint = code.ParameterHintFor(utf8(line.mid(i)));
      if (!hint.empty()) QToolTip::showText(edit()->mapToGlobal(edit()->cursorRect().bottomLeft()), qtext(hint), edit());
      return;
    }
    if (!code.AutoCompletion()) return;
    // The list opens by itself from the third character of a word: shorter
    // words are mostly the program's own names (i, x, ai), and a list under
    // them would only cover the next line.
    const QString prefix = word_before();
    if (prefix.size() < 3 || (k->modifiers() & Qt::ControlModifier)) {
      popup_->hide();
      return;
    }
    // The templates the word begins, in their order; none, or a word that
    // is a template already: no list.
    QStringList names;
    for (const CompletionTemplate* t : code.CompletionsFor(utf8(prefix))) names << qtext(t->name);
    if (names.isEmpty() || names.contains(prefix, Qt::CaseInsensitive)) {
      popup_->hide();
      return;
    }
    QStringList shown;
    for (int i = 0; i < popup_->count(); ++i) shown << popup_->item(i)->text();
    if (shown != names) {
      popup_->clear();
      popup_->addItems(names);
    }
    // Nothing is picked until the user moves into the list.
    popup_->setCurrentRow(-1);
    const int rows = std::min(8, int(names.size()));
    popup_->resize(240, rows * popup_->sizeHintForRow(0) + 2 * popup_->frameWidth());
    popup_->move(edit()->viewport()->mapToGlobal(edit()->cursorRect().bottomLeft()));
    popup_->show();
  }

  // A key while the list is up: the arrows and pages move in it (the first
  // move picks its first or, upwards, its last entry); Return takes the
  // picked template and is the editor's new line while none is picked; Tab
  // takes the picked one or the first; Escape closes the list; any other
  // key is the editor's.
  bool steer(QKeyEvent* k) {
    const int row = popup_->currentRow(), last = popup_->count() - 1;
    const bool picked = row >= 0;
    switch (k->key()) {
      case Qt::Key_Up: popup_->setCurrentRow(picked ? std::max(0, row - 1) : last); return true;
      case Qt::Key_Down: popup_->setCurrentRow(picked ? std::min(last, row + 1) : 0); return true;
      case Qt::Key_PageUp: popup_->setCurrentRow(picked ? std::max(0, row - 7) : 0); return true;
      case Qt::Key_PageDown: popup_->setCurrentRow(picked ? std::min(last, row + 7) : 0); return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        popup_->hide();
        if (!picked) return false;
        complete(popup_->item(row)->text());
        return true;
      case Qt::Key_Tab:
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        complete(popup_->item(picked ? row : 0)->text());
        return true;
      case Qt::Key_Escape: popup_->hide(); return true;
      default: return false;
    }
  }

  void complete(const QString& name) {
    popup_->hide();
    auto& code = static_cast<CodeMemo&>(memo_);
    for (const CompletionTemplate& t : code.Templates()) {
      if (qtext(t.name) != name) continue;
      // The template takes the place of the typed word, as one change.
      const TextPos caret = code.Sel().caret;
      const int typed = int(word_before().toUcs4().size());
      code.UserSetSel({{caret.line, std::max(0, caret.col - typed)}, caret});
      std::string body = t.text.empty() ? t.name : t.text;
      const size_t bar = body.find('|');
      if (bar != std::string::npos) body.erase(bar, 1);
      code.UserInsert(body);
      if (bar != std::string::npos) {
        const int back = int(QString::fromUtf8(body.substr(bar).c_str()).size());
        code.UserSetCaret(code.CaretLine(), code.CaretCol() - back);
      }
      return;
    }
  }

  Memo& memo_;
  std::vector<std::string> shown_;
  Memo::LineLog shown_log_;
  bool mirroring_ = false;
  Highlighter* highlighter_ = nullptr;
  QListWidget* popup_ = nullptr;
};
}  // namespace

std::unique_ptr<ControlView> make_memo_view(FormView& form, Control& control, QWidget* parent) {
  switch (control.kind()) {
    case ControlKind::Memo:
    case ControlKind::CodeMemo: return std::make_unique<MemoView>(form, static_cast<Memo&>(control), parent);
    default: return nullptr;
  }
}

}  // namespace crvn::forms::qt
