// shell/item: every way the status item reaches a person. The chooser picks one for the
// desktop: the StatusNotifierItem with its exported menu (NotifierItem, MenuExporter), the
// XEmbed tray icon, the title strip, or a presenter, a panel's own widget that shows the title
// itself over the application's bus interface (AppService). Also the title's drawing, the
// menus and the application icon. It may use the panel's placement, never the app room.

#include "shell/item/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "views/Toolkit.h"

namespace zorvik {

QImage renderAppIcon(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    painter.scale(s / 256.0, s / 256.0);  // designed on a 256 grid

    const QRectF tile(16, 16, 224, 224);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, QColor(0x2f, 0x80, 0xed));
    gradient.setColorAt(1, QColor(0x6a, 0x3f, 0xd0));
    painter.fillPath(tk::roundedRectPath(tile, 52), gradient);

    // Four load bars along the bottom.
    const double heights[] = {34, 58, 46, 24};
    for (int i = 0; i < 4; ++i) {
        const QRectF bar(62 + i * 36, 196 - heights[i], 24, heights[i]);
        painter.fillPath(tk::roundedRectPath(bar, 7), QColor(255, 255, 255, 90));
    }

    // The pulse line.
    QPainterPath pulse;
    pulse.moveTo(44, 118);
    pulse.lineTo(88, 118);
    pulse.lineTo(104, 86);
    pulse.lineTo(126, 156);
    pulse.lineTo(150, 58);
    pulse.lineTo(170, 140);
    pulse.lineTo(184, 118);
    pulse.lineTo(212, 118);
    QPen pen(Qt::white, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(pulse, pen);
    return image;
}

QIcon appIcon() {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(renderAppIcon(side)));
    }
    return icon;
}

}  // namespace zorvik
