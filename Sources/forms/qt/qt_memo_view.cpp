// The views of the memos: the code memo coloured by the model's tokeniser,
// with completion from its templates and its parameter hints as tool tips.
#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStringListModel>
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
    QObject::connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { update_margin(); });
    QObject::connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
      if (dy != 0) gutter_->scroll(0, dy); else gutter_->update(0, r.y(), gutter_->width(), r.height());
    });
  }
  void set_digits(int d) {
    digits_ = d;
    update_margin();
  }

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

class MemoView : public ControlView {
 public:
  MemoView(FormView& f, Memo& m, QWidget* p)
      : ControlView(f, m, m.kind() == ControlKind::CodeMemo ? new CodeEdit(p) : new QPlainTextEdit(p)), memo_(m) {
    auto* w = edit();
    QObject::connect(w, &QPlainTextEdit::textChanged, this, [this] {
      if (!mirroring_) memo_.UserType(utf8(edit()->toPlainText()));
    });
    QObject::connect(w, &QPlainTextEdit::cursorPositionChanged, this, [this] {
      if (mirroring_) return;
      const QTextCursor c = edit()->textCursor();
      memo_.UserSetCaret(c.blockNumber(), c.positionInBlock());
    });
    if (m.kind() == ControlKind::CodeMemo) {
      auto& code = static_cast<CodeMemo&>(m);
      highlighter_ = new Highlighter(w->document(), code);
      completer_ = new QCompleter(this);
      completer_->setWidget(w);
      completer_->setCaseSensitivity(Qt::CaseInsensitive);
      completer_->setCompletionMode(QCompleter::PopupCompletion);
      QObject::connect(completer_, QOverload<const QString&>::of(&QCompleter::activated), this,
                       [this](const QString& name) { complete(name); });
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
    if (lines != shown_) {
      // Lines only added at the end (a status memo) are appended.
      const bool appended = lines.size() > shown_.size() && std::equal(shown_.begin(), shown_.end(), lines.begin());
      if (appended && !shown_.empty()) {
        for (size_t i = shown_.size(); i < lines.size(); ++i) w->appendPlainText(qtext(lines[i]));
      } else {
        w->setPlainText(qtext(memo_.Text()));
      }
      shown_ = lines;
    }
    QTextCursor c(w->document()->findBlockByNumber(std::min(memo_.CaretLine(), w->document()->blockCount() - 1)));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::min(memo_.CaretCol(), c.block().length() - 1));
    w->setTextCursor(c);
    w->ensureCursorVisible();
    if (completer_ != nullptr) {
      QStringList names;
      for (const CompletionTemplate& t : static_cast<CodeMemo&>(memo_).Templates()) names << qtext(t.name);
      auto* model = qobject_cast<QStringListModel*>(completer_->model());
      if (model == nullptr) {
        completer_->setModel(new QStringListModel(names, completer_));
      } else if (model->stringList() != names) {
        model->setStringList(names);
      }
      if (highlighter_ != nullptr && (what == Change::Style)) highlighter_->rehighlight();
      static_cast<CodeEdit*>(w)->set_digits(static_cast<CodeMemo&>(memo_).GutterDigits());
    }
    mirroring_ = false;
  }

 protected:
  bool model_types() const override { return true; }
  bool multiline() const override { return true; }

  bool eventFilter(QObject* o, QEvent* e) override {
    const bool handled = ControlView::eventFilter(o, e);
    if (e->type() == QEvent::KeyPress && completer_ != nullptr) after_key(static_cast<QKeyEvent*>(e));
    return handled;
  }

 private:
  QPlainTextEdit* edit() const { return static_cast<QPlainTextEdit*>(widget()); }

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
    if (t == QStringLiteral("(")) {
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
    const QString prefix = word_before();
    if (prefix.size() < 2 || (k->modifiers() & Qt::ControlModifier)) {
      completer_->popup()->hide();
      return;
    }
    completer_->setCompletionPrefix(prefix);
    if (completer_->completionCount() == 0) {
      completer_->popup()->hide();
      return;
    }
    QRect r = edit()->cursorRect();
    r.setWidth(240);
    completer_->complete(r);
  }

  void complete(const QString& name) {
    auto& code = static_cast<CodeMemo&>(memo_);
    for (const CompletionTemplate& t : code.Templates()) {
      if (qtext(t.name) != name) continue;
      // The typed prefix goes, the template comes in its place.
      const int typed = word_before().size();
      for (int i = 0; i < typed; ++i) code.UserKeyPress(8);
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
  bool mirroring_ = false;
  Highlighter* highlighter_ = nullptr;
  QCompleter* completer_ = nullptr;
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
