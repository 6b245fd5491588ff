#pragma once

// A small roll whose members have documents, for the imports that are killed midway: ten members
// and twenty documents, doc1.pdf to doc20.pdf, which the old documents folder holds.
#include "FakeSource.h"

#include <QDir>
#include <QFile>

inline void writeOldDocuments(const QString& folder)
{
    QDir().mkpath(folder);
    for (int n = 1; n <= 20; ++n) {
        QFile file(QDir(folder).filePath(QStringLiteral("doc%1.pdf").arg(n)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("document ") + QByteArray::number(n));
    }
}

inline void addDocumentedRoll(FakeSource& source)
{
    auto& members = source.addTable(QStringLiteral("CorMaster"),
                                    {{QStringLiteral("ID"), SourceType::LongInteger, 4, true},
                                     {QStringLiteral("LastName"), SourceType::Text, 25, false}});
    for (int id = 1; id <= 10; ++id)
        members.rows.append({id, QStringLiteral("Ames")});
    auto& documents = source.addTable(QStringLiteral("Documents"),
                                      {{QStringLiteral("DocumentID"), SourceType::LongInteger, 4, true},
                                       {QStringLiteral("ID"), SourceType::LongInteger, 4, false},
                                       {QStringLiteral("Document_Name"), SourceType::Text, 255, false}});
    for (int n = 1; n <= 20; ++n)
        documents.rows.append({n, (n + 1) / 2, QStringLiteral("C:\\Corvane\\Documents\\doc%1.pdf").arg(n)});
}
