// The views of the simple controls: labels, buttons, check and radio boxes,
// group boxes, panels, bevels, splitters and tabs.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "forms/controls/basic_controls.h"
#include "forms/controls/page_control.h"
#include "forms/qt/qt_control_views.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {
namespace {

// Maps the model's text alignment to Qt's, always vertically centred; any value other than Right
// or Center falls back to left.
Qt::Alignment alignment(TextAlign a) {
  switch (a) {
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// ---- labels, buttons, boxes ----

class LabelView : public ControlView {
 public:
  LabelView(FormView& f, Label& c, QWidget* p) : ControlView(f, c, new QLabel(p)), label_(c) {}
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QLabel*>(widget());
    w->setText(qtext(label_.Caption()));
    // Only the horizontal part of the alignment is kept, and a word-wrapped label is set to the
    // top so its lines start there instead of being centred vertically.
    w->setAlignment((alignment(label_.Alignment()) & Qt::AlignHorizontal_Mask) |
                    (label_.WordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
    w->setWordWrap(label_.WordWrap());
    // A sunken label gets a sunken panel frame; any other label gets no frame.
    w->setFrameStyle(label_.Sunken() ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    // An auto-sized label given no width takes the size of its text.
    if (label_.AutoSize() && label_.Width() <= 0 && !label_.WordWrap()) w->adjustSize();
  }

 private:
  Label& label_;
};

class ButtonView : public ControlView {
 public:
  // A click on the push button reaches the model as a user click.
  ButtonView(FormView& f, Button& c, QWidget* p) : ControlView(f, c, new QPushButton(p)), button_(c) {
    QObject::connect(static_cast<QPushButton*>(widget()), &QPushButton::clicked, this, [this] { button_.UserClick(); });
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QPushButton*>(widget());
    // Qt reads '&' as a shortcut marker, so every '&' in the caption is doubled to show literally.
    w->setText(qtext(button_.Caption()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    w->setDefault(button_.Default());
  }

 private:
  Button& button_;
};

// Serves both check boxes and radio buttons, W being QCheckBox or QRadioButton; both are driven by
// a CheckBox model.
template <class W>
class CheckView : public ControlView {
 public:
  CheckView(FormView& f, CheckBox& c, QWidget* p) : ControlView(f, c, new W(p)), check_(c) {
    // Auto-exclusivity is off so Qt never unchecks sibling radio buttons on its own; a radio
    // button's checked state comes from the model in mirror.
    if constexpr (std::is_same_v<W, QRadioButton>) static_cast<QRadioButton*>(widget())->setAutoExclusive(false);
    QObject::connect(static_cast<W*>(widget()), &W::clicked, this, [this] {
      check_.UserClick();
      sync();  // the model may refuse the change
    });
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<W*>(widget());
    w->setText(qtext(check_.Caption()));
    if constexpr (std::is_same_v<W, QCheckBox>) {
      // Tristate lets the user reach the partly checked state only when the model allows grayed; a
      // Grayed model state is shown as Qt's partially checked.
      w->setTristate(check_.AllowGrayed());
      w->setCheckState(check_.State() == CheckState::Grayed
                           ? Qt::PartiallyChecked
                           : (check_.Checked() ? Qt::Checked : Qt::Unchecked));
      // AlignLeft puts the text left of the box, which Qt gives by laying the check box out right
      // to left.
      w->setLayoutDirection(check_.AlignLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    } else {
      // A radio button shows only checked or not; a grayed model state shows as unchecked unless
      // Checked() says otherwise.
      w->setChecked(check_.Checked());
    }
  }

 private:
  CheckBox& check_;
};

class GroupBoxView : public ControlView {
 public:
  // Only the caption, as the box's title, is mirrored beyond the base's share; the base's control_
  // reference is used, so no typed reference is kept.
  GroupBoxView(FormView& f, Control& c, QWidget* p) : ControlView(f, c, new QGroupBox(p)) {}
  void mirror(Change what) override {
    ControlView::mirror(what);
    static_cast<QGroupBox*>(widget())->setTitle(qtext(control_.Caption()));
  }
};

class PanelView : public ControlView {
 public:
  PanelView(FormView& f, Panel& c, QWidget* p) : ControlView(f, c, new QFrame(p)), panel_(c) {
    // The caption is a child label over the frame, centred, letting mouse events through to the
    // panel and lowered beneath the panel's other children so they stay on top.
    caption_ = new QLabel(widget());
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->lower();
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QFrame*>(widget());
    const BevelKind b = panel_.BevelOuter();
    w->setFrameStyle(b == BevelKind::None ? QFrame::NoFrame
                                          : QFrame::Panel | (b == BevelKind::Raised ? QFrame::Raised : QFrame::Sunken));
    caption_->setText(qtext(panel_.Caption()));
    // Resized on every mirror to the panel's current width and height, so the caption stays
    // centred after the panel changes size.
    caption_->setGeometry(0, 0, panel_.Width(), panel_.Height());
  }

 private:
  Panel& panel_;
  QLabel* caption_;
};

class BevelView : public ControlView {
 public:
  BevelView(FormView& f, Bevel& c, QWidget* p) : ControlView(f, c, new QFrame(p)), bevel_(c) {
    // A bevel only draws lines; clicks go through it to whatever lies beneath.
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QFrame*>(widget());
    // Every style other than Raised draws sunken.
    const int shadow = bevel_.Style() == BevelKind::Raised ? QFrame::Raised : QFrame::Sunken;
    // Top and bottom lines draw a horizontal line, left and right a vertical one, any other shape
    // a box.
    switch (bevel_.Shape()) {
      case BevelShape::TopLine:
      case BevelShape::BottomLine: w->setFrameStyle(QFrame::HLine | shadow); break;
      case BevelShape::LeftLine:
      case BevelShape::RightLine: w->setFrameStyle(QFrame::VLine | shadow); break;
      default: w->setFrameStyle(QFrame::Box | shadow); break;
    }
    // Lowered on every mirror so the bevel stays beneath its siblings.
    w->lower();
  }

 private:
  Bevel& bevel_;
};

// A splitter: dragging it moves its edge by the distance dragged.
class SplitterView : public ControlView {
 public:
  SplitterView(FormView& f, Splitter& c, QWidget* p) : ControlView(f, c, new QWidget(p)), splitter_(c) {
    // A top- or bottom-aligned splitter moves up and down, so it gets the vertical split cursor.
    const bool vertical = c.GetAlign() == Align::Top || c.GetAlign() == Align::Bottom;
    widget()->setCursor(vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
  }
  // Presses and drag moves are consumed here; a release only ends the drag and still goes on to
  // the base filter.
  bool eventFilter(QObject* o, QEvent* e) override {
    const bool vertical = splitter_.GetAlign() == Align::Top || splitter_.GetAlign() == Align::Bottom;
    if (e->type() == QEvent::MouseButtonPress) {
      last_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      dragging_ = true;
      return true;
    }
    if (e->type() == QEvent::MouseMove && dragging_) {
      const QPoint now = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      // The delta runs from the previous move, not from the press: moving from y 100 to 104, then
      // to 107, sends 4, then 3.
      const int delta = vertical ? now.y() - last_.y() : now.x() - last_.x();
      last_ = now;
      splitter_.UserDrag(delta);
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) dragging_ = false;
    return ControlView::eventFilter(o, e);
  }

 private:
  Splitter& splitter_;
  QPoint last_;
  bool dragging_ = false;
};

// ---- tabs ----

class PageControlView : public ControlView {
 public:
  PageControlView(FormView& f, PageControl& c, QWidget* p) : ControlView(f, c, new QTabWidget(p)), pages_(c) {
    // A tab switch by the user is offered to the model.
    QObject::connect(static_cast<QTabWidget*>(widget()), &QTabWidget::currentChanged, this, [this](int i) {
      pages_.UserSelectTab(i);
      sync();  // refused: back to the model's page
    });
  }
  // A sheet's page, made when its view is built.
  QWidget* add_page(TabSheet& sheet) {
    auto* w = static_cast<QTabWidget*>(widget());
    // Signals are blocked while adding, so the currentChanged that adding a tab may raise is not
    // taken for a user's selection.
    const QSignalBlocker block(w);
    // Made without a parent; addTab places it in the tab widget.
    auto* page = new QWidget();
    w->addTab(page, qtext(sheet.Caption()));
    return page;
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QTabWidget*>(widget());
    const std::vector<TabSheet*> sheets = pages_.Pages();
    // Captions and visibility are copied by index, only for indices that both the model's pages
    // and the widget's tabs have.
    for (int i = 0; i < int(sheets.size()) && i < w->count(); ++i) {
      w->setTabText(i, qtext(sheets[i]->Caption()));
      w->setTabVisible(i, sheets[i]->TabVisible());
    }
    // An active index out of the widget's range leaves the current tab unchanged.
    if (pages_.ActivePageIndex() >= 0 && pages_.ActivePageIndex() < w->count()) w->setCurrentIndex(pages_.ActivePageIndex());
  }

 private:
  PageControl& pages_;
};

class TabSheetView : public ControlView {
 public:
  // The widget is the page its page control made, not a new one.
  TabSheetView(FormView& f, TabSheet& c, QWidget* page) : ControlView(f, c, page) {}
  void mirror(Change what) override {
    // Placed, shown and captioned by its page control.
    if (what == Change::Font) widget()->setFont(qfont(control_.GetFont()));
    // A caption or style change is handed to the parent page control's view, which rewrites the
    // captions and visibility of every tab.
    if (what == Change::Caption || what == Change::Style) {
      if (ControlView* pc = form_.view_of(control_.parent())) pc->mirror(Change::Caption);
    }
  }

 protected:
  // Tells the base view that the page control, not the base, places this widget.
  bool placed_by_parent() const override { return true; }
};

}  // namespace

// Builds the view matching the control's kind, or nullptr for a kind handled elsewhere.
std::unique_ptr<ControlView> make_basic_view(FormView& form, Control& control, QWidget* parent) {
  switch (control.kind()) {
    case ControlKind::Label: return std::make_unique<LabelView>(form, static_cast<Label&>(control), parent);
    case ControlKind::Button: return std::make_unique<ButtonView>(form, static_cast<Button&>(control), parent);
    case ControlKind::CheckBox:
      return std::make_unique<CheckView<QCheckBox>>(form, static_cast<CheckBox&>(control), parent);
    case ControlKind::RadioButton:
      return std::make_unique<CheckView<QRadioButton>>(form, static_cast<CheckBox&>(control), parent);
    case ControlKind::PageControl:
      return std::make_unique<PageControlView>(form, static_cast<PageControl&>(control), parent);
    case ControlKind::TabSheet: {
      // A tab sheet's parent view must already exist; without it no view is made. That view is
      // taken to be a PageControlView, whose new page becomes the sheet's widget.
      auto* pc = static_cast<PageControlView*>(form.view_of(control.parent()));
      if (pc == nullptr) return nullptr;
      return std::make_unique<TabSheetView>(form, static_cast<TabSheet&>(control), pc->add_page(static_cast<TabSheet&>(control)));
    }
    case ControlKind::GroupBox: return std::make_unique<GroupBoxView>(form, control, parent);
    case ControlKind::Panel: return std::make_unique<PanelView>(form, static_cast<Panel&>(control), parent);
    case ControlKind::Bevel: return std::make_unique<BevelView>(form, static_cast<Bevel&>(control), parent);
    case ControlKind::Splitter: return std::make_unique<SplitterView>(form, static_cast<Splitter&>(control), parent);
    default: return nullptr;
  }
}

}  // namespace crvn::forms::qt
