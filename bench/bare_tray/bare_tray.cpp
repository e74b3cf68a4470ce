// The yardstick for Zorvik's idle cost: the barest Qt Widgets tray program that shows a wide
// title, redrawn and handed to the tray every second. bench/host_cost.sh runs it in Zorvik's
// place (ZORVIK=build/bench/bare_tray/bare_tray) so the two are measured the same way.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QSystemTrayIcon tray;
    QFont font;
    font.setPixelSize(13);
    const auto redraw = [&] {
        // Figures that change every second, as a monitor's do.
        const int s = QTime::currentTime().second();
        const QString title = QStringLiteral("CPU %1%   GPU %2%   ОЗУ %3%   SSD 25%")
                                  .arg(s % 17)
                                  .arg(s % 5)
                                  .arg(40 + s % 3);
        QPixmap pixmap(220, 22);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, title);
        painter.end();
        tray.setIcon(QIcon(pixmap));
        tray.setToolTip(title);
    };
    redraw();
    tray.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, redraw);
    timer.start(1000);
    return app.exec();
}
