/*
 * Turns a fuzzer's bytes into a JsonValue tree: value() spends a byte on the kind and more on the
 * content, calling itself for arrays and objects, while one Bytes, passed by reference, keeps the
 * read position.
 */
#pragma once

// Decoded JSON values chosen by a fuzzer's bytes: objects, arrays, strings and numbers, their
// texts mostly picked from the words a reader looks for.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sampling/JsonValue.h"

namespace zorvik::fuzz {

class Bytes {
  public:
    // `known`: the words a text is most often picked from.
    Bytes(const std::uint8_t* data, std::size_t size, std::span<const char* const> known)
        : data_(data), size_(size), known_(known) {}
    // Gives 0 once the input is used up, so callers may read on without a check.
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    bool done() const { return at_ >= size_; }
    std::string text() {
        const std::uint8_t pick = next();
        // With 10 words, picks 0 to 19 choose one (13 gives the fourth) and higher ones build a
        // text of up to 23 bytes. An empty list fails this test, which keeps % from dividing by
        // zero.
        if (pick < 2 * known_.size()) return known_[pick % known_.size()];
        std::string out;
        for (std::uint8_t n = next() % 24; n > 0 && !done(); --n) out += static_cast<char>(next());
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::span<const char* const> known_;
    std::size_t at_ = 0;
};

inline zorvik::JsonValue value(Bytes& bytes, int depth) {
    using Kind = zorvik::JsonValue::Kind;
    zorvik::JsonValue v;
    // The depth limit keeps long inputs from exhausting the stack, so 3 must be a kind that does
    // not nest.
    const std::uint8_t kind = depth > 8 ? 3 : bytes.next() % 6;
    v.kind = static_cast<Kind>(kind);
    switch (v.kind) {
        case Kind::null:
            break;
        case Kind::boolean:
            v.boolean = bytes.next() & 1;
            break;
        case Kind::number: {
            std::uint64_t bits = 0;
            // Raw bits, first byte highest, so any bit pattern can turn up as a number.
            for (int i = 0; i < 8; ++i) bits = bits << 8 | bytes.next();
            __builtin_memcpy(&v.number, &bits, sizeof bits);
            break;
        }
        case Kind::string:
            v.string = bytes.text();
            break;
        case Kind::array:
            for (std::uint8_t n = bytes.next() % 5; n > 0 && !bytes.done(); --n)
                v.array.push_back(value(bytes, depth + 1));
            break;
        case Kind::object:
            for (std::uint8_t n = bytes.next() % 5; n > 0 && !bytes.done(); --n)
                v.object.emplace_back(bytes.text(), value(bytes, depth + 1));
            break;
    }
    return v;
}

}  // namespace zorvik::fuzz
