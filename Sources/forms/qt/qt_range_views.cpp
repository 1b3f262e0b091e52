// The views of the ranges: up-downs, track bars, progress bars and the
// multi-level progress bar, drawn in its bands.
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/controls/ranges.h"
#include "forms/qt/qt_control_views.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {
namespace {

// ---- ranges ----

class UpDownView : public ControlView {
 public:
  // A plain container with a margin-free vertical layout holds two tool buttons, the up arrow
  // first and the down arrow below it, each taking half of the height. Auto-repeat makes a held
  // button click again and again, so each repeat reaches the model as one more step. There is no
  // mirror override, so the buttons show nothing of the model's state.
  UpDownView(FormView& f, UpDown& c, QWidget* p) : ControlView(f, c, new QWidget(p)), updown_(c) {
    auto* box = new QVBoxLayout(widget());
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (bool up : {true, false}) {
      auto* b = new QToolButton(widget());
      b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      b->setAutoRepeat(true);
      box->addWidget(b);
      // The view is the connection's context, so the connection ends when the view goes and the
      // lambda never runs on a dead view.
      QObject::connect(b, &QToolButton::clicked, this, [this, up] { updown_.UserClickButton(up); });
    }
  }

 private:
  UpDown& updown_;
};

class TrackBarView : public ControlView {
 public:
  TrackBarView(FormView& f, TrackBar& c, QWidget* p) : ControlView(f, c, new QSlider(p)), track_(c) {
    // The model is offered the new value first and has the last word. If it keeps another position
    // (refused or clamped, e.g. v = 7 while the model stays at 5), the thumb is put back to 5.
    // Signals are blocked meanwhile, so that setValue does not re-enter this slot and call
    // UserSetPosition a second time.
    QObject::connect(static_cast<QSlider*>(widget()), &QSlider::valueChanged, this, [this](int v) {
      track_.UserSetPosition(v);
      if (track_.Position() == v) return;
      const QSignalBlocker block(widget());
      static_cast<QSlider*>(widget())->setValue(track_.Position());  // refused: the thumb goes back
    });
  }
  // The whole state is copied on every change, whatever `what` names. The range is set before the
  // value so the value is not clamped to the old range: going from 0..10 to 0..100 with position
  // 50, setting the value first would give 10.
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QSlider*>(widget());
    w->setOrientation(track_.GetOrientation() == Orientation::Horizontal ? Qt::Horizontal : Qt::Vertical);
    w->setRange(track_.Min(), track_.Max());
    w->setValue(track_.Position());
    w->setTickInterval(track_.Frequency());
    // Any tick setting other than TopLeft or Both draws the ticks below.
    switch (track_.GetTickMarks()) {
      case TickMarks::TopLeft: w->setTickPosition(QSlider::TicksAbove); break;
      case TickMarks::Both: w->setTickPosition(QSlider::TicksBothSides); break;
      default: w->setTickPosition(QSlider::TicksBelow); break;
    }
    w->setSingleStep(track_.LineSize());
    w->setPageStep(track_.PageSize());
  }

 private:
  TrackBar& track_;
};

class ProgressView : public ControlView {
 public:
  ProgressView(FormView& f, ProgressBar& c, QWidget* p) : ControlView(f, c, new QProgressBar(p)), bar_(c) {
    static_cast<QProgressBar*>(widget())->setTextVisible(false);
  }
  // As with the track bar, the range goes before the value so the new position is not clamped to
  // the old range.
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QProgressBar*>(widget());
    w->setRange(bar_.Min(), bar_.Max());
    w->setValue(bar_.Position());
  }

 private:
  ProgressBar& bar_;
};
// ---- multi-level progress bar ----

class LevelBarWidget : public QWidget {
 public:
  LevelBarWidget(QWidget* parent, MultiLevelProgressBar& bar) : QWidget(parent), bar_(bar) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The border rectangle is one pixel short on the right and bottom, so a one-pixel pen drawing
    // `all` stays inside the widget.
    const QRect all = rect().adjusted(0, 0, -1, -1);
    p.fillRect(all, Qt::white);
    const int span = bar_.Max() - bar_.Min();
    // An empty or inverted range fills nothing. Example: Min 0, Max 200, Position 50 gives filled
    // 0.25; with all.width() 99, fill_w = int(24.75 + 0.5) = 25.
    const double filled = span > 0 ? double(bar_.Position() - bar_.Min()) / span : 0.0;
    const int fill_w = int(filled * all.width() + 0.5);
    const auto& levels = bar_.Levels();
    for (size_t i = 0; i < levels.size(); ++i) {
      // Band i runs from its own percent to the next level's percent, and the last band runs to
      // the full width; each band is then cut at fill_w. Example: width 100, levels at 0 and 60,
      // fill_w 75: band 0 covers 0..60 and band 1 covers 60..75. A band that ends at or before its
      // start is skipped.
      const int from = all.width() * levels[i].percent / 100;
      const int to = i + 1 < levels.size() ? all.width() * levels[i + 1].percent / 100 : all.width();
      const int end = std::min(to, fill_w);
      if (end <= from) continue;
      QLinearGradient g(0, 0, 0, all.height());
      g.setColorAt(0, qcolor(levels[i].color));
      g.setColorAt(1, qcolor(levels[i].color_to));
      // The height gets one more pixel so the band also covers the bottom row that `all` leaves
      // out.
      p.fillRect(QRect(all.left() + from, all.top(), end - from, all.height() + 1), g);
    }
    // Steps - 1 translucent white lines split the bar evenly: with Steps 4 and width 100 they fall
    // at x = 25, 50 and 75.
    if (bar_.Steps() > 1) {
      p.setPen(QColor(255, 255, 255, 90));
      for (int s = 1; s < bar_.Steps(); ++s) {
        const int x = all.width() * s / bar_.Steps();
        p.drawLine(x, 0, x, all.height());
      }
    }
    if (bar_.Border()) {
      p.setPen(Qt::gray);
      p.drawRect(all);
    }
    if (bar_.ShowText()) {
      p.setPen(qcolor(bar_.GetFont().color));
      p.setFont(qfont(bar_.GetFont()));
      p.drawText(all, Qt::AlignCenter, qtext(bar_.Caption()));
    }
  }

 private:
  MultiLevelProgressBar& bar_;
};

class LevelBarView : public ControlView {
 public:
  LevelBarView(FormView& f, MultiLevelProgressBar& b, QWidget* p) : ControlView(f, b, new LevelBarWidget(p, b)) {}
  // The widget reads the model while it paints, so a repaint is all a change needs.
  void mirror(Change what) override {
    ControlView::mirror(what);
    widget()->update();
  }
};

}  // namespace

// Kinds other than the four range controls give null.
std::unique_ptr<ControlView> make_range_view(FormView& form, Control& control, QWidget* parent) {
  switch (control.kind()) {
    case ControlKind::UpDown: return std::make_unique<UpDownView>(form, static_cast<UpDown&>(control), parent);
    case ControlKind::TrackBar: return std::make_unique<TrackBarView>(form, static_cast<TrackBar&>(control), parent);
    case ControlKind::ProgressBar:
      return std::make_unique<ProgressView>(form, static_cast<ProgressBar&>(control), parent);
    case ControlKind::MultiLevelProgressBar:
      return std::make_unique<LevelBarView>(form, static_cast<MultiLevelProgressBar&>(control), parent);
    default: return nullptr;
  }
}

}  // namespace crvn::forms::qt
