/*
 * Fetches a machine's figures from a Prometheus server and delivers them, or the reason there are
 * none. PrometheusSource decides when to ask and builds the query; PrometheusClient posts it,
 * bounds its time and size, and passes the body to a low-priority thread for decoding. The decoded
 * value returns to the client's thread, where the source checks it for refusals and stale data. A
 * source has one request under way at a time, and failures lengthen the pause before the next one.
 */
#include "shell/desktop/PrometheusSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

#include "platform/linux/Allocator.h"
#include "sampling/PrometheusGroups.h"
#include "sampling/PrometheusReplyParts.h"

namespace zorvik {

namespace {

// Copies the tree recursively, with strings and keys as UTF-8. Null and undefined leave the
// default-constructed kind in place.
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
        // query() checks its own abort flags before it asks here, so its size limit is never
        // reported as a timeout.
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

// What one request has received so far, and why it was cut off, if it was.
struct Exchange {
    // Shared by the reply's handlers, which run after query() has returned. It holds at most one
    // byte more than the reply limit.
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
};

// Freed memory of a reply at least this large is given back to the system at once.
constexpr qsizetype largeReplyBytes = 256 * 1024;

}  // namespace

PrometheusClient::PrometheusClient(const QUrl& server, QByteArray token, QObject* parent)
    : QObject(parent), decoderContext_(new QObject), endpoint_(server) {
    // The context object has no parent because Qt does not move an object with a parent to another
    // thread. Calls queued to it run on decoder_.
    decoderContext_->moveToThread(&decoder_);
    connect(&decoder_, &QThread::finished, decoderContext_, &QObject::deleteLater);
    decoder_.start(QThread::LowPriority);
    // User name and password move from the URL into the Authorization header, so endpoint_ can be
    // shown without them.
    setCredentials(server.userName(QUrl::FullyDecoded), server.password(QUrl::FullyDecoded), token);
    endpoint_.setUserInfo(QString());
    // Trailing slashes go first: a path of "/prom//" becomes "/prom/api/v1/query", and "/" becomes
    // "/api/v1/query".
    QString path = endpoint_.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    endpoint_.setPath(path + QStringLiteral("/api/v1/query"));
    endpoint_.setQuery(QString());
    endpoint_.setFragment(QString());
}

PrometheusClient::~PrometheusClient() {
    // A decoding under way finishes first; replies it would post are dropped with this object.
    decoder_.quit();
    // The wait is essential: a decoding call holds a bare pointer to this client, and a QThread
    // must not be destroyed while it runs.
    decoder_.wait();
}

void PrometheusClient::setCredentials(const QString& user, const QString& password,
                                      const QByteArray& token) {
    // Cleared first, so calling this with empty values removes earlier credentials. A token wins
    // over a user name, and a password without a user name is ignored.
    authorization_.clear();
    if (!token.isEmpty()) {
        authorization_ = "Bearer " + token;
    } else if (!user.isEmpty()) {
        authorization_ = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    }
}

QByteArray PrometheusClient::tokenFromEnvironment() {
    // Trimmed because a trailing newline, common when a token is read from a file, has no place in
    // a header value.
    QByteArray token = qgetenv("ZORVIK_PROMETHEUS_TOKEN").trimmed();
    // Read once: no program Zorvik starts later inherits it.
    qunsetenv("ZORVIK_PROMETHEUS_TOKEN");
    return token;
}

QString PrometheusClient::shownAddress() const {
    QUrl shown = endpoint_;
    // Takes off the 13 characters the constructor appended, so the two texts must stay the same.
    shown.setPath(shown.path().chopped(static_cast<int>(qstrlen("/api/v1/query"))));
    return shown.toString();
}

// Runs on the decoder thread and touches no member. An empty body is a parse error too, so it ends
// with ok false.
JsonValue PrometheusClient::decoded(const QByteArray& body, bool* ok) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    *ok = error.error == QJsonParseError::NoError;
    if (!*ok) return {};
    if (document.isObject()) return fromQt(document.object());
    return fromQt(document.array());
}

