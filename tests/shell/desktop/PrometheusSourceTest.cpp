// The Prometheus adaptor against real sockets on loopback: a port nobody listens on, and a
// server of the test's own that answers as the test says.
#include "shell/desktop/PrometheusSource.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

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

// Answers every request with `body` and records what it was sent.
class TinyServer final : public QObject {
  public:
    explicit TinyServer(QByteArray reply) : reply_(std::move(reply)) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                request_ += socket->readAll();
                const auto headerEnd = request_.indexOf("\r\n\r\n");
                if (headerEnd < 0) return;
                const auto length = request_.mid(request_.indexOf("Content-Length: ") + 16)
                                        .split('\r')
                                        .front()
                                        .toInt();
                if (request_.size() < headerEnd + 4 + length) return;
                if (reply_.isEmpty()) return;  // never answers
                socket->write(reply_);
                socket->disconnectFromHost();
            });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    const QByteArray& request() const { return request_; }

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

}  // namespace
}  // namespace zorvik
