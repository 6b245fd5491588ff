/*
 * Turns each SourceType into a fixed readable type name, one string per enumerator.
 */
#include "import/TableSource.h"

QString sourceTypeName(SourceType type)
{
    // Every enumerator has its own case and there is no default, so compilers that check switches
    // over enums warn when an enumerator is added without a name. Other breaks out of the switch,
    // as any value outside the enumerators would, and reaches the "Other" return below.
    switch (type) {
    case SourceType::Boolean:
        return QStringLiteral("Yes/No");
    case SourceType::Byte:
        return QStringLiteral("Byte");
    case SourceType::Integer:
        return QStringLiteral("Integer");
    case SourceType::LongInteger:
        return QStringLiteral("Long Integer");
    case SourceType::Currency:
        return QStringLiteral("Currency");
    case SourceType::Single:
        return QStringLiteral("Single");
    case SourceType::Double:
        return QStringLiteral("Double");
    case SourceType::DateTime:
        return QStringLiteral("Date/Time");
    case SourceType::Text:
        return QStringLiteral("Text");
    case SourceType::Memo:
        return QStringLiteral("Memo");
    case SourceType::Numeric:
        return QStringLiteral("Decimal");
    case SourceType::Guid:
        return QStringLiteral("Replication ID");
    case SourceType::BigInt:
        return QStringLiteral("Large Number");
    case SourceType::Binary:
        return QStringLiteral("OLE Object or Binary");
    case SourceType::Attachment:
        return QStringLiteral("Attachment or multi-valued field");
    case SourceType::Other:
        break;
    }
    return QStringLiteral("Other");
}
