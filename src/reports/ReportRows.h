#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The rows a prepared report prints, as the report keeps them after preparation: fixed for its
// lifetime (or still arriving from a reading that goes on behind it), and safe to read from any
// thread. Columns are the fields the layout asked for, in that order.
class ReportRows
{
public:
    virtual ~ReportRows() = default;
    // Every row the report prints, including those still to arrive.
    virtual int rowCount() const = 0;
    // Returns once the first `count` rows can be read (or no more will come).
    virtual void waitForRows(int count) const { Q_UNUSED(count); }
    // A column outside the fields, or a row that never arrived, gives a null value.
    virtual QVariant value(int row, int column) const = 0;
};

// Rows in a compact form: each value a type byte and its bytes, rows in chunks that never move, so a
// reading can append while the report reads what has arrived. Texts of Latin-1 characters take one
// byte a character. Values of rarer types are kept as they are.
class CompactRows : public ReportRows
{
public:
    explicit CompactRows(int columns) : m_columns(columns) {}

    // The number of rows that will arrive; until set, the rows appended so far count.
    void setExpectedRows(int count);
    void append(const QVariantList& values);
    // No more rows will come (after the last one, a failure or a cancellation).
    void finish(const QString& error = QString());
    bool isFinished() const;
    QString error() const;
    int availableRows() const;
    int columnCount() const { return m_columns; }

    int rowCount() const override;
    void waitForRows(int count) const override;
    QVariant value(int row, int column) const override;

private:
    struct Chunk
    {
        QByteArray bytes;
        std::vector<quint32> rowStarts;
    };
    static constexpr int kRowsPerChunk = 4096;

    const int m_columns;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    QList<QVariant> m_others;
    int m_rows = 0;
    int m_expected = -1;
    bool m_finished = false;
    QString m_error;
};
