// The Prometheus adaptor against real sockets on loopback: a port nobody listens on, and a
// server of the test's own that answers as the test says.
#include "shell/desktop/PrometheusSource.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>

namespace zorvik {
namespace {

using namespace std::chrono_literals;

// A port that refuses: a listener opened and closed again.
quint16 refusingPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

TEST(PrometheusSource, ARefusedServerGivesDashesAndPausesThatGrowToThirtySeconds) {
    PrometheusClient client(
        QUrl(QStringLiteral("http://user:secret@127.0.0.1:%1").arg(refusingPort())), {});
    auto now = std::chrono::steady_clock::time_point{};
    PrometheusSource source(client, "web1:9100", [&now] { return now; });
    std::vector<MachineFigures> delivered;
    auto read = [&] { source.read([&](MachineFigures f) { delivered.push_back(std::move(f)); }); };

    const std::chrono::milliseconds expected[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
    for (const auto pause : expected) {
        const std::size_t before = delivered.size();
        read();
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == before + 1; }, 5000));
        EXPECT_EQ(source.pause(), pause);
        read();  // still within the pause: no request
        QTest::qWait(50);
        EXPECT_EQ(delivered.size(), before + 1);
        now += pause;
    }
    const MachineFigures& last = delivered.back();
    EXPECT_FALSE(last.cpu || last.memory || last.volume || last.disk || last.gpu);
    EXPECT_EQ(last.problem, "Prometheus недоступен: соединение отклонено");
}

TEST(PrometheusSource, TheTokenLeavesTheEnvironmentOnceRead) {
    // Read once, and no program started later inherits it.
    qputenv("ZORVIK_PROMETHEUS_TOKEN", " tok3n\n");
    EXPECT_EQ(PrometheusClient::tokenFromEnvironment(), "tok3n");
    EXPECT_EQ(std::getenv("ZORVIK_PROMETHEUS_TOKEN"), nullptr);
    EXPECT_EQ(PrometheusClient::tokenFromEnvironment(), "");
}

// Answers every request with `body` and records what it was sent.
class TinyServer final : public QObject {
  public:
    explicit TinyServer(QByteArray reply) : reply_(std::move(reply)) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            // Each connection's request on its own; request_ keeps them all, one after another.
            auto received = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
                const QByteArray piece = socket->readAll();
                request_ += piece;
                *received += piece;
                const auto headerEnd = received->indexOf("\r\n\r\n");
                if (headerEnd < 0) return;
                const auto length = received->mid(received->indexOf("Content-Length: ") + 16)
                                        .split('\r')
                                        .front()
                                        .toInt();
                if (received->size() < headerEnd + 4 + length) return;
                if (reply_.isEmpty()) return;  // never answers
                socket->write(reply_);
                socket->disconnectFromHost();
            });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    const QByteArray& request() const { return request_; }
    void setReply(QByteArray reply) { reply_ = std::move(reply); }

  private:
    QTcpServer server_;
    QByteArray reply_;
    QByteArray request_;
};

