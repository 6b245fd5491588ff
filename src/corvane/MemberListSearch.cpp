#include "corvane/MemberListSearch.h"

#include "corvane/MemberListLines.h"

qint64 LineCandidates::mostMembers() const
{
    if (ids.empty())
        return -1;
    qint64 total = 0;
    for (const auto& [low, high] : ids)
        total += high - low + 1;
    return total;
}

LineCandidates lineCandidates(const QString& text, Qt::CaseSensitivity cs, bool prefixShown, qint64 lowestId,
                              qint64 highestId)
{
    using Kind = LineCandidates::Kind;
    LineCandidates candidates;
    QStringView rest = text;
    if (prefixShown) {
        const QString prefix = MemberListLines::flaggedPrefix();
        // Letters and digits compare one UTF-16 unit against one, folded or not, so the prefix takes as
        // many units of the text as it has.
        if (prefix.startsWith(text, cs))
            return {Kind::Some, true, {}};
        candidates.flagged = text.startsWith(prefix, cs);
        if (*candidates.flagged)
            rest = rest.mid(prefix.size());
    }
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits) >= u'0' && rest.at(digits) <= u'9')
        ++digits;
    if (digits == 0) {
        candidates.kind = rest.startsWith(u'-') && lowestId < 0 ? Kind::Unknown : Kind::None;
        return candidates;
    }
    // An ID is written without leading zeros; a longer number than any ID matches none.
    const QStringView number = rest.left(digits);
    if ((digits > 1 && number.front() == u'0') || digits > 18)
        return candidates;
    const qint64 value = number.toLongLong();
    if (value > highestId)
        return candidates;
    candidates.kind = Kind::Some;
    if (digits < rest.size()) {
        // The ID is written whole: the blank after it must follow.
        if (rest.at(digits) != u' ')
            candidates.kind = Kind::None;
        else
            candidates.ids.emplace_back(value, value);
        return candidates;
    }
    // The IDs whose decimal starts with the number: the number itself, then with one more digit, ...
    for (qint64 low = value, high = value;;) {
        candidates.ids.emplace_back(low, std::min(high, highestId));
        if (value == 0 || low > highestId / 10)
            break;
        low *= 10;
        high = high * 10 + 9;
        if (low > highestId)
            break;
    }
    return candidates;
}
