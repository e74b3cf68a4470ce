/*
 * Serves the status item's context menu to a desktop host over D-Bus. The host reads the menu
 * through GetLayout and the property calls, which the adaptor answers from layout and properties,
 * and reports clicks through Event or EventGroup, which end in event. That method turns an id into
 * a command or the panel choice and raises the signal after the bus call has returned. Ids are
 * positions in the entry list plus one, so hasItem, properties, layout and event must agree on the
 * numbering.
 */
#include "shell/item/MenuExporter.h"

#include <QDBusAbstractAdaptor>
#include <QDBusError>
#include <QKeySequence>
#include <QTimer>

#include "shell/item/Menus.h"

namespace zorvik {

namespace {

// Built once and kept, so an id means the same entry for the life of the process.
const std::vector<MenuEntry>& menuEntries() {
    static const std::vector<MenuEntry> entries = contextMenuEntries();
    return entries;
}

}  // namespace

// ---- com.canonical.dbusmenu --------------------------------------------------------------

class MenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

  public:
    explicit MenuAdaptor(MenuExporter* menu) : QDBusAbstractAdaptor(menu), menu_(menu) {}

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

  public slots:
    // Qt sends the return value, the layout's revision, as the first result and the reference
    // parameter as the second. The revision is a constant 1.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   zorvik::MenuLayoutItem& layout) {
        layout = menu_->layout(parentId, recursionDepth, propertyNames);
        return 1;
    }
    QList<zorvik::MenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                         const QStringList& propertyNames) {
        QList<MenuItemProperties> result;
        for (int id : ids) {
            // Unknown ids are left out of the answer without an error.
            if (menu_->hasItem(id)) result.append({id, menu_->properties(id, propertyNames)});
        }
        return result;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        // An empty name is still a list of one name, so it finds nothing and is refused, unlike an
        // empty list, which asks for all properties.
        const QVariantMap found =
            menu_->hasItem(id) ? menu_->properties(id, {name}) : QVariantMap();
        if (!found.contains(name)) {
            // An empty variant cannot be sent: the caller would wait for its time limit.
            menu_->refuseCall(QStringLiteral("No property \"%1\" on item %2").arg(name).arg(id));
            // The error reply has already answered the call, so Qt does not send this value.
            return QDBusVariant(QVariant(0));
        }
        return QDBusVariant(found.value(name));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        menu_->event(id, eventId);
    }
    // One unknown id does not stop the others: for events on 2 and 9, item 2 is handled and 9 is
    // returned.
    QList<int> EventGroup(const QList<zorvik::MenuEvent>& events) {
        QList<int> errors;
        for (const auto& event : events) {
            if (menu_->hasItem(event.id)) {
                menu_->event(event.id, event.eventId);
            } else {
                errors.append(event.id);
            }
        }
        return errors;
    }
    bool AboutToShow(int id) {
        // A host may send both this call and an "opened" event, so receivers of menuOpened must
        // bear getting it twice for one opening.
        if (id == 0) menu_->event(0, QStringLiteral("opened"));
        return false;
    }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        for (int id : ids) {
            if (!menu_->hasItem(id)) idErrors.append(id);
        }
        if (ids.contains(0)) menu_->event(0, QStringLiteral("opened"));
        return {};
    }

  signals:
    void ItemsPropertiesUpdated(const QList<zorvik::MenuItemProperties>& updated,
                                const QList<zorvik::MenuItemRemovedProperties>& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

  private:
    MenuExporter* menu_;
};

MenuExporter::MenuExporter(QObject* parent) : QObject(parent) {
    registerDBusTypes();
    // The adaptor is a child of this object, which deletes it. It has to exist before the object
    // is registered on the bus, or Qt would not export its interface.
    new MenuAdaptor(this);
}

MenuExporter::~MenuExporter() = default;

