#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QImage;

namespace zorvik {

// The D-Bus structures of the StatusNotifierItem and DBusMenu interfaces.

// (iiay): one ARGB32 image, pixels in network byte order.
struct SniImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;
    static SniImage fromImage(const QImage& image);
};
using SniImageList = QList<SniImage>;

// (sa(iiay)ss): icon name, images, title, description.
struct SniToolTip {
    QString iconName;
    SniImageList images;
    QString title;
    QString description;
};

// (ia{sv}av): a menu item with its children, each child a variant holding a MenuLayoutItem.
struct MenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayoutItem> children;
};

// (ia{sv}): an item's properties.
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// (ias): removed property names of an item.
struct MenuItemRemovedProperties {
    int id = 0;
    QStringList names;
};

// (isvu): an event on an item.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

using ShortcutList = QList<QStringList>;  // aas

// Registers every type above with the Qt D-Bus type system (once; cheap after). Exported
// methods and signals name the list types in full (QList<zorvik::MenuEvent>, not an alias):
// Qt's D-Bus export looks parameter types up by the name written in the signature and drops
// a method whose name it does not know.
void registerDBusTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const SniImage& image);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniImage& image);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemRemovedProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemRemovedProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEvent& event);

}  // namespace zorvik

Q_DECLARE_METATYPE(zorvik::SniImage)
Q_DECLARE_METATYPE(zorvik::SniToolTip)
Q_DECLARE_METATYPE(zorvik::MenuLayoutItem)
Q_DECLARE_METATYPE(zorvik::MenuItemProperties)
Q_DECLARE_METATYPE(zorvik::MenuItemRemovedProperties)
Q_DECLARE_METATYPE(zorvik::MenuEvent)
