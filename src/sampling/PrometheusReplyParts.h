#pragma once

// The parts of a Prometheus server's decoded reply beside its samples: when the machine was
// last scraped, why a query was refused, and the warnings that come with an answer. The
// server's own words are shown cleaned of controls and bounded.

#include <cstddef>
#include <optional>
#include <string>

#include "sampling/JsonValue.h"
#include "sampling/ScrapeCadence.h"

namespace zorvik::prometheus {

// The tags of the parts of the figures' query that give the latest scrape's time and the
// number of scrapes within the last minute (ScrapeTimes::recentScrapes).
inline constexpr const char* scrapedFigure = "scraped";
inline constexpr const char* recentScrapesFigure = "recentScrapes";

// At most this many bytes of the server's own text are shown.
inline constexpr std::size_t serverTextBytes = 200;

// The times in a reply to figuresQuery(); nothing when it has none (the machine unknown).
std::optional<ScrapeTimes> readScrapeTimes(const JsonValue& reply);

// The panel's line for a query the server refused (HTTP 400, 422 or 503, or a reply whose
// status is "error"), with the server's reason, e.g. "Prometheus не смог выполнить запрос:
// query timed out"; nothing for any other reply.
std::optional<std::string> refusalText(const JsonValue& reply, int httpStatus);

// The warnings of an answer as the line shows them ("Предупреждение Prometheus: …"); empty
// when it has none.
std::string warningsText(const JsonValue& reply);

// The line for figures older than the staleness rule allows.
inline constexpr const char* staleText = "Данные устарели";

}  // namespace zorvik::prometheus
