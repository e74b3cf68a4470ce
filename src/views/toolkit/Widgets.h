#pragma once

// The toolkit's widgets: the small widgets every view uses (symbol views and buttons, dividers,
// labels, links). Included through views/Toolkit.h, which explains the whole toolkit.

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "views/toolkit/Colours.h"
#include "views/toolkit/Type.h"

namespace zorvik::tk {

// ---- Widgets ----------------------------------------------------------------------------

// A named symbol at the size a font of `fontSize` gives it.
class SymbolView final : public QWidget {
    Q_OBJECT
  public:
    SymbolView(QString name, double fontSize, Ink ink, Weight weight = Weight::regular,
               QWidget* parent = nullptr);
    void setInk(Ink ink);
    void setSymbol(const QString& name);
    const QString& symbol() const { return name_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString name_;
    double fontSize_;
    Ink ink_;
    Weight weight_;
};

// A plain button drawn as a circle of `diameter` filled with the text colour at
// `backgroundOpacity`, holding a symbol; the hit area is the circle. Reached with Tab, it
// shows the focus ring; its accessible name is its tooltip (setHelp).
class SymbolButton final : public QAbstractButton {
    Q_OBJECT
  public:
    SymbolButton(QString name, double symbolFontSize, double diameter, QWidget* parent = nullptr);
    void setSymbolInk(Ink ink) {
        symbolInk_ = ink;
        update();
    }
    void setBackgroundOpacity(double opacity) {
        backgroundOpacity_ = opacity;
        update();
    }
    void setSymbolWeight(Weight weight) {
        weight_ = weight;
        update();
    }
    const QString& symbol() const { return name_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    QString name_;
    double symbolFontSize_;
    double diameter_;
    double backgroundOpacity_ = 0.06;
    Ink symbolInk_ = Level::secondary;
    Weight weight_ = Weight::medium;
};

// A one-pixel horizontal line in the separator colour, at `opacity`.
class Divider final : public QWidget {
    Q_OBJECT
  public:
    explicit Divider(double opacity = 1.0, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double opacity_;
};

// A label with a font and a text colour that follows the look.
QLabel* makeLabel(const QString& text, const QFont& font, Ink ink, QWidget* parent = nullptr);
// A link that opens `url` with the desktop's default handler; Tab reaches it and Enter opens
// it; screen readers get a link.
QLabel* makeLink(const QString& text, const QString& url, const QFont& font,
                 QWidget* parent = nullptr);

// Gives a check box a box drawn by us: its border in the secondary level, so that an
// unchecked box reaches 3:1 against its window in every look (the style's own border nearly
// vanishes on a dark window); checked, the accent with a white tick.
void useClearCheckBox(QAbstractButton* checkBox);

}  // namespace zorvik::tk
