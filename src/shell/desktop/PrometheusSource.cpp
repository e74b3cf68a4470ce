#include "shell/desktop/PrometheusSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>
#include <algorithm>

namespace zorvik {

namespace {

JsonValue fromQt(const QJsonValue& value) {
    JsonValue out;
    switch (value.type()) {
        case QJsonValue::Bool:
            out.kind = JsonValue::Kind::boolean;
            out.boolean = value.toBool();
            break;
        case QJsonValue::Double:
            out.kind = JsonValue::Kind::number;
            out.number = value.toDouble();
            break;
        case QJsonValue::String:
            out.kind = JsonValue::Kind::string;
            out.string = value.toString().toStdString();
            break;
        case QJsonValue::Array:
            out.kind = JsonValue::Kind::array;
            for (const QJsonValue& item : value.toArray()) out.array.push_back(fromQt(item));
            break;
        case QJsonValue::Object: {
            out.kind = JsonValue::Kind::object;
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                out.object.emplace_back(it.key().toStdString(), fromQt(it.value()));
            break;
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return out;
}

prometheus::Failure failureOf(QNetworkReply::NetworkError error) {
    using prometheus::Failure;
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return Failure::refused;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:  // the transfer's time limit ran out
            return Failure::timedOut;
        case QNetworkReply::HostNotFoundError:
            return Failure::hostNotFound;
        case QNetworkReply::SslHandshakeFailedError:
            return Failure::secureChannel;
        default:
            return Failure::network;
    }
}

}  // namespace

PrometheusClient::PrometheusClient(const QUrl& server, QByteArray token, QObject* parent)
    : QObject(parent), endpoint_(server) {
    if (!token.isEmpty()) {
        authorization_ = "Bearer " + token;
    } else if (!server.userName().isEmpty()) {
        authorization_ = "Basic " + (server.userName(QUrl::FullyDecoded) + QLatin1Char(':') +
                                     server.password(QUrl::FullyDecoded))
                                        .toUtf8()
                                        .toBase64();
    }
    endpoint_.setUserInfo(QString());
    QString path = endpoint_.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    endpoint_.setPath(path + QStringLiteral("/api/v1/query"));
    endpoint_.setQuery(QString());
    endpoint_.setFragment(QString());
}

QByteArray PrometheusClient::tokenFromEnvironment() {
    return qgetenv("ZORVIK_PROMETHEUS_TOKEN").trimmed();
}

QString PrometheusClient::shownAddress() const {
    QUrl shown = endpoint_;
    shown.setPath(shown.path().chopped(static_cast<int>(qstrlen("/api/v1/query"))));
    return shown.toString();
}

JsonValue PrometheusClient::decoded(const QByteArray& body, bool* ok) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    *ok = error.error == QJsonParseError::NoError;
    if (!*ok) return {};
    if (document.isObject()) return fromQt(document.object());
    return fromQt(document.array());
}

void PrometheusClient::query(const std::string& expression, Done done) {
    QNetworkRequest request(endpoint_);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    if (!authorization_.isEmpty()) request.setRawHeader("Authorization", authorization_);
    request.setTransferTimeout(static_cast<int>(timeLimit.count()));
    // Credentials go to the server named, never on to wherever it redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The same expression every second: encoded once.
    if (expression != lastExpression_) {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("query"), QString::fromStdString(expression));
        lastBody_ = form.toString(QUrl::FullyEncoded).toUtf8().replace('+', "%2B");
        lastExpression_ = expression;
    }
    QNetworkReply* reply = network_.post(request, lastBody_);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 401 || status == 403) return done(prometheus::Failure::denied, status);
        // Prometheus explains a refused query in JSON with a 4xx or 5xx status.
        if (status != 0 && status != 200 && status != 400 && status != 422 && status != 503)
            return done(prometheus::Failure::httpError, status);
        if (status == 0 && reply->error() != QNetworkReply::NoError)
            return done(failureOf(reply->error()), status);
        bool ok = false;
        JsonValue value = decoded(reply->readAll(), &ok);
        if (!ok) {
            if (status != 200) return done(prometheus::Failure::httpError, status);
            return done(prometheus::Failure::notJson, status);
        }
        done(std::move(value), status);
    });
}

PrometheusSource::PrometheusSource(PrometheusClient& client, std::string instance, Clock clock,
                                   QObject* parent)
    : QObject(parent),
      client_(client),
      instance_(std::move(instance)),
      query_(prometheus::figuresQuery(instance_)),
      clock_(std::move(clock)) {}

void PrometheusSource::read(Deliver deliver) {
    if (busy_ || (pause_.count() > 0 && clock_() < retryAt_)) return;
    busy_ = true;
    QPointer<PrometheusSource> self(this);
    client_.query(query_, [self, deliver](PrometheusClient::Result result, int status) {
        if (!self) return;
        self->busy_ = false;
        MachineFigures figures;
        if (const auto* failure = std::get_if<prometheus::Failure>(&result)) {
            figures.problem = prometheus::failureText(*failure, status);
            return self->fail(std::move(figures), deliver);
        }
        figures = prometheus::readFiguresReply(std::get<JsonValue>(result), self->instance_);
        if (!figures.cpu && !figures.memory && !figures.volume && !figures.disk) {
            return self->fail(std::move(figures), deliver);
        }
        self->pause_ = std::chrono::milliseconds(0);
        deliver(std::move(figures));
    });
}

void PrometheusSource::fail(MachineFigures figures, const Deliver& deliver) {
    pause_ = pause_.count() == 0 ? std::chrono::milliseconds(firstPause)
                                 : std::min<std::chrono::milliseconds>(pause_ * 2, longestPause);
    retryAt_ = clock_() + pause_;
    figures.problem = prometheus::withoutCredentials(figures.problem);
    deliver(std::move(figures));
}

}  // namespace zorvik
