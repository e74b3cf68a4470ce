// The zorvik executable: one status item for the desktop session, for the whole run.
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/Allocator.h"
#include "platform/linux/LinuxHost.h"
#include "sampling/PrometheusQuery.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/CinnamonOffer.h"
#include "shell/app/PlasmaOffer.h"
#include "shell/app/QtTranslation.h"
#include "shell/app/SessionBus.h"
#include "shell/app/SingleInstance.h"
#include "shell/app/TitleCommand.h"
#include "shell/app/TopBarOffer.h"
#include "shell/app/XfcePanelOffer.h"
#include "shell/desktop/AppearancePortal.h"
#include "shell/desktop/LaunchAtLogin.h"
#include "shell/desktop/PrometheusSource.h"
#include "shell/desktop/QtRunLoop.h"
#include "shell/desktop/SecretServiceKeyring.h"
#include "shell/desktop/ServerAccount.h"
#include "shell/item/AppIcon.h"
#include "shell/item/AppService.h"
#include "shell/item/StatusItemChooser.h"
#include "shell/panel/DisplayCheck.h"
#include "shell/panel/WindowSystem.h"

int main(int argc, char** argv) {
    zorvik::platform::returnLargeBlocksToTheSystem();
    zorvik::platform::allocateFromOneHeap();
    // No bus is ever started for us: without one, Zorvik has no D-Bus presence.
    zorvik::keepToExistingSessionBus();
    const auto commandLine =
        zorvik::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // A password in the server's URL is read; from here on `ps` shows the address alone.
    zorvik::hideCredentialsInArguments(argc, argv);
    switch (commandLine.mode) {
        case zorvik::CommandLine::Mode::invalid:
            std::fprintf(stderr, "zorvik: %s\n", commandLine.error.c_str());
            return 2;
        case zorvik::CommandLine::Mode::title:
            return zorvik::runTitleCommand(argc, argv, commandLine);
        case zorvik::CommandLine::Mode::list:
            return zorvik::runListCommand(argc, argv, commandLine);
        case zorvik::CommandLine::Mode::help:
            std::fputs(zorvik::helpText().c_str(), stdout);
            return 0;
        case zorvik::CommandLine::Mode::version:
            std::fputs(zorvik::versionText(ZORVIK_VERSION, ZORVIK_BUILD_NUMBER).c_str(), stdout);
            return 0;
        case zorvik::CommandLine::Mode::run:
            break;
    }

    const auto environment = zorvik::SessionEnvironment::current();
    const auto choice = zorvik::choosePlatform(
        environment, zorvik::platformPluginsIn(zorvik::pluginDirectories()), zorvik::socketExists);
    if (choice.problem) {
        std::fprintf(stderr, "%s\n", choice.problem->c_str());
        return 2;
    }

    // One Zorvik per session and source: this machine, or one server's instance.
    const std::string key = zorvik::sourceKey(commandLine);
    const std::string display =
        !environment.waylandDisplay.empty() ? environment.waylandDisplay : environment.display;
    zorvik::SingleInstance instance({}, key.empty() ? display : display + "-m" + key);
    const QString busName = zorvik::AppService::busName(QString::fromStdString(key));
    if (!instance.acquired()) {
        // A second start (from the desktop's menu, say): the running Zorvik opens its panel.
        QCoreApplication client(argc, argv);
        if (!zorvik::askRunningInstanceToOpenPanel(QDBusConnection::sessionBus(), busName)) {
            std::fputs("Zorvik уже запущен в этом сеансе.\n", stderr);
        }
        return 0;
    }

    // The chosen plugins go to Qt as arguments, not through the environment, so that the
    // programs Zorvik starts choose their own.
    std::vector<char*> arguments(argv, argv + argc);
    std::string platformOption = "-platform", platforms = choice.platforms;
    if (!platforms.empty()) {
        arguments.insert(arguments.begin() + 1, {platformOption.data(), platforms.data()});
    }
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(argumentCount, arguments.data());
    QApplication::setApplicationName(QStringLiteral("Zorvik"));
    QApplication::setDesktopFileName(QStringLiteral("zorvik"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(zorvik::appIcon());
    zorvik::installRussianQtTranslation(app);

    // The desktop's light or dark preference and its wish for more contrast, where a portal
    // tells them.
    zorvik::AppearancePortal appearance(QDBusConnection::sessionBus(), zorvik::tk::applyLook,
                                        zorvik::tk::applyContrast);

    zorvik::QtRunLoop runLoop;
    zorvik::platform::LinuxHost host;
    std::unique_ptr<zorvik::PrometheusClient> prometheus;
    std::unique_ptr<zorvik::PrometheusSource> remoteSource;
    std::unique_ptr<zorvik::SecretServiceKeyring> keyring;
    std::unique_ptr<zorvik::ServerAccount> account;
    std::shared_ptr<zorvik::MonitorStore> store;
    if (commandLine.prometheus.empty()) {
        store = zorvik::MonitorStore::create(host, runLoop);
    } else {
        // The item asks nobody at start: given credentials are kept in the keyring when the
        // user says so in the settings window.
        keyring = std::make_unique<zorvik::SecretServiceKeyring>(QDBusConnection::sessionBus());
        auto credentials = zorvik::resolveCredentials(
            commandLine.prometheus, zorvik::PrometheusClient::tokenFromEnvironment().toStdString(),
            *keyring, nullptr);
        prometheus = std::make_unique<zorvik::PrometheusClient>(
            QUrl(QString::fromStdString(credentials.address)), QByteArray());
        zorvik::useCredentials(*prometheus, credentials.credentials);
        remoteSource =
            std::make_unique<zorvik::PrometheusSource>(*prometheus, commandLine.instance);
        store = zorvik::MonitorStore::create(
            host, runLoop, *remoteSource,
            {commandLine.instance, zorvik::prometheus::shortName(commandLine.instance)});
        account = std::make_unique<zorvik::ServerAccount>(
            *keyring, *prometheus, commandLine.prometheus, std::move(credentials),
            "zorvik-m" + key + ".desktop", [commandLine](const std::string& url) {
                auto started = commandLine;
                started.prometheus = url;
                return zorvik::sourceArguments(started);
            });
    }
    zorvik::AppDelegate delegate(store);
    delegate.setAccount(account.get());

    bool launched = false;
    zorvik::StatusItemChooser chooser(
        QDBusConnection::sessionBus(), [&](std::unique_ptr<zorvik::StatusItem> item) {
            if (!launched) {
                launched = true;
                delegate.applicationDidFinishLaunching(std::move(item));
            } else {
                delegate.setStatusItem(std::move(item));
            }
        });
    // The application's own interface; a presenter (our GNOME Shell extension) that
    // registers there replaces the status item until it goes.
    zorvik::AppService service(QDBusConnection::sessionBus(), busName);
    delegate.attachService(service);
    QObject::connect(&service, &zorvik::AppService::presenterChanged, &chooser,
                     &zorvik::StatusItemChooser::setPresenterConnected);
    chooser.start();

    // In GNOME, the title belongs in the top bar: our extension, offered once and switched in
    // the settings. Another machine's Zorvik has no widget of its own there.
    zorvik::GnomeShellExtension extension(QDBusConnection::sessionBus());
    zorvik::GnomeTopBar topBar(extension);
    zorvik::RememberedAnswers answers;
    zorvik::DesktopNotification notification(QDBusConnection::sessionBus());
    zorvik::TopBarOffer offer(
        extension, answers, notification, [&service] { return service.presenterConnected(); },
        [&delegate] { delegate.showSettings(); });
    // In Cinnamon, our applet beside the tray, likewise.
    zorvik::CinnamonApplets applets(QDBusConnection::sessionBus());
    zorvik::CinnamonPanel cinnamonPanel(applets);
    zorvik::CinnamonOffer cinnamonOffer(applets);
    offer.addDesktop(cinnamonOffer);
    // In Plasma, our widget beside the tray, likewise.
    zorvik::PlasmaWidgets plasmaWidgets(QDBusConnection::sessionBus());
    zorvik::PlasmaPanel plasmaPanel(plasmaWidgets);
    zorvik::PlasmaOffer plasmaOffer(plasmaWidgets);
    offer.addDesktop(plasmaOffer);
    // In XFCE, our panel plugin, likewise.
    zorvik::XfcePanel xfcePanel(QDBusConnection::sessionBus());
    zorvik::XfcePanelPresence xfcePresence(xfcePanel);
    zorvik::XfcePanelOffer xfceOffer(xfcePanel);
    offer.addDesktop(xfceOffer);
    if (commandLine.prometheus.empty()) {
        zorvik::PanelPresence* presence = &topBar;
        if (zorvik::CinnamonApplets::inSession()) presence = &cinnamonPanel;
        if (zorvik::PlasmaWidgets::inSession()) presence = &plasmaPanel;
        if (zorvik::isXfceSession(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
            presence = &xfcePresence;
        delegate.setPanelPresence(presence);
        offer.start();
    }
    const int status = QApplication::exec();
    // The store lives until the process ends: a process scan may still be running on its
    // worker with the host. Only the status item is taken down (its bus name, its image
    // files); then the process exits without unwinding the rest.
    delegate.setStatusItem(nullptr);
    std::fflush(nullptr);
    std::_Exit(status);
}