QByteArray http(int status, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A request header's value; names compare without case, as HTTP has them (Qt 6.7 and later
// send them in lower case).
QByteArray header(const QByteArray& request, const QByteArray& name) {
    for (const QByteArray& line : request.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

TEST(PrometheusSource, SendsOneQueryWithTheCredentialsAndReadsTheReply) {
    TinyServer server(http(200, R"({"status":"success","data":{"resultType":"vector","result":[
        {"metric":{"zorvik_figure":"up"},"value":[1,"1"]},
        {"metric":{"zorvik_figure":"memTotal"},"value":[1,"1000"]},
        {"metric":{"zorvik_figure":"memAvailable"},"value":[1,"250"]}]}})"));
    PrometheusClient client(
        QUrl(QStringLiteral("http://user:secret@127.0.0.1:%1/prom/").arg(server.port())), {});
    PrometheusSource source(client, "web1:9100");
    std::optional<MachineFigures> figures;
    source.read([&](MachineFigures f) { figures = std::move(f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures.has_value(); }, 5000));
    EXPECT_TRUE(server.request().startsWith("POST /prom/api/v1/query HTTP/1.1"));
    EXPECT_EQ(header(server.request(), "Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_TRUE(server.request().contains("query=label_replace"));
    ASSERT_TRUE(figures->memory);
    EXPECT_EQ(figures->memory->used, 750u);
    EXPECT_FALSE(figures->cpu);
    EXPECT_EQ(figures->problem, "Нет данных в Prometheus: CPU, SSD, диск");
    EXPECT_EQ(source.pause(), 0ms);  // an answer, however partial, is no failure
}

// The groups join the figures in the one query of the reading they were asked for, and only
// that one.
TEST(PrometheusSource, ReadsTheGroupsWithTheFiguresWhenAskedFor) {
    TinyServer server(http(200, R"({"status":"success","data":{"resultType":"vector","result":[
        {"metric":{"zorvik_figure":"up"},"value":[1,"1"]},
        {"metric":{"zorvik_figure":"memTotal"},"value":[1,"1000"]},
        {"metric":{"zorvik_figure":"memAvailable"},"value":[1,"250"]},
        {"metric":{"zorvik_figure":"groupCpu","groupname":"burn"},"value":[1,"0.9"]},
        {"metric":{"zorvik_figure":"groupCount","groupname":"burn"},"value":[1,"2"]}]}})"));
    PrometheusClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), {});
    PrometheusSource source(client, "web1:9100");
    std::vector<MachineFigures> delivered;
    auto read = [&] {
        const std::size_t before = delivered.size();
        source.read([&](MachineFigures f) { delivered.push_back(std::move(f)); });
        return QTest::qWaitFor([&] { return delivered.size() == before + 1; }, 5000);
    };
    source.askForGroups(SortMode::memory);
    ASSERT_TRUE(read());
    EXPECT_TRUE(server.request().contains("namedprocess_namegroup_memory_bytes"));
    EXPECT_EQ(server.request().count("POST "), 1);
    ASSERT_TRUE(delivered[0].groups);
    ASSERT_EQ(delivered[0].groups->rows.size(), 1u);
    EXPECT_EQ(delivered[0].groups->rows[0].name, "burn");
    EXPECT_EQ(delivered[0].groups->rows[0].count, 2u);
    const qsizetype firstRequest = server.request().size();
    ASSERT_TRUE(read());
    EXPECT_FALSE(server.request().mid(firstRequest).contains("namedprocess"));
    EXPECT_FALSE(delivered[1].groups);
    // Asked for and then no longer: the next reading does not ask.
    source.askForGroups(SortMode::cpu);
    source.askForGroups(std::nullopt);
    const qsizetype secondRequest = server.request().size();
    ASSERT_TRUE(read());
    EXPECT_FALSE(server.request().mid(secondRequest).contains("namedprocess"));
}

TEST(PrometheusSource, GroupsOfAFailedReadingSayWhyTheyAreMissing) {
    PrometheusClient client(
        QUrl(QStringLiteral("http://user:secret@127.0.0.1:%1").arg(refusingPort())), {});
    PrometheusSource source(client, "web1:9100");
    std::optional<MachineFigures> figures;
    source.askForGroups(SortMode::cpu);
    source.read([&](MachineFigures f) { figures = std::move(f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures.has_value(); }, 5000));
    ASSERT_TRUE(figures->groups);
    EXPECT_TRUE(figures->groups->rows.empty());
    EXPECT_EQ(figures->groups->absence, "Prometheus недоступен: соединение отклонено");
}

