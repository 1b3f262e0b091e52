// Run-time drawing of the program's icon and banner.
#include "qt/app_icon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace downloader::qt {
namespace {

// Draws a blue disc with a white downward arrow in the centre.
QPixmap DrawIcon(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const int side = qMin(width, height);
  // The disc's diameter is the shorter side, centred along the longer one and inset by one pixel:
  // at 43×36 it starts at x 4.5 and is 34 wide.
  const QRectF disc((width - side) / 2.0 + 1, (height - side) / 2.0 + 1, side - 2, side - 2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1E, 0x6F, 0xC8));
  painter.drawEllipse(disc);
  const QPointF c = disc.center();
  // Arrow coordinates are on a 32-unit grid scaled to the disc, so at 16 pixels s is 0.5 and the
  // arrow's 20 units come to 10 pixels.
  const double s = side / 32.0;
  QPainterPath arrow;
  arrow.moveTo(c.x() - 3 * s, c.y() - 10 * s);
  arrow.lineTo(c.x() + 3 * s, c.y() - 10 * s);
  arrow.lineTo(c.x() + 3 * s, c.y() + 1 * s);
  arrow.lineTo(c.x() + 8 * s, c.y() + 1 * s);
  arrow.lineTo(c.x(), c.y() + 10 * s);
  arrow.lineTo(c.x() - 8 * s, c.y() + 1 * s);
  arrow.lineTo(c.x() - 3 * s, c.y() + 1 * s);
  arrow.closeSubpath();
  painter.setBrush(Qt::white);
  painter.drawPath(arrow);
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  // Each square size is drawn separately so the icon is sharp at every listed size.
  for (int size : {16, 22, 32, 48, 64}) icon.addPixmap(DrawIcon(size, size));
  return icon;
}

QPixmap BannerPixmap(int width, const QString& caption) {
  // The width is at least 1, so the pixmap is never empty.
  QPixmap banner(qMax(width, 1), 40);
  banner.fill(Qt::white);
  QPainter painter(&banner);
  painter.drawPixmap(2, 2, DrawIcon(43, 36));
  QFont font = painter.font();
  font.setPointSize(14);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0x20, 0x20, 0x20));
  // The caption starts right of the icon, with a text box at least 133 wide.
  painter.drawText(QRect(50, 4, qMax(133, width - 54), 31), Qt::AlignLeft | Qt::AlignVCenter, caption);
  return banner;
}

}  // namespace downloader::qt
