/*
 * Turns a title received as a GVariant into checked runs, then regroups or joins them for display.
 * titleRuns() is the gate: it limits count, length and roles, and drops runs with unwanted
 * characters. figures() and plainText() work on any run list and check nothing again.
 */
#include "TitleRuns.h"

#include <array>
#include <string_view>

namespace zorvik::xfce {

namespace {

bool isControl(gunichar c) {
    // Besides the C0 and C1 controls, these are the line and paragraph separators and the
    // bidirectional embeddings, overrides and isolates.
    return c <= 0x1f || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

std::optional<Role> roleNamed(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, Role>, 4> roles{{
        {"secondary", Role::secondary},
        {"primary", Role::primary},
        {"orange", Role::orange},
        {"red", Role::red},
    }};
    for (const auto& [known, role] : roles)
        if (known == name) return role;
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<Run>> titleRuns(GVariant* parameters) {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(a(ss))")))
        return std::nullopt;
    GVariant* array = g_variant_get_child_value(parameters, 0);
    const gsize count = g_variant_n_children(array);
    std::optional<std::vector<Run>> runs;
    // Too many runs leave the result unset, while an empty array gives an empty list.
    if (count <= maxRuns) {
        runs.emplace();
        for (gsize i = 0; i < count; ++i) {
            const gchar* text = nullptr;
            const gchar* roleName = nullptr;
            // The strings are borrowed from the array, so it is released only after the loop; each
            // kept run copies its text.
            g_variant_get_child(array, i, "(&s&s)", &text, &roleName);
            const auto role = roleNamed(roleName);
            // D-Bus strings are UTF-8 already; the check keeps a stand-in value honest.
            const bool utf8 = g_utf8_validate(text, -1, nullptr);
            // One bad role or overlong text rejects the whole title. Length counts characters in
            // valid UTF-8, so 32 two-byte letters pass.
            if (!role ||
                (utf8 && static_cast<std::size_t>(g_utf8_strlen(text, -1)) > maxRunLength) ||
                (!utf8 && std::string_view(text).size() > maxRunLength)) {
                runs.reset();
                break;
            }
            bool plain = utf8;
            for (const gchar* p = text; plain && *p; p = g_utf8_next_char(p))
                plain = !isControl(g_utf8_get_char(p));
            if (plain) runs->push_back({text, *role});
        }
    }
    g_variant_unref(array);
    return runs;
}

bool isBlank(const Run& run) {
    // An empty text counts as blank too.
    return run.text.find_first_not_of(' ') == std::string::npos;
}

std::vector<std::vector<Run>> figures(const std::vector<Run>& runs) {
    std::vector<std::vector<Run>> lines;
    std::vector<Run> line;
    for (const Run& run : runs) {
        if (isBlank(run)) {
            if (!line.empty()) lines.push_back(std::move(line));
            // A moved-from vector has no specified content, so it is emptied before reuse.
            line.clear();
        } else {
            line.push_back(run);
        }
    }
    // The last figure usually has no blank after it.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string plainText(const std::vector<Run>& runs) {
    std::string text;
    for (const Run& run : runs) text += run.text;
    return text;
}

}  // namespace zorvik::xfce