TEST(PrometheusSource, ABearerTokenWinsOverTheURLsCredentials) {
    TinyServer server(http(401, "unauthorised"));
    PrometheusClient client(QUrl(QStringLiteral("http://u:p@127.0.0.1:%1").arg(server.port())),
                            "tok3n");
    PrometheusSource source(client, "a");
    std::optional<MachineFigures> figures;
    source.read([&](MachineFigures f) { figures = std::move(f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures.has_value(); }, 5000));
    EXPECT_EQ(header(server.request(), "Authorization"), "Bearer tok3n");
    EXPECT_EQ(figures->problem, "Prometheus отказал в доступе (HTTP 401)");
    EXPECT_EQ(client.shownAddress().toStdString().find("u:p"), std::string::npos);
}

TEST(PrometheusSource, ABodyThatIsNoJSONIsAClearProblem) {
    TinyServer server(http(200, "<html>not prometheus</html>"));
    PrometheusClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), {});
    PrometheusSource source(client, "a");
    std::optional<MachineFigures> figures;
    source.read([&](MachineFigures f) { figures = std::move(f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures.has_value(); }, 5000));
    EXPECT_EQ(figures->problem, "Prometheus прислал непонятный ответ");
    EXPECT_EQ(source.pause(), 1000ms);
}

TEST(PrometheusSource, AServerThatNeverAnswersRunsOutOfTime) {
    TinyServer server({});  // accepts, reads, says nothing
    PrometheusClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), {});
    PrometheusSource source(client, "a");
    std::optional<MachineFigures> figures;
    source.read([&](MachineFigures f) { figures = std::move(f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures.has_value(); }, 8000));
    EXPECT_EQ(figures->problem, "Prometheus недоступен: нет ответа");
}

// A server that answers every request the way one behaviour says, after reading it.
class HostileServer final : public QObject {
  public:
    enum class Behaviour {
        announcesTenGigabytes,  // a Content-Length no reply of ours may have
        streamsWithoutEnd,      // no length, and data for as long as anyone reads
        tricklesAByteASecond,   // a reply that would be short, one byte a second
        stallsAfterHeaders,     // headers, then nothing
        cutsOffTheBody,         // part of the announced body, then the connection closes
    };

    explicit HostileServer(Behaviour behaviour) : behaviour_(behaviour) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                request_ += socket->readAll();
                if (request_.contains("\r\n\r\nquery=") && !answered_) answer(socket);
            });
        });
    }
    quint16 port() const { return server_.serverPort(); }

  private:
    void answer(QTcpSocket* socket) {
        answered_ = true;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        switch (behaviour_) {
            case Behaviour::announcesTenGigabytes:
                socket->write(head + "Content-Length: 10737418240\r\n\r\n");
                socket->write(QByteArray(64 * 1024, ' '));
                break;
            case Behaviour::streamsWithoutEnd: {
                socket->write(head + "Connection: close\r\n\r\n[");
                auto* pump = new QTimer(socket);
                connect(pump, &QTimer::timeout, socket, [socket] {
                    if (socket->bytesToWrite() < 1024 * 1024)
                        socket->write(QByteArray(256 * 1024, ' '));
                });
                pump->start(5);
                break;
            }
            case Behaviour::tricklesAByteASecond: {
                socket->write(head + "Content-Length: 64\r\n\r\n{");
                auto* drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                drip->start(1000);
                break;
            }
            case Behaviour::stallsAfterHeaders:
                socket->write(head + "Content-Length: 1000\r\n\r\n");
                break;
            case Behaviour::cutsOffTheBody:
                socket->write(head + "Content-Length: 1000\r\n\r\n{\"status\":\"success\",");
                socket->disconnectFromHost();
                break;
        }
    }

    Behaviour behaviour_;
    QTcpServer server_;
    QByteArray request_;
    bool answered_ = false;
};

