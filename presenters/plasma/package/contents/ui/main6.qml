// Zorvik's widget in a Plasma 6 panel. The title and everything it does come from the running
// Zorvik through our QML module (Title.qml); while that module cannot be loaded (Zorvik's files
// gone) the widget shows nothing.
import QtQuick
import QtQuick.Layouts
import org.kde.plasma.plasmoid
import org.kde.plasma.core as PlasmaCore

PlasmoidItem {
    id: root

    preferredRepresentation: fullRepresentation
    Plasmoid.backgroundHints: PlasmaCore.Types.NoBackground
    fullRepresentation: Loader {
        id: title
        source: "Title.qml"
        Layout.minimumWidth: item ? item.implicitWidth : 0
        Layout.preferredWidth: Layout.minimumWidth
        Layout.maximumWidth: Layout.minimumWidth
        Layout.fillHeight: true
    }

    // Plasma's menu of the widget, with Zorvik's entries first.
    function zorvik() {
        const title = root.fullRepresentationItem;
        return title && title.item ? title.item.zorvik : null;
    }
    Plasmoid.contextualActions: [
        PlasmaCore.Action {
            text: "Настройки…"
            icon.name: "configure"
            onTriggered: if (root.zorvik()) root.zorvik().showSettings()
        },
        PlasmaCore.Action {
            text: "О Zorvik"
            icon.name: "help-about"
            onTriggered: if (root.zorvik()) root.zorvik().showAbout()
        },
        PlasmaCore.Action {
            isSeparator: true
        },
        PlasmaCore.Action {
            text: "Выход"
            icon.name: "application-exit"
            onTriggered: if (root.zorvik()) root.zorvik().quit()
        }
    ]
    // Nothing of ours to configure in Plasma: the settings are Zorvik's.
    Component.onCompleted: Plasmoid.removeInternalAction("configure")
}
