#pragma once

// The toolkit every Zorvik view draws with: fonts, colours, shapes, symbols, hover, tooltips.
//
// How to use it
// -------------
// Lengths are logical pixels ("points" in the design): Qt scales them by devicePixelRatio.
//
//   Fonts     tk::font(12.5, tk::Weight::semibold)          12.5 logical px, semibold
//             tk::font(9, tk::Weight::medium, tk::Design::standard, true)   tabular digits
//             Qt 6.4 has no OpenType feature switch, so tabular digits are produced when
//             drawing: tk::drawText(painter, baselineLeft, text, font) and
//             tk::textWidth(font, text) give every digit the advance of the widest digit
//             when the font asks for tabular digits (tk::hasTabularDigits(font)).
//   Colours   tk::label(tk::Level::secondary)    text colour at the level's opacity
//             tk::system(tk::Tint::orange)        the system colours, for light/dark themes
//             tk::primary(0.06)                   the text colour at any opacity
//             tk::isDark()                        whether the current palette is dark
//             tk::accent()                        the accent colour (focus rings, links)
//             tk::Ink                              a level or a tint: a colour that follows
//                                                  the light or dark look (labels, symbols)
//   Looks     tk::applyLook(tk::Look::dark)      the application's palette from the table
//             of colours (tk::palette(look)); std::nullopt returns to the platform's palette
//   Focus     tk::drawFocusRing(painter, path)   the keyboard focus, in the accent colour
//   Access    tk::setAccessibleRole(widget, QAccessible::StaticText)   the role screen
//             readers get for a custom-painted widget (its name is its accessibleName)
//   Shapes    tk::capsulePath(rect), tk::roundedRectPath(rect, radius) (continuous corners),
//             tk::fillCapsule / tk::fillRoundedRect / tk::fillCircle on a QPainter.
//   Symbols   tk::drawSymbol(painter, "gearshape", rect, colour) draws one of the named
//             symbols (tk::symbolNames()) into `rect`, scaled to fit, tinted with `colour`.
//             tk::symbolSide(fontSize) is the square side of a symbol "sized by a font".
//             tk::symbolPixmap(name, side, colour, dpr) gives a sharp pixmap for QIcon/QLabel.
//   Widgets   tk::SymbolView   a fixed-size symbol (name, font size, colour)
//             tk::SymbolButton a plain circular symbol button (header buttons)
//             tk::Divider      a thin horizontal line
//             tk::makeLabel    a QLabel with font and colour; tk::makeLink a web link
//   Hover     tk::onHover(widget, [](bool inside) { ... })  enter/leave callback
//   Tooltips  tk::setHelp(widget, "Настройки")
//   Shadow    tk::applyShadow(widget, colour, blurRadius, offset)
//
// Everything runs on the GUI thread. Functions taking no palette read the application's.

#include <QAbstractButton>
#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

class QPainter;

namespace zorvik::tk {

// ---- Fonts ------------------------------------------------------------------------------

enum class Weight { regular, medium, semibold, bold };
enum class Design { standard, rounded, monospaced };

// The system font at `size` logical pixels (fractional sizes kept).
QFont font(double size, Weight weight = Weight::regular, Design design = Design::standard,
           bool tabularDigits = false);

// The size in logical pixels a font made by font() was asked for.
double fontSize(const QFont& font);
bool hasTabularDigits(const QFont& font);

// Width of `text` in `font`; digits take the widest digit's advance when the font asks for
// tabular digits.
double textWidth(const QFont& font, const QString& text);
// Draws `text` with its baseline starting at `origin` in the painter's pen colour, with
// tabular digits when the font asks for them. Returns the advance.
double drawText(QPainter& painter, QPointF origin, const QString& text, const QFont& font);

// ---- Colours ----------------------------------------------------------------------------

enum class Level { primary, secondary, tertiary, quaternary };
enum class Tint { red, orange, green, blue, purple };

bool isDark(const QPalette& palette);
bool isDark();

// The text colour at the opacity of a label level (primary 0.85, secondary 0.5 / 0.55,
// tertiary 0.26, quaternary 0.1).
QColor label(Level level, const QPalette& palette);
QColor label(Level level);
// The text colour at `opacity`.
QColor primary(double opacity, const QPalette& palette);
QColor primary(double opacity = 1.0);
// The system colours, slightly brighter on dark themes.
QColor system(Tint tint, bool dark);
QColor system(Tint tint);
QColor withOpacity(QColor colour, double opacity);
// The accent colour: the focus ring, the selected row, links.
QColor accent(const QPalette& palette);
QColor accent();

// A colour named by what it is for, so that it follows a change between light and dark.
using Ink = std::variant<Level, Tint>;
QColor colour(Ink ink);

// ---- Looks ------------------------------------------------------------------------------

// The two looks of the application, both from the same table of colours.
enum class Look { light, dark };
QPalette palette(Look look);
// Sets the application's palette to the look's; std::nullopt (no preference) returns to the
// palette the platform gave. Every widget repaints; inks are mixed again.
void applyLook(std::optional<Look> look);

// ---- Shapes -----------------------------------------------------------------------------

QPainterPath capsulePath(const QRectF& rect);
// A rounded rectangle whose corners blend into the sides (continuous curvature look).
QPainterPath roundedRectPath(const QRectF& rect, double radius);
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour);
void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);
void fillCircle(QPainter& painter, const QRectF& rect, const QColor& colour);
// The keyboard focus around `shape`: a two-pixel ring of the accent colour just inside it.
void drawFocusRing(QPainter& painter, const QRectF& rect, double radius);

// ---- Symbols ----------------------------------------------------------------------------

// The names drawSymbol knows.
const std::vector<std::string_view>& symbolNames();
bool hasSymbol(std::string_view name);
// Side of the square a symbol takes when sized by a font of `fontSize` logical pixels.
double symbolSide(double fontSize);
// Draws the named symbol into `rect` (kept square, centred), in `colour`. `weight` thickens
// the strokes as a font weight would. Returns false, drawing nothing, for an unknown name.
bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& colour,
                Weight weight = Weight::regular);
// The symbol on a transparent pixmap of `side` logical pixels at `devicePixelRatio`.
// A null pixmap for an unknown name.
QPixmap symbolPixmap(std::string_view name, double side, const QColor& colour,
                     double devicePixelRatio = 1.0, Weight weight = Weight::regular);

// ---- Interaction ------------------------------------------------------------------------

// Calls `callback(true)` when the pointer enters `widget`, `callback(false)` when it leaves.
// The watcher is owned by the widget.
void onHover(QWidget* widget, std::function<void(bool)> callback);
void setHelp(QWidget* widget, const QString& text);
void applyShadow(QWidget* widget, const QColor& colour, double blurRadius, QPointF offset);

// ---- Accessibility ----------------------------------------------------------------------

// The role a custom-painted widget has for screen readers; its name and description are its
// accessibleName and accessibleDescription. Set it first, before the name: a name change
// already makes Qt build (and keep) the widget's interface.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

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

}  // namespace zorvik::tk
