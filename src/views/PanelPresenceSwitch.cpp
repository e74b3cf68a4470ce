/*
 * Ties a checkbox to the desktop's own state, held by PanelPresence. A toggle goes to setShown,
 * which asks the desktop for the change, puts the box back if it was refused, and shows the answer
 * in one of two lines. At most one of these lines is visible at a time.
 */
#include "views/PanelPresenceSwitch.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "views/PanelPresence.h"
#include "views/Toolkit.h"

namespace zorvik {

PanelPresenceSwitch::PanelPresenceSwitch(PanelPresence& presence, QWidget* parent)
    : QWidget(parent), presence_(presence) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    checkbox_ = new QCheckBox(presence_.switchText());
    checkbox_->setFont(tk::font(13, tk::Weight::medium));
    tk::useClearCheckBox(checkbox_);
    // Set before the connection below, so that showing the present state does not ask the desktop
    // to change it.
    checkbox_->setChecked(presence_.isShown());
    // Toggled, not clicked: a screen reader's toggle action changes it too.
    connect(checkbox_, &QCheckBox::toggled, this, &PanelPresenceSwitch::setShown);
    layout->addWidget(checkbox_);
    auto* explanation =
        tk::makeLabel(presence_.switchExplanation(), tk::font(10.5), tk::Level::secondary);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    for (auto** line : {&note_, &error_}) {
        *line = tk::makeLabel(QString(), tk::font(10.5),
                              line == &note_ ? tk::Ink(tk::Level::secondary) : tk::Tint::red);
        (*line)->setWordWrap(true);
        (*line)->hide();
        // The lines were hidden explicitly, so they stay hidden when the window is shown, until
        // setShown has a message.
        layout->addWidget(*line);
    }
    tk::setAccessibleRole(error_, QAccessible::AlertMessage);
}

void PanelPresenceSwitch::setShown(bool shown) {
    const PanelPresence::Change change = presence_.setShown(shown);
    if (!change.done) {
        // The box returns to what the desktop holds.
        const QSignalBlocker quiet(checkbox_);
        // Read again rather than flipped back, as the desktop may hold either state after a
        // refusal. With signals on, this would toggle the box and call setShown a second time.
        checkbox_->setChecked(presence_.isShown());
    }
    QLabel* line = change.done ? note_ : error_;
    QLabel* hidden = change.done ? error_ : note_;
    // The other line may still hold the answer to an earlier change.
    hidden->hide();
    hidden->clear();
    line->setText(change.message);
    line->setAccessibleName(change.message);
    line->setVisible(!change.message.isEmpty());
    if (!change.done && !change.message.isEmpty()) {
        QAccessibleEvent event(error_, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace zorvik
