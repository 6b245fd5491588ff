#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The members whose list line can start with a typed text. A line is the flagged members' prefix (when
// shown), the ID in decimal, a blank and the names, so the text alone tells which IDs and which flag a
// matching line has: "12" is an ID that starts with 12, "12 Sm" exactly ID 12, "tr" any flagged member,
// and "Smith" no line at all. Every member of the set has a line that starts with the text.
struct LineCandidates
{
    enum class Kind
    {
        // No line starts with the text.
        None,
        Some,
        // The text starts with a minus sign and the roll holds negative IDs, which are not worked out
        // here.
        Unknown
    };
    Kind kind = Kind::None;
    // Whether the member is flagged; nullopt when either.
    std::optional<bool> flagged;
    // Inclusive ranges of IDs; empty when any ID.
    std::vector<std::pair<qint64, qint64>> ids;

    // The most members the set can hold (IDs are unique); -1 when the IDs are not limited.
    qint64 mostMembers() const;
};

// `prefixShown`: whether flagged members' lines start with the prefix; `lowestId` and `highestId`: the
// lowest and highest ID of the table. The text is not empty.
LineCandidates lineCandidates(const QString& text, Qt::CaseSensitivity cs, bool prefixShown, qint64 lowestId,
                              qint64 highestId);