TEST(PrometheusSource, AHostileOrSlowServerGivesDashesAndItsLineWithinFourSeconds) {
    using Behaviour = HostileServer::Behaviour;
    const std::pair<Behaviour, std::string> cases[] = {
        {Behaviour::announcesTenGigabytes, "Prometheus прислал слишком большой ответ"},
        {Behaviour::streamsWithoutEnd, "Prometheus прислал слишком большой ответ"},
        {Behaviour::tricklesAByteASecond, "Prometheus недоступен: нет ответа"},
        {Behaviour::stallsAfterHeaders, "Prometheus недоступен: нет ответа"},
        {Behaviour::cutsOffTheBody, "Prometheus недоступен: нет ответа"},
    };
    for (const auto& [behaviour, line] : cases) {
        SCOPED_TRACE(line + " (case " + std::to_string(static_cast<int>(behaviour)) + ")");
        HostileServer server(behaviour);
        PrometheusClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), {});
        PrometheusSource source(client, "web1:9100");
        std::optional<MachineFigures> figures;
        QElapsedTimer clock;
        clock.start();
        source.read([&](MachineFigures f) { figures = std::move(f); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return figures.has_value(); }, 4000));
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_EQ(figures->problem, line);
        EXPECT_FALSE(figures->cpu || figures->gpu || figures->memory || figures->volume ||
                     figures->disk);
        EXPECT_EQ(source.pause(), 1000ms);  // backs off as from a refused connection
    }
}

TEST(PrometheusSource, AReplyIsReadUpToItsLimitOnly) {
    // A valid reply of 2 MB: too large for the figures, well within the instances' limit.
    QByteArray samples;
    while (samples.size() < 2'000'000)
        samples += R"({"metric":{"instance":"web1:9100"},"value":[1,"1"]},)";
    samples.chop(1);
    TinyServer server(http(
        200, R"({"status":"success","data":{"resultType":"vector","result":[)" + samples + "]}}"));
    PrometheusClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), {});
    for (const qint64 limit :
         {PrometheusClient::figuresReplyLimit, PrometheusClient::listReplyLimit}) {
        std::optional<PrometheusClient::Result> result;
        client.query(
            "q", [&](PrometheusClient::Result r, int) { result = std::move(r); }, limit);
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 4000));
        if (limit == PrometheusClient::figuresReplyLimit) {
            const auto* failure = std::get_if<prometheus::Failure>(&*result);
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(*failure, prometheus::Failure::tooLarge);
        } else {
            const auto* value = std::get_if<JsonValue>(&*result);
            ASSERT_NE(value, nullptr);
            const auto names = prometheus::readInstancesReply(*value);
            ASSERT_TRUE(names);
            EXPECT_EQ(*names, std::vector<std::string>{"web1:9100"});
        }
    }
}

