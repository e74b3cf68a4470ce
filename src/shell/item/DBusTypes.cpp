/*
 * Converts the item's and menu's structures to and from their D-Bus form. Each operator<< and its
 * operator>> handle the same fields in the same order, and that order makes up the wire signature.
 * registerDBusTypes hands the pairs to Qt and must run before values of these types are sent or
 * objects using them are exported. Images are turned into big-endian bytes earlier, in
 * SniImage::fromImage, so their operators just copy.
 */
#include "shell/item/DBusTypes.h"

#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>

namespace zorvik {

// A null image gives zero sizes and no bytes. Converting to plain ARGB32 also undoes premultiplied
// alpha, so the colours sent are the real ones.
SniImage SniImage::fromImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    SniImage result;
    result.width = image.width();
    result.height = image.height();
    // Four bytes a pixel: a 22 by 22 image takes 1936. The cast comes first so that the product is
    // not computed in int.
    result.pixels.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<uchar*>(result.pixels.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte goes first whatever the machine's byte order: 0xFF2F80ED is written
            // as FF 2F 80 ED.
            qToBigEndian<quint32>(line[x], out);
            out += 4;
        }
    }
    return result;
}

void registerDBusTypes() {
    // The static's initializer runs once, even with several threads calling. Element types are
    // registered ahead of the lists and structures that hold them; keep that order when adding
    // one.
    static const bool done = [] {
        qDBusRegisterMetaType<SniImage>();
        qDBusRegisterMetaType<SniImageList>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<MenuLayoutItem>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<QList<MenuItemProperties>>();
        qDBusRegisterMetaType<MenuItemRemovedProperties>();
        qDBusRegisterMetaType<QList<MenuItemRemovedProperties>>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<QList<MenuEvent>>();
        qDBusRegisterMetaType<ShortcutList>();
        return true;
    }();
    (void)done;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniImage& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.images << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.images >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

// Children are wrapped in variants because a D-Bus signature cannot describe a type that contains
// itself. Streaming each variant comes back to this operator for the next level.
QDBusArgument& operator<<(QDBusArgument& argument, const MenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is named explicitly so that an item without children still writes a valid
    // empty array of variants.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const auto& child : item.children) {
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // The target may have been used before; without this the new children would be added to the
    // old ones.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant variant;
        argument >> variant;
        const QVariant value = variant.variant();
        MenuLayoutItem child;
        // A structure inside a variant arrives from the bus still undecoded, as a QDBusArgument,
        // and reading it recurses into this operator. A variant that already holds the finished
        // type is taken as it is below.
        if (value.canConvert<QDBusArgument>()) {
            value.value<QDBusArgument>() >> child;
        } else {
            child = value.value<MenuLayoutItem>();
        }
        item.children.append(child);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

// Carries names only, since a removed property has no value left to send.
QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemRemovedProperties& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemRemovedProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

// The event's data stays wrapped in its variant, because its type depends on the event.
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

}  // namespace zorvik
