#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <optional>

#include "TitlePace.h"
#include "TitleRuns.h"

class QDBusServiceWatcher;

namespace zorvik::plasma {

// The running Zorvik as the widget sees it, over the session bus: while it runs, the widget is
// registered as a presenter and its runs follow Zorvik's title (bounded as every widget of ours
// bounds them, shown at most every quarter second); the widget's clicks go back as calls.
// While Zorvik is away the runs are empty and `shown` is false.
// (Not final: QML derives from it.)
class PresenterClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString plainTitle READ plainTitle NOTIFY runsChanged)
  public:
    explicit PresenterClient(QObject* parent = nullptr);
    ~PresenterClient() override;

    const QVector<RunMessage>& titleRuns() const { return runs_; }
    bool shown() const { return !runs_.isEmpty(); }
    QString plainTitle() const;

    // The panel beside the widget's rectangle on the screen; the menu's commands.
    Q_INVOKABLE void openPanel(int x, int y, int width, int height);
    Q_INVOKABLE void showSettings();
    Q_INVOKABLE void showAbout();
    Q_INVOKABLE void quit();

  signals:
    void runsChanged();
    void shownChanged();

  private slots:
    void titleChanged(const QDBusMessage& message);

  private:
    void appeared(const QString& owner);
    void vanished();
    void offer(const std::optional<QVector<RunMessage>>& runs);
    void showPending();
    void show(const QVector<RunMessage>& runs);
    void call(const QString& method, const QVariantList& arguments = {});

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    QString owner_;
    QVector<RunMessage> runs_;
    TitlePace pace_;
    QTimer hold_;
    QElapsedTimer clock_;
};

}  // namespace zorvik::plasma
