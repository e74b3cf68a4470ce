#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "format/StatusTitle.h"

namespace zorvik {

// What every status item backend shows: the styled runs, their plain text, and the four
// loads (CPU, GPU, ОЗУ, SSD in percent; GPU absent when unknown) for the square icon.
struct StatusTitle {
    std::vector<TitleRun> runs;
    std::string plain;
    std::array<std::optional<double>, 4> loads{};
};

// An absent figure reads "—" and draws no bar; `machine` names another machine before them.
StatusTitle makeStatusTitle(std::optional<double> cpu, std::optional<double> gpu,
                            std::optional<double> ramPercent, std::optional<double> ssdPercent,
                            const std::string& machine = {});

// The colours a title is drawn in, chosen for the background behind it.
struct TitlePalette {
    QColor primary;
    QColor secondary;
    QColor orange;
    QColor red;
    QColor halo;  // a soft outline that keeps the text readable on the other kind of panel

    static TitlePalette forDarkBackground();
    static TitlePalette forLightBackground();
    QColor colour(TitleColor role) const;
};

// Fonts of the title: label 9 px semibold, value 11 px semibold with tabular digits; the
// separator spaces take the value size.
QFont titleFont(TitleRunStyle style);

// Size of the drawn runs in logical pixels (width of all runs, height of the value line).
QSizeF titleSize(const std::vector<TitleRun>& runs);

// Draws the runs left-aligned and vertically centred in `box`: labels raised 0.4 px,
// values 0.2 px above the common baseline.
void paintTitle(QPainter& painter, const QRectF& box, const std::vector<TitleRun>& runs,
                const TitlePalette& palette);

// The title on a transparent image `height` logical pixels high with `padding` on the left
// and right, at `devicePixelRatio` (sharp on HiDPI).
QImage renderTitle(const std::vector<TitleRun>& runs, double height, double devicePixelRatio,
                   const TitlePalette& palette, double padding = 2);

// One bar of the square load icon as it is drawn: filled to `level` of `loadIconLevels` steps
// (one step per pixel row of a 22 px icon's bar) in the load's colour. Loads that give equal
// bars give equal icons, so a change the icon cannot show is not re-sent.
struct LoadBar {
    static constexpr int levels = 18;
    int level = 0;
    TitleColor color = TitleColor::primary;
    friend bool operator==(const LoadBar&, const LoadBar&) = default;
};
using LoadBars = std::array<std::optional<LoadBar>, 4>;

// The bars of four loads (CPU, GPU, ОЗУ, SSD in percent; absent when unknown): at least one
// step, so an idle bar still reads as a gauge; colour from the unrounded load.
LoadBars loadBars(const std::array<std::optional<double>, 4>& loads);

// A square icon for panels that draw icons square: four bars (CPU, GPU, ОЗУ, SSD) filled to
// their load, orange from 75 and red from 90; an unknown load shows only the empty track.
QImage renderLoadIcon(const LoadBars& bars, int side, double devicePixelRatio);
QImage renderLoadIcon(const std::array<std::optional<double>, 4>& loads, int side,
                      double devicePixelRatio);

}  // namespace zorvik
