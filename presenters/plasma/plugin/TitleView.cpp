/*
 * Connects a client's runs and the QML properties to a TitleLayout, and paints it. Setters skip
 * equal values; new runs and fonts go through the layout, whose answer apply() turns into a new
 * implicit size, a repaint or nothing, while new colours only need a repaint.
 */
#include "TitleView.h"

#include <QPainter>

namespace zorvik::plasma {

TitleView::TitleView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(false);
}

void TitleView::setClient(PresenterClient* client) {
    if (client == client_) return;
    // Without this a replaced client would go on triggering showRuns().
    disconnect(runsChanged_);
    client_ = client;
    if (client_)
        runsChanged_ =
            connect(client_, &PresenterClient::runsChanged, this, &TitleView::showRuns);
    // The client signals only later changes, so its present runs are fetched now; a null client
    // empties the title.
    showRuns();
    emit clientChanged();
}

void TitleView::setValueFont(const QFont& font) {
    if (font == valueFont_) return;
    valueFont_ = font;
    apply(layout_.setFonts(valueFont_, labelFont_));
    emit fontsChanged();
}

void TitleView::setLabelFont(const QFont& font) {
    if (font == labelFont_) return;
    labelFont_ = font;
    apply(layout_.setFonts(valueFont_, labelFont_));
    emit fontsChanged();
}

void TitleView::setColours(const QVariantMap& colours) {
    if (colours == colours_) return;
    colours_ = colours;
    roleColours_.clear();
    // Each a colour or its name ("#ff9500").
    for (auto it = colours_.cbegin(); it != colours_.cend(); ++it) {
        QColor colour = it.value().value<QColor>();
        if (!colour.isValid()) colour = QColor(it.value().toString());
        // A value that is no colour leaves its role out, and runs of that role are not drawn.
        if (colour.isValid()) roleColours_.insert(it.key(), colour);
    }
    update();
    emit coloursChanged();
}

void TitleView::showRuns() {
    apply(layout_.setRuns(client_ ? client_->titleRuns() : QVector<RunMessage>{}));
}

void TitleView::apply(TitleLayout::Change change) {
    if (change == TitleLayout::Change::None) return;
    if (change == TitleLayout::Change::Resize)
        setImplicitSize(layout_.size().width(), layout_.size().height());
    update();
}

void TitleView::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Its bottom on the item's bottom, as the runs' bottoms are on the title's.
    painter->translate(0, height() - layout_.size().height());
    layout_.paint(*painter, roleColours_);
}

}  // namespace zorvik::plasma
