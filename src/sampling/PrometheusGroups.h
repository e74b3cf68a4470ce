#pragma once

// Another machine's busiest process groups from a Prometheus server that scrapes its
// process exporter (`namedprocess_namegroup_*`, groups by name such as `{{.Comm}}`): the
// parts of the joined query that ask for them, and their reader.
//
// The process exporter runs on the same host as the node exporter, on a port of its own: its
// targets are the instances whose host part is the node exporter instance's ("web1:9256" for
// "web1:9100").

#include <cstddef>
#include <string>

#include "processes/SortMode.h"
#include "sampling/JsonValue.h"
#include "sampling/ProcessGroups.h"

namespace zorvik::prometheus {

// The most groups one reading asks for.
inline constexpr std::size_t groupLimit = 60;

// Parts of the joined query, each tagged with `figureLabel` and joined by `or`, to join to
// figuresQuery(instance) with " or ": the CPU share, resident memory, disk rate and process
// count of the `groupLimit` groups with processes that lead by `order`, on `instance`'s host.
std::string groupsQuery(const std::string& instance, SortMode order);

// The groups in a reply to a query holding groupsQuery(instance, …), at most `groupLimit`,
// in no particular order. Characters of a group's name that would act on the text (controls,
// line breaks, those that reorder it) are dropped; a figure that is not a number a machine can
// have is absent. With no group at all, `absence` says what to install on that machine.
ProcessGroups readGroupsReply(const JsonValue& reply, const std::string& instance);

// The line for a host whose process groups Prometheus does not have.
std::string groupsMissingText(const std::string& instance);

}  // namespace zorvik::prometheus
