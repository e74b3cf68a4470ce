#include "views/toolkit/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QUrl>
#include <map>

namespace zorvik::tk {

// ---- Accessibility ----------------------------------------------------------------------

namespace {

const char* const roleProperty = "zorvikAccessibleRole";
const char* const linkProperty = "zorvikLinkDestination";

// A widget with a given role; a button among them (a link drawn as text) keeps its press.
class RoleWidget final : public QAccessibleWidget {
  public:
    RoleWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QString text(QAccessible::Text t) const override {
        // A static text reads its name as its value too (some readers read only that).
        if (t == QAccessible::Value && role() == QAccessible::StaticText)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button() || !destination().isEmpty()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && button()) return button()->click();
        // A link drawn as a label opens its destination, as a click on it does.
        if (action == pressAction() && !destination().isEmpty()) {
            QDesktopServices::openUrl(QUrl(destination()));
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
    QString destination() const { return widget()->property(linkProperty).toString(); }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid()) return nullptr;
    return new RoleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(roleProperty, static_cast<int>(role));
}

void setLinkDestination(QWidget* widget, const QString& url) {
    widget->setProperty(linkProperty, url);
}

}  // namespace zorvik::tk
