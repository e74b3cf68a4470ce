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

#include "views/toolkit/Accessibility.h"
#include "views/toolkit/Colours.h"
#include "views/toolkit/Interaction.h"
#include "views/toolkit/Shapes.h"
#include "views/toolkit/Symbols.h"
#include "views/toolkit/Type.h"
#include "views/toolkit/Widgets.h"
