#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "sampling/FigureSource.h"
#include "sampling/JsonValue.h"
#include "sampling/PrometheusQuery.h"
#include "sampling/ScrapeCadence.h"

namespace zorvik {

// A Prometheus server's HTTP API as Zorvik asks it: instant queries with the URL's credentials
// or a bearer token, asynchronous. Each request ends within a time limit counted from its
// start, whatever trickles in meanwhile, and its reply is read only up to a size limit.
// Replies are decoded on a thread of the client's own, so that a large one never holds up the
// thread that asked.
class PrometheusClient final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds timeLimit{3000};
    // The server is asked to give up this much earlier, so that it stops evaluating a query
    // nobody waits for any more.
    static constexpr std::chrono::milliseconds serverTimeLimit{2500};
    // The figures' reply is about 2 KB; the instances' a few dozen bytes per instance.
    static constexpr qint64 figuresReplyLimit = qint64{1} << 20;
    static constexpr qint64 listReplyLimit = qint64{8} << 20;
    using Result = std::variant<JsonValue, prometheus::Failure>;
    using Done = std::function<void(Result result, int httpStatus)>;

    // `server`: the server's address, "https://user:password@host:9090/prefix" (credentials
    // optional). `token`: a bearer token, or empty; it wins over the URL's credentials.
    PrometheusClient(const QUrl& server, QByteArray token, QObject* parent = nullptr);
    ~PrometheusClient() override;

    // Sends one instant query; `done` is called once, on this thread, at the latest a little
    // after timeLimit. A reply announced or grown larger than `replyLimit` bytes is cut off
    // and reported as too large.
    void query(const std::string& expression, Done done, qint64 replyLimit = figuresReplyLimit);

    // From the next request on, asks with `user` and `password`, or with the bearer `token`
    // when it is not empty; with neither when all three are empty.
    void setCredentials(const QString& user, const QString& password, const QByteArray& token);

    // The server's address without its credentials, as it may be shown.
    QString shownAddress() const;

    // The token in ZORVIK_PROMETHEUS_TOKEN, or empty.
    static QByteArray tokenFromEnvironment();

    // A decoded JSON document as the core reads it.
    static JsonValue decoded(const QByteArray& body, bool* ok);

  private:
    void decodeAndDeliver(QByteArray body, int status, Done done);

    QNetworkAccessManager network_;
    QThread decoder_;
    QObject* decoderContext_;  // lives on decoder_
    QUrl endpoint_;
    QByteArray authorization_;
    std::string lastExpression_;
    QByteArray lastBody_;
};

// Another machine's figures from a Prometheus server: one query per reading for all of them,
// and for its process groups too when they were asked for; asked once per scrape interval of the
// machine (ScrapeCadence) however often it is read; a reading skipped gives no delivery. Figures
// older than the staleness rule allows read "—". While the server fails, readings are skipped for a
// pause that doubles from one second up to thirty; the first good reply ends the pauses.
class PrometheusSource final : public QObject, public FigureSource {
    Q_OBJECT
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds firstPause{1};
    static constexpr std::chrono::seconds longestPause{30};

    PrometheusSource(PrometheusClient& client, std::string instance,
                     Clock clock = std::chrono::steady_clock::now, QObject* parent = nullptr);

    void read(Deliver deliver) override;
    void askForGroups(std::optional<SortMode> order) override {
        groupsOrder_ = order;
        if (!order) groupsShown_.reset();  // the panel closed: its rows go with it
    }

    // The pause after the latest failure; zero while the server answers.
    std::chrono::milliseconds pause() const { return pause_; }
    // The machine's scrape interval as learnt from the replies, if it is yet.
    std::optional<std::chrono::milliseconds> scrapeInterval() const { return cadence_.interval(); }

  private:
    void fail(MachineFigures figures, const Deliver& deliver);

    PrometheusClient& client_;
    std::string instance_;
    std::string query_;
    std::optional<SortMode> groupsOrder_;  // for the next reading
    std::optional<SortMode> groupsShown_;  // the order of the groups read since the opening
    Clock clock_;
    bool busy_ = false;
    std::chrono::milliseconds pause_{0};
    std::chrono::steady_clock::time_point retryAt_{};
    prometheus::ScrapeCadence cadence_;
};

}  // namespace zorvik