void PrometheusClient::query(const std::string& expression, Done done, qint64 replyLimit) {
    QNetworkRequest request(endpoint_);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    if (!authorization_.isEmpty()) request.setRawHeader("Authorization", authorization_);
    // Credentials go to the server named, never on to wherever it redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The same expression every second: encoded once.
    if (expression != lastExpression_) {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("query"), QString::fromStdString(expression));
        // Asks the server to give up evaluating by itself, apart from the client's own limit
        // below.
        form.addQueryItem(QStringLiteral("timeout"),
                          QString::number(serverTimeLimit.count()) + QStringLiteral("ms"));
        // A plus sign is left as it is by QUrlQuery, but form decoding reads it as a space:
        // without this step x+1 would arrive as "x 1".
        lastBody_ = form.toString(QUrl::FullyEncoded).toUtf8().replace('+', "%2B");
        lastExpression_ = expression;
    }
    // Sent as a POST, so a long expression does not have to fit in a URL.
    QNetworkReply* reply = network_.post(request, lastBody_);
    auto exchange = std::make_shared<Exchange>();

    // The limit counts from the start: a server that sends a byte now and then does not
    // keep the request alive.
    auto* clock = new QTimer(reply);
    clock->setSingleShot(true);
    connect(clock, &QTimer::timeout, reply, [reply, exchange] {
        // The flag is set before abort(), because aborting makes finished fire and that handler
        // looks here for the reason.
        exchange->timedOut = true;
        reply->abort();
    });
    clock->start(timeLimit);

    auto tooLarge = [reply, exchange] {
        exchange->tooLarge = true;
        exchange->body.clear();
        exchange->body.squeeze();
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, replyLimit, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Refuses by the announced length before the body is read. A chunked reply announces none,
        // so the count in readyRead is still needed.
        if (length.isValid() && length.toLongLong() > replyLimit) tooLarge();
    });
    // A stream of data can hold the timer back: every piece read looks at the time too.
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    connect(reply, &QIODevice::readyRead, reply, [reply, exchange, replyLimit, tooLarge, deadline] {
        if (exchange->tooLarge || exchange->timedOut) return;
        if (std::chrono::steady_clock::now() >= deadline) {
            exchange->timedOut = true;
            reply->abort();
            return;
        }
        // Reads at most one byte past the limit, enough to tell "full" from "too large". With a
        // limit of 1000, 990 bytes held and 500 waiting, it takes 11 and the 1001 bytes are
        // refused; exactly 1000 pass.
        const qint64 wanted =
            std::min(reply->bytesAvailable(), replyLimit + 1 - exchange->body.size());
        exchange->body += reply->read(wanted);
        if (exchange->body.size() > replyLimit) tooLarge();
    });

    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply, exchange, done = std::move(done)]() mutable {
            // Deferred, since the reply is still emitting its signal; the timer is its child and
            // goes with it.
            reply->deleteLater();
            // 0 when no response headers came, which the checks below use to tell a failed
            // connection from an HTTP answer.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Our own reasons come first: after abort() the reply's error says only that the
            // operation was cancelled.
            if (exchange->tooLarge) return done(prometheus::Failure::tooLarge, status);
            if (exchange->timedOut) return done(prometheus::Failure::timedOut, status);
            if (status == 401 || status == 403) return done(prometheus::Failure::denied, status);
            // Prometheus explains a refused query in JSON with a 4xx or 5xx status.
            if (status != 0 && status != 200 && status != 400 && status != 422 && status != 503)
                return done(prometheus::Failure::httpError, status);
            // Errors below the proxy's are the connection's own: before the headers they
            // say why nothing came; after them, the reply was cut off and is no answer.
            const QNetworkReply::NetworkError error = reply->error();
            // A 400 is reported by Qt as an error above this range, so it passes on to decoding,
            // where the body can tell why the query was refused.
            if (error != QNetworkReply::NoError &&
                error < QNetworkReply::ProxyConnectionRefusedError) {
                return done(status == 0 ? failureOf(error) : prometheus::Failure::timedOut, status);
            }
            if (status == 0 && error != QNetworkReply::NoError)
                return done(failureOf(error), status);
            decodeAndDeliver(std::move(exchange->body), status, std::move(done));
        });
}

