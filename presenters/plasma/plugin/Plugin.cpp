#include <QQmlEngine>
#include <QQmlExtensionPlugin>

#include "PresenterClient.h"
#include "TitleView.h"

namespace zorvik::plasma {

// The QML module example.zorvik: the running Zorvik and the view of its title, for the Plasma
// widget.
class Plugin final : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)
  public:
    void registerTypes(const char* uri) override {
        qmlRegisterType<PresenterClient>(uri, 1, 0, "Zorvik");
        qmlRegisterType<TitleView>(uri, 1, 0, "ZorvikTitle");
    }
};

}  // namespace zorvik::plasma

#include "Plugin.moc"