// A reply of figures evaluated at EVALUATED whose machine was scraped at SCRAPED (the server's
// seconds), with its memory and whatever else is given.
QByteArray scrapedReply(double evaluated, double scraped, const QByteArray& more = {}) {
    const QByteArray at = QByteArray::number(evaluated, 'f', 3);
    return R"({"status":"success",)" + more +
           R"("data":{"resultType":"vector","result":[
        {"metric":{"zorvik_figure":"up"},"value":[)" +
           at + R"(,"1"]},
        {"metric":{"zorvik_figure":"scraped"},"value":[)" +
           at + ",\"" + QByteArray::number(scraped, 'f', 3) + R"("]},
        {"metric":{"zorvik_figure":"memTotal"},"value":[)" +
           at + R"(,"1000"]},
        {"metric":{"zorvik_figure":"memAvailable"},"value":[)" +
           at + R"(,"250"]}]}})";
}

TEST(PrometheusSource, AsksOncePerScrapeIntervalAndGivesTheServerALimitBelowItsOwn) {
    TinyServer server(http(200, scrapedReply(100, 95)));
    PrometheusClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), {});
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    PrometheusSource source(client, "web1:9100", [&now] { return now; });
    int delivered = 0;
    // One reading a second, as the store reads; whether it asked the server. A reading that
    // asks is waited for as long as a busy machine needs; one that does not, briefly.
    auto readAt = [&](std::chrono::milliseconds later, bool asks) {
        now += later;
        const int before = delivered;
        source.read([&](MachineFigures f) {
            EXPECT_TRUE(f.memory);
            ++delivered;
        });
        return QTest::qWaitFor([&] { return delivered > before; }, asks ? 5000 : 300);
    };
    ASSERT_TRUE(readAt(0ms, true));
    EXPECT_TRUE(server.request().contains("&timeout=2500ms"));
    EXPECT_FALSE(readAt(500ms, false));  // within a second of the last question
    server.setReply(http(200, scrapedReply(101, 100)));
    ASSERT_TRUE(readAt(500ms, true));
    EXPECT_EQ(source.scrapeInterval(), 5000ms);
    // The next scrape is due at 105 s of the server's, four seconds on: asked then, not before.
    for (int second = 1; second <= 4; ++second) EXPECT_FALSE(readAt(1s, false)) << second;
    EXPECT_TRUE(readAt(1s, true));
    EXPECT_EQ(server.request().count("POST /api/v1/query"), 3);

    // The panel opens between two scrapes: its groups are asked for at once, and again before
    // the next scrape only in another order; closed and opened again, at once too.
    const auto groupsAsked = [&] { return server.request().count("namedprocess"); };
    const auto before = groupsAsked();
    source.askForGroups(SortMode::cpu);
    EXPECT_TRUE(readAt(1s, true));
    EXPECT_GT(groupsAsked(), before);
    const auto first = groupsAsked();
    source.askForGroups(SortMode::cpu);
    EXPECT_FALSE(readAt(1s, false));
    source.askForGroups(SortMode::memory);
    EXPECT_TRUE(readAt(1s, true));
    EXPECT_GT(groupsAsked(), first);
    source.askForGroups(std::nullopt);
    source.askForGroups(SortMode::memory);
    EXPECT_TRUE(readAt(100ms, true));
}

TEST(PrometheusSource, FiguresOlderThanTheStalenessRuleAllowsReadAsStale) {
    // No interval learnt: the server's default minute counts; scraped 200 s before.
    TinyServer server(http(200, scrapedReply(1000, 800)));
    PrometheusClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), {});
    PrometheusSource source(client, "web1:9100");
    std::optional<MachineFigures> figures;
    source.read([&](MachineFigures f) { figures = std::move(f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures.has_value(); }, 5000));
    EXPECT_FALSE(figures->memory || figures->cpu || figures->volume || figures->disk);
    EXPECT_EQ(figures->problem, "Данные устарели");
}

TEST(PrometheusSource, TheServersRefusalsAndWarningsAreItsLine) {
    struct Case {
        QByteArray reply;
        bool memory;
        std::string problem;
    };
    const Case cases[] = {
        {http(422, R"({"status":"error","errorType":"execution","error":"too\nmany samples"})"),
         false, "Prometheus не смог выполнить запрос: too?many samples"},
        {http(400, R"({"status":"error","errorType":"bad_data","error":"parse error"})"), false,
         "Prometheus отклонил запрос: parse error"},
        {http(503, R"({"status":"error","errorType":"timeout","error":"query timed out"})"), false,
         "Prometheus временно не выполняет запросы: query timed out"},
        {http(200, scrapedReply(1000, 999, R"("warnings":["partial [31mresponse"],)")), true,
         "Предупреждение Prometheus: partial ?[31mresponse"},
    };
    for (const Case& c : cases) {
        TinyServer server(c.reply);
        PrometheusClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), {});
        PrometheusSource source(client, "web1:9100");
        std::optional<MachineFigures> figures;
        source.read([&](MachineFigures f) { figures = std::move(f); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return figures.has_value(); }, 5000)) << c.problem;
        EXPECT_EQ(figures->memory.has_value(), c.memory) << c.problem;
        // The line says what the server said; only an answer ends the pauses.
        EXPECT_EQ(figures->problem,
                  c.memory ? "Нет данных в Prometheus: CPU, SSD, диск; " + c.problem : c.problem);
        EXPECT_EQ(source.pause(), c.memory ? 0ms : 1000ms) << c.problem;
    }
}

}  // namespace
}  // namespace zorvik
