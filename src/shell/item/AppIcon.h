#pragma once

#include <QIcon>
#include <QImage>

namespace zorvik {

// Zorvik's own application icon: a rounded blue-violet tile with a white pulse line over
// four small load bars. Drawn here; the installed PNG and SVG show the same design.
QImage renderAppIcon(int side);
QIcon appIcon();

}  // namespace zorvik
