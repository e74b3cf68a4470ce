#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "shell/item/DBusTypes.h"
#include "shell/item/StatusItem.h"

namespace zorvik {

// The exported menu object (com.canonical.dbusmenu): the context menu's entries, ids 1 to 4
// in order under the root 0. A "clicked" event chooses the entry's command.
class MenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    static constexpr int panelEntryId = 5;
    static constexpr int panelSeparatorId = 6;
    explicit MenuExporter(QObject* parent = nullptr);
    // With the panel entry the menu starts with "Открыть панель" (id 5) and a separator (id 6).
    void setPanelEntry(bool on) { panelEntry_ = on; }
    ~MenuExporter() override;

    MenuLayoutItem layout(int parentId, int depth, const QStringList& names) const;
    QVariantMap properties(int id, const QStringList& names) const;
    bool hasItem(int id) const;
    void event(int id, const QString& eventId);
    // Answers the bus call being handled with an invalid-arguments error instead of a reply.
    void refuseCall(const QString& message);

  signals:
    void commandChosen(zorvik::StatusItem::Command command);
    void panelChosen();
    // The host opened the menu (an "opened" event or AboutToShow on the root).
    void menuOpened();

  private:
    bool panelEntry_ = false;
};

}  // namespace zorvik
