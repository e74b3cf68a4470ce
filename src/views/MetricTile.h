#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "views/PanelPresentation.h"

namespace zorvik {

// The panel's colour for a role at an opacity, for the current palette.
QColor roleColor(ColorRole role, double opacity = 1.0);
inline QColor roleColor(Tint tint) {
    return roleColor(tint.role, tint.opacity);
}

// A one-line text fitted into `width`: the font shrinks down to `minimumScale` of its size,
// and only then is the text cut at the end with an ellipsis.
struct FittedText {
    QFont font;
    QString text;
};
FittedText fitText(const QString& text, const QFont& font, double width, double minimumScale);

// One load figure of the panel's row of tiles: caption, large value, level bar, detail.
// Draws no background; takes the width it is given. Screen readers read a static text of
// its caption, value and detail.
class MetricTile final : public QWidget {
    Q_OBJECT
  public:
    explicit MetricTile(QWidget* parent = nullptr);

    // Repaints only when the content changed.
    void setContent(const TileContent& content);
    const TileContent& content() const { return content_; }

    // The fill's rectangle in the bar for the current width.
    QRectF fillRect() const;
    QColor fillColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF barRect() const;

    TileContent content_;
    QFont captionFont_;
    QFont valueFont_;
    QFont detailFont_;
};

}  // namespace zorvik
