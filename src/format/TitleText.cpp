#include "format/TitleText.h"

#include <cstdio>

#include "processes/ProcessText.h"

namespace zorvik {

namespace {

// Works in a single pass over the input, so the ampersands it inserts are not escaped again: "a<b"
// gives "a&lt;b". Bytes of multibyte UTF-8 characters match no case and are copied as they are.
std::string escapeMarkup(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string escapeJson(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be
                // negative there, compare below 0x20 and be written as an escape.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// The text without control characters (C0, DEL, C1), which may come with runs from the bus: a
// panel's line holds no line breaks, terminal escapes or bells, and Pango markup could not
// hold them at all.
std::string withoutControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) continue;
        // U+0080..U+009F: 0xC2 followed by 0x80..0x9F in UTF-8.
        if (c == 0xc2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) {
            // Drops the second byte with the first, since a lone half would be invalid UTF-8. The
            // no-break space, 0xC2 0xA0, fails the mask test and is kept.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Labels small and dimmed in the bar's own text colour; values semibold with tabular digits,
// orange and red in the colours the panel uses on dark and light bars alike.
std::string pangoMarkup(const std::vector<TitleRun>& runs) {
    std::string out;
    for (const auto& run : runs) {
        // Escaped before the tags are added, so only the run's text is changed and the span tags
        // stay markup.
        const std::string text = escapeMarkup(run.text);
        switch (run.style) {
            case TitleRunStyle::separator:
                out += text;
                break;
            case TitleRunStyle::label:
                out +=
                    "<span size=\"small\" weight=\"semibold\" fgalpha=\"60%\">" + text + "</span>";
                break;
            case TitleRunStyle::value: {
                std::string colour;
                // Other colours add no attribute, so the value takes the bar's own text colour.
                if (run.color == TitleColor::red) colour = " foreground=\"#FF453A\"";
                if (run.color == TitleColor::orange) colour = " foreground=\"#FF9F0A\"";
                out += "<span weight=\"semibold\" font_features=\"tnum\"" + colour + ">" + text +
                       "</span>";
                break;
            }
        }
    }
    return out;
}

// The strongest value colour: a bar can style the whole module by it.
std::string_view alertClass(const std::vector<TitleRun>& runs) {
    bool orange = false;
    for (const auto& run : runs) {
        if (run.style != TitleRunStyle::value) continue;
        if (run.color == TitleColor::red) return "red";
        // Only remembered, because a later red value must still win; red itself can return at
        // once.
        if (run.color == TitleColor::orange) orange = true;
    }
    return orange ? "orange" : "normal";
}

}  // namespace

// Matches exactly and case-sensitively; an unknown name gives nothing instead of a default format.
std::optional<TitleFormat> titleFormatNamed(std::string_view name) {
    if (name == "plain") return TitleFormat::plain;
    if (name == "pango") return TitleFormat::pango;
    if (name == "json") return TitleFormat::json;
    return std::nullopt;
}

std::string_view titleColorName(TitleColor color) {
    switch (color) {
        case TitleColor::secondary:
            return "secondary";
        case TitleColor::primary:
            return "primary";
        case TitleColor::orange:
            return "orange";
        case TitleColor::red:
            return "red";
    }
    // Reached only by a value outside the enumerators, for instance one made by a cast.
    return "primary";
}

std::optional<TitleColor> titleColorNamed(std::string_view name) {
    for (auto color :
         {TitleColor::secondary, TitleColor::primary, TitleColor::orange, TitleColor::red}) {
        // Searches the forward mapping, so both directions share one set of names.
        if (titleColorName(color) == name) return color;
    }
    return std::nullopt;
}

std::optional<std::vector<TitleRun>> runsFromRoles(
    const std::vector<std::pair<std::string, std::string>>& runs) {
    std::vector<TitleRun> result;
    for (const auto& [text, role] : runs) {
        const auto color = titleColorNamed(role);
        // One unknown role rejects the whole title; runs already converted are discarded.
        if (!color) return std::nullopt;
        TitleRunStyle style = TitleRunStyle::value;
        // Tested before the spaces, so a secondary run made only of spaces is still a label.
        if (*color == TitleColor::secondary) {
            style = TitleRunStyle::label;
        } else if (text.find_first_not_of(' ') == std::string::npos) {
            // Empty text lands here too, as the search finds no other character. The run keeps its
            // colour, but alertClass ignores separators, so a blank red run raises no alert.
            style = TitleRunStyle::separator;
        }
        result.push_back({text, style, *color});
    }
    return result;
}

std::string formatTitle(const std::vector<TitleRun>& given, TitleFormat format) {
    std::vector<TitleRun> runs = given;
    // Bytes that are not UTF-8 (an instance named on the command line) would make markup and
    // JSON invalid: they show as U+FFFD.
    for (TitleRun& run : runs) run.text = withoutControls(repairedUTF8(run.text));
    switch (format) {
        case TitleFormat::plain:
            return plainTitle(runs);
        case TitleFormat::pango:
            return pangoMarkup(runs);
        case TitleFormat::json:
            return "{\"text\":\"" + escapeJson(pangoMarkup(runs)) + "\",\"tooltip\":\"" +
                   escapeJson(plainTitle(runs)) + "\",\"class\":\"" +
                   std::string(alertClass(runs)) + "\"}";
    }
    return plainTitle(runs);
}

}  // namespace zorvik