// Two queued hops: the first decodes on the decoder thread, the second calls done on the client's
// thread, so callers need no locking.
void PrometheusClient::decodeAndDeliver(QByteArray body, int status, Done done) {
    QMetaObject::invokeMethod(
        decoderContext_,
        [client = this, body = std::move(body), status, done = std::move(done)]() mutable {
            // Measured now because the body is released below.
            const bool large = body.size() >= largeReplyBytes;
            bool ok = false;
            auto value = std::make_shared<JsonValue>(decoded(body, &ok));
            // Frees the raw text before posting, so it does not sit beside the decoded tree while
            // the client's thread is busy.
            body = QByteArray();
            // Back on the client's thread; the client waits for this thread before it goes,
            // so it is still there to post to.
            QMetaObject::invokeMethod(
                client,
                [value, ok, large, status, done = std::move(done)] {
                    if (!ok) {
                        // A proxy's HTML page with status 503 is reported as an HTTP error; the
                        // same page with 200 is reported as not being JSON.
                        done(status != 200 ? prometheus::Failure::httpError
                                           : prometheus::Failure::notJson,
                             status);
                    } else {
                        done(std::move(*value), status);
                    }
                    // Comes after done, when the caller has finished with the tree; giving pages
                    // back earlier would find them still in use.
                    if (large) {
                        *value = JsonValue();
                        platform::returnFreePagesToTheSystem();
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// query_ is built from the member, as the parameter has been moved from by then; instance_ must
// therefore stay declared before query_.
PrometheusSource::PrometheusSource(PrometheusClient& client, std::string instance, Clock clock,
                                   QObject* parent)
    : QObject(parent),
      client_(client),
      instance_(std::move(instance)),
      query_(prometheus::figuresQuery(instance_)),
      clock_(std::move(clock)) {}

// Returns without calling deliver when it is not yet time to ask, so a caller may call it at every
// tick and keep its last figures meanwhile.
void PrometheusSource::read(Deliver deliver) {
    const auto now = clock_();
    // Groups not read yet since the panel opened, or not in the order now asked for, do not
    // wait for the next scrape: the panel would show an empty list until then.
    const bool groupsOwed = groupsOrder_ && groupsOrder_ != groupsShown_;
    // Owed groups skip the wait for the next scrape but not the pause after a failure, so a server
    // in trouble is not pressed by reopening the panel.
    if (busy_ || (pause_.count() > 0 && now < retryAt_) || (!groupsOwed && !cadence_.due(now)))
        return;
    busy_ = true;
    // The source may be destroyed while the client is still working; the callback then finds a
    // null pointer and drops the result.
    QPointer<PrometheusSource> self(this);
    // The groups' parts join the figures' in the one query.
    const auto groups = std::exchange(groupsOrder_, std::nullopt);
    // The order was taken out of groupsOrder_ above, so it applies to this request only. PromQL's
    // "or" joins both sets of series into one reply.
    const std::string query =
        groups ? query_ + " or " + prometheus::groupsQuery(instance_, *groups) : query_;
    client_.query(query, [self, deliver, groups](PrometheusClient::Result result, int status) {
        if (!self) return;
        // Cleared before anything is delivered, so a read() made from within deliver is not turned
        // away as busy.
        self->busy_ = false;
        MachineFigures figures;
        if (const auto* failure = std::get_if<prometheus::Failure>(&result)) {
            figures.problem = prometheus::failureText(*failure, status);
            // The groups carry the reason too, so their list can explain why it is empty.
            if (groups) figures.groups = ProcessGroups{{}, figures.problem};
            return self->fail(std::move(figures), deliver);
        }
        const JsonValue& reply = std::get<JsonValue>(result);
        if (auto refusal = prometheus::refusalText(reply, status)) {
            figures.problem = std::move(*refusal);
            if (groups) figures.groups = ProcessGroups{{}, figures.problem};
            return self->fail(std::move(figures), deliver);
        }
        const auto times = prometheus::readScrapeTimes(reply);
        // The clock is read again here, because the scrape times are heard now and not when the
        // request began.
        if (times) self->cadence_.heard(*times, self->clock_());
        figures = prometheus::readFiguresReply(reply, self->instance_);
        if (groups) figures.groups = prometheus::readGroupsReply(reply, self->instance_);
        const bool any = figures.cpu || figures.memory || figures.volume || figures.disk;
        // Only a reply that holds figures is judged stale; one without any keeps the problem that
        // reading it gave.
        if (times && any && self->cadence_.stale(*times)) {
            // The groups are as old as the figures they came with.
            figures = MachineFigures{};
            figures.problem = prometheus::staleText;
            if (groups) figures.groups = ProcessGroups{{}, figures.problem};
        }
        // Also catches the figures just emptied as stale, so stale data lengthens the pause like
        // any failure. A reply with groups but no figure fails as well.
        if (!figures.cpu && !figures.memory && !figures.volume && !figures.disk) {
            return self->fail(std::move(figures), deliver);
        }
        // Warnings do not replace a partial problem but follow it: "a" and "b" become "a; b".
        if (const std::string warnings = prometheus::warningsText(reply); !warnings.empty()) {
            figures.problem += (figures.problem.empty() ? "" : "; ") + warnings;
        }
        // Success ends the series of failures, so the next one starts again from firstPause.
        self->pause_ = std::chrono::milliseconds(0);
        // Recorded only on success: after a failure groupsShown_ keeps its old value, so asking
        // again for an order not yet shown still counts as owed.
        if (groups) self->groupsShown_ = groups;
        deliver(std::move(figures));
    });
}

void PrometheusSource::fail(MachineFigures figures, const Deliver& deliver) {
    // Doubles with each failure in a row up to longestPause: were firstPause 1 s and longestPause
    // 5 s, the pauses would be 1, 2, 4, 5, 5 s.
    pause_ = pause_.count() == 0 ? std::chrono::milliseconds(firstPause)
                                 : std::min<std::chrono::milliseconds>(pause_ * 2, longestPause);
    // Counted from the failure, not from the request, so a slow timeout does not use up the pause.
    retryAt_ = clock_() + pause_;
    figures.problem = prometheus::withoutCredentials(figures.problem);
    // The groups' text was copied from the problem before the line above cleaned it, so it needs a
    // pass of its own.
    if (figures.groups && figures.groups->rows.empty())
        figures.groups->absence = prometheus::withoutCredentials(figures.groups->absence);
    deliver(std::move(figures));
}

}  // namespace zorvik
