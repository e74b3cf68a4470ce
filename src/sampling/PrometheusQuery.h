#pragma once

// Another machine's figures from a Prometheus server that scrapes its node exporter: the one
// instant query that asks for all of them, and the readers of the server's decoded replies.
// The HTTP exchange itself belongs to the shell.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sampling/JsonValue.h"
#include "sampling/MachineFigures.h"

namespace zorvik::prometheus {

// The label that tells the parts of the joined query's answer apart.
inline constexpr const char* figureLabel = "zorvik_figure";

// One expression for all of `instance`'s figures: each part tagged with `figureLabel` and
// joined by `or`, so one request reads them all.
std::string figuresQuery(const std::string& instance);

// The expression listing the instances the server has node exporter data for.
std::string instancesQuery();

// The figures in a reply to figuresQuery(instance). Every figure the reply does not give
// soundly is absent, and `problem` names what is missing or why nothing could be read.
MachineFigures readFiguresReply(const JsonValue& reply, const std::string& instance);

// The instances in a reply to instancesQuery(), sorted, each once; nothing for a reply
// that is not one. Names holding controls, line breaks or characters that reorder the text
// are left out: printed, they would act on the terminal or read as other names.
std::optional<std::vector<std::string>> readInstancesReply(const JsonValue& reply);

// Why a request brought no reply to read.
enum class Failure {
    refused,   // nothing listens at the address
    timedOut,  // no answer within the time limit
    hostNotFound,
    secureChannel,  // TLS could not be set up
    denied,         // HTTP 401 or 403
    httpError,      // any other HTTP status that is not 200
    notJson,        // a body that does not decode
    tooLarge,       // a reply larger than any the query can need
    network,        // any other network failure
};

// The panel's line for a failed request, e.g. "Prometheus недоступен: соединение отклонено".
std::string failureText(Failure failure, int httpStatus = 0);

// The instance's name as the title shows it: without its port, and for a host name only its
// first label ("web1.example.org:9100" → "web1"; "10.0.0.7:9100" → "10.0.0.7").
std::string shortName(std::string_view instance);

// `text` with the credentials of every URL in it removed ("https://u:p@h/" → "https://h/").
std::string withoutCredentials(std::string_view text);

// `text` as a PromQL string literal's content: backslashes and double quotes escaped.
std::string quoted(std::string_view text);

}  // namespace zorvik::prometheus
