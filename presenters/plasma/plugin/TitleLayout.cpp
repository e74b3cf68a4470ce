/*
 * Measures runs ahead of time and keeps the results, so that painting only draws. setFonts() and
 * setRuns() call layOut() for the runs that need measuring, then place(), which sets the runs side
 * by side and compares the total size with the last one. runs_ and places_ are parallel, one place
 * a run, so both must change together.
 */
#include "TitleLayout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorvik::plasma {

namespace {

// The widest value a slot holds: three digits and the percent sign.
const QString widestValue = QStringLiteral("100%");

bool isLabel(const QString& role) {
    return role == QLatin1String("secondary");
}

}  // namespace

TitleLayout::Change TitleLayout::setFonts(const QFont& value, const QFont& label) {
    if (value == valueFont_ && label == labelFont_) return Change::None;
    valueFont_ = value;
    labelFont_ = label;
    slot_ = std::ceil(QFontMetricsF(valueFont_).horizontalAdvance(widestValue));
    for (int i = 0; i < runs_.size(); ++i) layOut(i);
    place();
    return Change::Resize;
}

TitleLayout::Change TitleLayout::setRuns(const QVector<RunMessage>& runs) {
    if (runs == runs_) return Change::None;
    const int kept = int(std::min(runs.size(), runs_.size()));
    const QVector<RunMessage> before = std::exchange(runs_, runs);
    places_.resize(runs_.size());
    for (int i = 0; i < runs_.size(); ++i) {
        // A change of colour between two value roles keeps the measured text, as paint() looks
        // colours up anew; only a move between label and value changes the font.
        const bool same = i < kept && before[i].text == runs_[i].text &&
                          isLabel(before[i].role) == isLabel(runs_[i].role);
        if (!same) layOut(i);
    }
    const Change sized = place();
    return sized == Change::Resize ? Change::Resize : Change::Repaint;
}

void TitleLayout::layOut(int index) {
    const RunMessage& run = runs_[index];
    const QFont& font = isLabel(run.role) ? labelFont_ : valueFont_;
    Place& place = places_[index];
    place.text.setText(run.text);
    place.text.setTextFormat(Qt::PlainText);
    place.text.prepare(QTransform(), font);
    const QFontMetricsF metrics(font);
    const qreal advance = std::ceil(metrics.horizontalAdvance(run.text));
    const bool inSlot = !isLabel(run.role) && !run.text.trimmed().isEmpty();
    // With a slot of 40 pixels, a value 22 wide takes 40 and one 45 wide takes 45; labels and
    // blank runs take their own width.
    place.width = inSlot ? std::max(slot_, advance) : advance;
    place.height = std::ceil(metrics.height());
}

TitleLayout::Change TitleLayout::place() {
    qreal x = 0;
    // A title of labels alone still gets at least the value font's line height; an empty one gets
    // none.
    qreal height = runs_.isEmpty() ? 0 : std::ceil(QFontMetricsF(valueFont_).height());
    for (Place& place : places_) {
        place.x = x;
        x += place.width;
        height = std::max(height, place.height);
    }
    const QSizeF size(x, height);
    if (size == size_) return Change::Repaint;
    size_ = size;
    return Change::Resize;
}

void TitleLayout::paint(QPainter& painter, const QHash<QString, QColor>& colours) const {
    for (int i = 0; i < runs_.size(); ++i) {
        const auto colour = colours.constFind(runs_[i].role);
        // A role without a colour leaves a gap, since the places were fixed without regard to
        // colour.
        if (colour == colours.constEnd()) continue;
        const Place& place = places_[i];
        painter.setFont(isLabel(runs_[i].role) ? labelFont_ : valueFont_);
        painter.setPen(*colour);
        painter.drawStaticText(QPointF(place.x, size_.height() - place.height), place.text);
    }
}

}  // namespace zorvik::plasma
