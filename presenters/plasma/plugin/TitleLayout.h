#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QStaticText>
#include <QVector>

#include "TitleRuns.h"

class QPainter;

namespace zorvik::plasma {

// The title as the widget draws it: each run in its font (labels, in the secondary role, in the
// smaller one), each value in a slot as wide as the widest value so that the title keeps its
// width while the figures change, every run's bottom on the title's bottom. A new title lays
// out again only the runs whose text or kind changed, and says what the view must do for it.
class TitleLayout {
  public:
    enum class Change { None, Repaint, Resize };

    // The fonts of values and labels: every run is laid out anew.
    Change setFonts(const QFont& value, const QFont& label);
    Change setRuns(const QVector<RunMessage>& runs);

    const QVector<RunMessage>& runs() const { return runs_; }
    // Whole pixels: the title's width and the tallest font's line.
    QSizeF size() const { return size_; }
    // Where run `index` begins and how wide its place is.
    qreal x(int index) const { return places_.at(index).x; }
    qreal width(int index) const { return places_.at(index).width; }

    // The title at the painter's origin, each run in the colour of its role (none: not drawn).
    void paint(QPainter& painter, const QHash<QString, QColor>& colours) const;

  private:
    struct Place {
        QStaticText text;
        qreal x = 0;
        qreal width = 0;
        qreal height = 0;
    };
    void layOut(int index);
    Change place();

    QFont valueFont_;
    QFont labelFont_;
    qreal slot_ = 0;
    QVector<RunMessage> runs_;
    QVector<Place> places_;
    QSizeF size_;
};

}  // namespace zorvik::plasma
