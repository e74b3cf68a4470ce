#pragma once

// The toolkit's accessibility: the roles screen readers get for custom-painted widgets.
// Included through views/Toolkit.h, which explains the whole toolkit.

#include <QAccessible>
#include <QWidget>

namespace zorvik::tk {

// ---- Accessibility ----------------------------------------------------------------------

// The role a custom-painted widget has for screen readers; its name and description are its
// accessibleName and accessibleDescription. Set it first, before the name: a name change
// already makes Qt build (and keep) the widget's interface.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
// A link drawn by a widget that is no button: its press action (a screen reader's "press")
// opens `url` with the desktop's default handler.
void setLinkDestination(QWidget* widget, const QString& url);

}  // namespace zorvik::tk
