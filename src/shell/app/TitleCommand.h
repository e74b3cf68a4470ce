#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "format/TitleText.h"
#include "shell/app/CommandLine.h"

namespace zorvik {

class MonitorStore;

// `zorvik --title`: the running application's title over its session bus interface, or, when
// it does not run, the title of the reader's own samples one second apart. Once, or with
// `follow` on every change (a line only when the text changes).
class TitleReader final : public QObject {
    Q_OBJECT
  public:
    using StoreFactory = std::function<std::shared_ptr<MonitorStore>()>;
    using Print = std::function<void(const std::string& line)>;

    // `bus` may be unconnected (no session bus): then only the own samples are used.
    TitleReader(QDBusConnection bus, bool follow, TitleFormat format, StoreFactory sampleStore,
                Print print);
    ~TitleReader() override;

    void start();

    // The session bus if the session has one, never an autolaunched one.
    static QDBusConnection sessionBusIfPresent();

  signals:
    // Without `follow`: the line was printed.
    void finished();

  private slots:
    void onTitleChanged(const QDBusMessage& message);

  private:
    void askApplication();
    void sampleOwn();
    void show(const QVariant& runs);
    void print(const std::vector<TitleRun>& runs);

    QDBusConnection bus_;
    bool follow_;
    TitleFormat format_;
    StoreFactory sampleStore_;
    Print print_;
    std::shared_ptr<MonitorStore> store_;
    bool fromApplication_ = false;
    bool done_ = false;
    std::string last_;
};

// Runs the title command of `line`; the process's exit status. Another machine's title comes
// from its server, never from a running Zorvik.
int runTitleCommand(int argc, char** argv, const CommandLine& line);

// `--prometheus URL --list`: the server's instances with node exporter data, one a line; 1 and
// the reason on stderr when the server could not tell.
int runListCommand(int argc, char** argv, const CommandLine& line);

}  // namespace zorvik
