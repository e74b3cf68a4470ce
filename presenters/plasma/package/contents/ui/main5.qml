// Zorvik's widget in a Plasma 5 panel. The title and everything it does come from the running
// Zorvik through our QML module (Title.qml); while that module cannot be loaded (Zorvik's files
// gone) the widget shows nothing.
import QtQuick 2.15
import QtQuick.Layouts 1.15
import org.kde.plasma.plasmoid 2.0
import org.kde.plasma.core 2.0 as PlasmaCore

Item {
    id: root

    Plasmoid.preferredRepresentation: Plasmoid.fullRepresentation
    Plasmoid.backgroundHints: PlasmaCore.Types.NoBackground
    Plasmoid.fullRepresentation: Loader {
        id: title
        source: "Title.qml"
        Layout.minimumWidth: item ? item.implicitWidth : 0
        Layout.preferredWidth: Layout.minimumWidth
        Layout.maximumWidth: Layout.minimumWidth
        Layout.fillHeight: true
    }

    // Plasma's menu of the widget, with Zorvik's entries first.
    function zorvik() {
        const title = Plasmoid.fullRepresentationItem;
        return title && title.item ? title.item.zorvik : null;
    }
    function action_settings() { if (zorvik()) zorvik().showSettings(); }
    function action_about() { if (zorvik()) zorvik().showAbout(); }
    function action_quit() { if (zorvik()) zorvik().quit(); }
    Component.onCompleted: {
        // Nothing of ours to configure in Plasma: the settings are Zorvik's.
        Plasmoid.removeAction("configure");
        Plasmoid.setAction("settings", "Настройки…", "configure");
        Plasmoid.setAction("about", "О Zorvik", "help-about");
        Plasmoid.setActionSeparator("zorvik");
        Plasmoid.setAction("quit", "Выход", "application-exit");
    }
}
