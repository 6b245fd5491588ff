#include "database/WholeRollUpdate.h"

#include "database/Connection.h"
#include "database/Query.h"

#include <QRegularExpression>

QString wholeRollBatchStatement(const QString& sql)
{
    static const QRegularExpression where(QStringLiteral("\\s+where\\s+"),
                                          QRegularExpression::CaseInsensitiveOption);
    // A row that holds the value already is left as it is: on the server every row written is a new
    // version of the row with an entry in each of its indexes.
    static const QRegularExpression setting(
        QStringLiteral("^\\s*update\\s+\\w+\\s+set\\s+(\\w+)\\s*=\\s*(:\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString range = QStringLiteral("ID >= :BatchFirst and ID < :BatchEnd");
    if (const QRegularExpressionMatch set = setting.match(sql); set.hasMatch())
        range += QStringLiteral(" and %1 is distinct from %2").arg(set.captured(1), set.captured(2));
    const QRegularExpressionMatch found = where.match(sql);
    if (!found.hasMatch())
        return sql + QStringLiteral(" where ") + range;
    return sql.left(found.capturedStart()) + QStringLiteral(" where ") + range + QStringLiteral(" and (") +
           sql.mid(found.capturedEnd()) + u')';
}

void executeWholeRollUpdate(Connection& connection, const QString& sql,
                            const QList<std::pair<QString, QVariant>>& bindings,
                            const std::function<void(qint64, qint64)>& progress)
{
    if (!connection.isServer()) {
        Query statement(connection, sql);
        statement.setBindings(bindings);
        statement.execute();
        return;
    }
    // The keys' range through the primary key's index; a member added past it meanwhile was added after
    // the change began, as the one statement would not have seen it either.
    Query keys(connection, QStringLiteral("select min(ID) as First, max(ID) as Last from CorMaster"));
    keys.open();
    if (keys.recordCount() == 0 || keys.field(QStringLiteral("First")).isNull()) {
        if (progress)
            progress(0, 0);
        return;
    }
    const qint64 first = keys.field(QStringLiteral("First")).toLongLong();
    const qint64 end = keys.field(QStringLiteral("Last")).toLongLong() + 1;
    keys.close();
    Query step(connection, wholeRollBatchStatement(sql));
    for (qint64 from = first; from < end; from += WholeRollBatchMembers) {
        if (progress)
            progress(from - first, end - first);
        QList<std::pair<QString, QVariant>> stepBindings = bindings;
        stepBindings.append({QStringLiteral("BatchFirst"), from});
        stepBindings.append({QStringLiteral("BatchEnd"), std::min(from + WholeRollBatchMembers, end)});
        step.setBindings(stepBindings);
        step.execute();
    }
    if (progress)
        progress(end - first, end - first);
}
