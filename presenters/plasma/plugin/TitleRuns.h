#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVector>
#include <optional>

namespace zorvik::plasma {

// One run of the title: its text and its colour role.
struct RunMessage {
    QString text;
    QString role;
    friend bool operator==(const RunMessage&, const RunMessage&) = default;
};

// The runs of a title as shown: nothing when they are out of bounds (too many, a run too long
// or of an unknown role), else those without a control, line break or reordering mark.
std::optional<QVector<RunMessage>> boundedRuns(const QVector<RunMessage>& runs);

// The runs carried by a reply or a signal whose body is one array of (ss); nothing for any
// other body and for runs out of bounds. Decoding stops past the most runs a title may hold.
std::optional<QVector<RunMessage>> messageRuns(const QDBusMessage& message);

}  // namespace zorvik::plasma
