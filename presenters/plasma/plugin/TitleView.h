#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantMap>

#include "PresenterClient.h"
#include "TitleLayout.h"

namespace zorvik::plasma {

// The running Zorvik's title in one item of the panel: `client`'s runs painted in `valueFont`
// and `labelFont`, each in the colour that `colours` gives its role. A new title repaints this
// item only; its implicit size changes only when the title's width does (other labels, more or
// fewer runs, a value wider than its slot, other fonts), so the panel is laid out again only
// then.
// (Not final: QML derives from it.)
class TitleView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(zorvik::plasma::PresenterClient* client READ client WRITE setClient NOTIFY
                   clientChanged)
    Q_PROPERTY(QFont valueFont READ valueFont WRITE setValueFont NOTIFY fontsChanged)
    Q_PROPERTY(QFont labelFont READ labelFont WRITE setLabelFont NOTIFY fontsChanged)
    Q_PROPERTY(QVariantMap colours READ colours WRITE setColours NOTIFY coloursChanged)
  public:
    explicit TitleView(QQuickItem* parent = nullptr);

    PresenterClient* client() const { return client_; }
    void setClient(PresenterClient* client);
    QFont valueFont() const { return valueFont_; }
    void setValueFont(const QFont& font);
    QFont labelFont() const { return labelFont_; }
    void setLabelFont(const QFont& font);
    QVariantMap colours() const { return colours_; }
    void setColours(const QVariantMap& colours);

    void paint(QPainter* painter) override;

  signals:
    void clientChanged();
    void fontsChanged();
    void coloursChanged();

  private:
    void showRuns();
    void apply(TitleLayout::Change change);

    QPointer<PresenterClient> client_;
    QMetaObject::Connection runsChanged_;
    QFont valueFont_;
    QFont labelFont_;
    QVariantMap colours_;
    QHash<QString, QColor> roleColours_;
    TitleLayout layout_;
};

}  // namespace zorvik::plasma
