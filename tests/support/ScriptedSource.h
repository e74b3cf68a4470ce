#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "sampling/FigureSource.h"

namespace zorvik::testing {

// A figure source that keeps each request, and the groups' order each one was asked with; the
// test answers them.
class ScriptedSource final : public FigureSource {
  public:
    void read(Deliver deliver) override {
        pending.push_back(std::move(deliver));
        groupsAsked.push_back(std::exchange(next, std::nullopt));
    }
    void askForGroups(std::optional<SortMode> order) override { next = order; }

    // How many of the readings asked for groups.
    long readingsWithGroups() const {
        return std::count_if(groupsAsked.begin(), groupsAsked.end(),
                             [](const auto& order) { return order.has_value(); });
    }

    std::vector<Deliver> pending;
    std::vector<std::optional<SortMode>> groupsAsked;
    std::optional<SortMode> next;
};

}  // namespace zorvik::testing
