/*
 * Decodes a D-Bus message into runs and checks them against fixed limits. messageRuns() tests the
 * message's shape and reads it, then boundedRuns() refuses the whole title or leaves out single
 * runs.
 */
#include "TitleRuns.h"

#include <QDBusArgument>
#include <algorithm>

#include "TitleRules.h"

namespace zorvik::plasma {

namespace {

bool holdsControl(const QString& text) {
    // Code points, not UTF-16 units, so a character stored as a surrogate pair is compared whole;
    // both ends of a range count.
    const auto points = text.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint point) {
        return std::any_of(std::begin(controls), std::end(controls), [point](const auto& range) {
            return point >= range.first && point <= range.second;
        });
    });
}

bool knownRole(const QString& role) {
    return std::any_of(std::begin(roles), std::end(roles),
                       [&role](const char* known) { return role == QLatin1String(known); });
}

}  // namespace

std::optional<QVector<RunMessage>> boundedRuns(const QVector<RunMessage>& runs) {
    if (runs.size() > maxRuns) return std::nullopt;
    for (const RunMessage& run : runs) {
        if (run.text.toUcs4().size() > maxRunLength || !knownRole(run.role)) return std::nullopt;
    }
    QVector<RunMessage> shown;
    std::copy_if(runs.begin(), runs.end(), std::back_inserter(shown),
                 [](const RunMessage& run) { return !holdsControl(run.text); });
    return shown;
}

std::optional<QVector<RunMessage>> messageRuns(const QDBusMessage& message) {
    if (message.type() == QDBusMessage::ErrorMessage ||
        message.signature() != QLatin1String("a(ss)"))
        return std::nullopt;
    // Const matters: on a non-const argument beginStructure() would be the overload for writing.
    const auto argument = message.arguments().value(0).value<QDBusArgument>();
    QVector<RunMessage> runs;
    argument.beginArray();
    while (!argument.atEnd()) {
        // Checked before each read: at most maxRuns + 1 runs are decoded, and boundedRuns()
        // refuses a title with that one extra.
        if (runs.size() > maxRuns) return std::nullopt;
        RunMessage run;
        argument.beginStructure();
        argument >> run.text >> run.role;
        argument.endStructure();
        runs << run;
    }
    argument.endArray();
    return boundedRuns(runs);
}

}  // namespace zorvik::plasma