// With the four context entries, 0 to 4 are valid, and 5 and 6 only while the panel entry is on. A
// fifth context entry would take id 5 and clash with panelEntryId, so those ids must move before
// the list grows.
bool MenuExporter::hasItem(int id) const {
    if (panelEntry_ && (id == panelEntryId || id == panelSeparatorId)) return true;
    return id >= 0 && id <= static_cast<int>(menuEntries().size());
}

QVariantMap MenuExporter::properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (panelEntry_ && id == panelSeparatorId) {
        all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else if (panelEntry_ && id == panelEntryId) {
        all.insert(QStringLiteral("label"), QStringLiteral("Открыть панель"));
        all.insert(QStringLiteral("enabled"), true);
        all.insert(QStringLiteral("visible"), true);
    } else if (hasItem(id)) {
        // The root and the panel's ids were handled above, so id is at least 1 here: id 1 reads
        // index 0.
        const MenuEntry& entry = menuEntries()[static_cast<std::size_t>(id - 1)];
        if (!entry.command) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), entry.title);
            all.insert(QStringLiteral("enabled"), true);
            all.insert(QStringLiteral("visible"), true);
            // Ctrl+Q becomes "Ctrl+Q", then its last part "q", and is sent as [["Control", "q"]].
            // Only the last part is kept, so this fits shortcuts made of Ctrl and one key.
            if (!entry.shortcut.isEmpty()) {
                // "Control" + key, as DBusMenu spells shortcuts.
                const QString key = entry.shortcut.toString(QKeySequence::PortableText)
                                        .section(QLatin1Char('+'), -1)
                                        .toLower();
                all.insert(QStringLiteral("shortcut"),
                           QVariant::fromValue(ShortcutList{{QStringLiteral("Control"), key}}));
            }
        }
    }
    // An empty list of names asks for everything; otherwise names the item lacks are skipped.
    if (names.isEmpty()) return all;
    QVariantMap chosen;
    for (const auto& name : names) {
        if (all.contains(name)) chosen.insert(name, all.value(name));
    }
    return chosen;
}

// The menu is one level deep, so depth matters only as zero or not: 0 gives the item alone, while
// -1, 1 or more give the root its children. Other items come back without children.
MenuLayoutItem MenuExporter::layout(int parentId, int depth, const QStringList& names) const {
    MenuLayoutItem item{parentId, properties(parentId, names), {}};
    if (parentId == 0 && depth != 0) {
        // The panel's pair goes first despite its higher ids: the order sent is 5, 6, 1, 2, 3, 4.
        if (panelEntry_) {
            for (int id : {panelEntryId, panelSeparatorId})
                item.children.append({id, properties(id, names), {}});
        }
        for (int id = 1; id <= static_cast<int>(menuEntries().size()); ++id) {
            item.children.append({id, properties(id, names), {}});
        }
    }
    return item;
}

void MenuExporter::event(int id, const QString& eventId) {
    if (id == 0 && eventId == QLatin1String("opened")) {
        emit menuOpened();
        return;
    }
    if (eventId != QLatin1String("clicked") || id < 1 || !hasItem(id)) return;
    // This check has to come before the range check below, since id 5 lies beyond the four
    // entries.
    if (panelEntry_ && id == panelEntryId) {
        // Deferred so the host gets its reply before the panel opens. The timer is tied to this
        // object and is dropped if the exporter is destroyed first.
        QTimer::singleShot(0, this, [this] { emit panelChosen(); });
        return;
    }
    // Stops the panel's separator, id 6, which hasItem accepts but the entry list does not hold.
    if (id > static_cast<int>(menuEntries().size())) return;
    const auto command = menuEntries()[static_cast<std::size_t>(id - 1)].command;
    // A click on a separator, such as id 3, does nothing.
    if (!command) return;
    // Answer the bus call first; the command may open windows or quit.
    QTimer::singleShot(0, this, [this, c = *command] { emit commandChosen(c); });
}

// Outside a bus call there is nobody to answer, so the message is dropped.
void MenuExporter::refuseCall(const QString& message) {
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, message);
}

}  // namespace zorvik

#include "MenuExporter.moc"
