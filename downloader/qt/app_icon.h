// The program's pictures, drawn at run time: the window and notification
// icon (a download arrow on a disc) and the banner strip at the top of the
// dialog (icon and product name on white).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace downloader::qt {

QIcon ProgramIcon();
// The banner: width by 40 pixels, white, the icon at (2, 2) in 43 by 36,
// the caption at (50, 4) in 133 by 31.
QPixmap BannerPixmap(int width, const QString& caption);

}  // namespace downloader::qt
