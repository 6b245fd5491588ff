// import_until_killed TARGET OLD_DOCUMENTS DOCUMENTS STEP: imports the documented roll and kills
// itself (SIGKILL, as a power cut or the OOM killer would) at STEP: "schema", once the new roll's
// schema is made; "documents", when ten documents have been copied.
#include "DocumentedRoll.h"
#include "import/RollImport.h"

#include <QCoreApplication>

#include <csignal>

namespace {

class KilledSource : public TableSource
{
public:
    KilledSource(FakeSource& source, bool inSchema) : m_source(source), m_inSchema(inSchema) {}
    QStringList tableNames() const override { return m_source.tableNames(); }
    std::unique_ptr<SourceTable> openTable(const QString& name) override
    {
        if (m_inSchema)
            std::raise(SIGKILL);
        return std::make_unique<KilledTable>(m_source.openTable(name));
    }

private:
    class KilledTable : public SourceTable
    {
    public:
        explicit KilledTable(std::unique_ptr<SourceTable> table) : m_table(std::move(table)) {}
        QString name() const override { return m_table->name(); }
        const QList<SourceColumn>& columns() const override { return m_table->columns(); }
        qint64 rowCount() const override { return m_table->rowCount(); }
        bool next(QList<QVariant>& values) override
        {
            if (m_table->name() == u"Documents" && ++m_read > 10)
                std::raise(SIGKILL);
            return m_table->next(values);
        }

    private:
        std::unique_ptr<SourceTable> m_table;
        int m_read = 0;
    };

    FakeSource& m_source;
    bool m_inSchema;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5)
        return 2;
    FakeSource roll;
    addDocumentedRoll(roll);
    KilledSource source(roll, arguments.at(4) == u"schema");
    ImportRequest request;
    request.sourcePath = QStringLiteral("old.accdb");
    request.targetPath = arguments.at(1);
    request.documentsSource = arguments.at(2);
    request.documentsTarget = arguments.at(3);
    importRoll(source, request);
    return 0; // never reached: the import is killed first
}
