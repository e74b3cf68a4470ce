#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zorvik {

// A random (version 4) UUID.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid random();
    std::string text() const;  // 8-4-4-4-12 lower-case hex
    friend bool operator==(const Uuid&, const Uuid&) = default;
};

// One showing of a status message in the panel. A new id for every showing.
struct StatusMessage {
    Uuid id;
    std::string text;
    bool isError = false;
    friend bool operator==(const StatusMessage&, const StatusMessage&) = default;
};

// How the view should animate a change of the message.
enum class AnimationCurve { easeIn, easeOut };
struct AnimationHint {
    AnimationCurve curve = AnimationCurve::easeOut;
    double seconds = 0;
    friend bool operator==(const AnimationHint&, const AnimationHint&) = default;
};

}  // namespace zorvik
