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
#include <optional>
#include <vector>

// The rows a prepared report prints, as the report keeps them after preparation: fixed for its
// lifetime (or still arriving from a reading that goes on behind it), and safe to read from any
// thread. Columns are the fields the layout asked for, in that order.
class ReportRows
{
public:
    virtual ~ReportRows() = default;
    // Every row the report prints, including those still to arrive; waits until that number is known.
    virtual int rowCount() const = 0;
    // Whether rowCount() answers at once; until then the rows arrive without a known end.
    virtual bool rowCountKnown() const { return true; }
    // The rows that can be read now.
    virtual int arrivedRows() const { return rowCount(); }
    // Returns once the first `count` rows can be read (or no more will come).
    virtual void waitForRows(int count) const { Q_UNUSED(count); }
    // Whether the rows come in groups counted beforehand (a grouped report then breaks its groups
    // there); known before the first row is read.
    virtual bool hasGroupSizes() const { return false; }
    // The number of rows of each group, in order: appends to `sizes` those known beyond the ones it
    // holds, and tells whether every group is known. The first group is known with the first row, the
    // others may follow.
    virtual bool groupSizesSoFar(std::vector<int>& sizes) const
    {
        Q_UNUSED(sizes);
        return true;
    }
    // A column outside the fields, or a row that never arrived, gives a null value.
    virtual QVariant value(int row, int column) const = 0;
    // The first values.size() columns of a row at once, as value() gives them (a reader of whole rows
    // saves a look-up of each value).
    virtual void rowValues(int row, QVariantList& values) const;
    // Whether the reading behind the rows is over, and why it stopped short when it failed: the rows
    // that did not arrive then are missing, not empty.
    virtual bool readingFinished() const { return true; }
    virtual std::optional<QString> readingFailure() const { return std::nullopt; }
};

// Rows in a compact form: each value a type byte and its bytes (short texts and small numbers in
// fewer), rows in chunks that never move, so a
// reading can append while the report reads what has arrived. Texts of Latin-1 characters take one
// byte a character. Values of rarer types are kept as they are. A full chunk is kept compressed and
// unpacked again while its rows are read (the last few chunks read stay unpacked), so a roll of a
// million members fits in tens of megabytes.
class CompactRows : public ReportRows
{
public:
    explicit CompactRows(int columns) : m_columns(columns) {}

    // The number of rows that will arrive; until set (or until the rows are finished), rowCount()
    // waits.
    void setExpectedRows(int count);
    // Every group's size, set before the first row is appended.
    void setGroupSizes(std::vector<int> sizes) { addGroupSizes(sizes, true); }
    // The sizes of the next groups, in turn; the first before the first row is appended.
    void addGroupSizes(const std::vector<int>& sizes, bool last);
    void append(const QVariantList& values);
    // No more rows will come (after the last one, a failure or a cancellation).
    void finish(const QString& error = QString());
    bool isFinished() const;
    QString error() const;
    int columnCount() const { return m_columns; }

    int rowCount() const override;
    bool rowCountKnown() const override;
    int arrivedRows() const override;
    bool hasGroupSizes() const override;
    bool groupSizesSoFar(std::vector<int>& sizes) const override;
    void waitForRows(int count) const override;
    QVariant value(int row, int column) const override;
    void rowValues(int row, QVariantList& values) const override;
    bool readingFinished() const override { return isFinished(); }
    std::optional<QString> readingFailure() const override;

private:
    struct Chunk
    {
        QByteArray bytes;               // compressed once the chunk is full
        std::vector<quint32> rowStarts; // of the bytes as appended; dropped once compressed
        bool compressed = false;
    };
    // A compressed chunk unpacked for reading.
    struct Unpacked
    {
        size_t chunk = 0;
        QByteArray bytes;
        std::vector<quint32> rowStarts;
    };
    static constexpr int kRowsPerChunk = 4096;
    static constexpr size_t kUnpackedChunks = 4;

    // The first byte of a row's values. Holds m_mutex.
    const char* rowData(int row) const;
    // The value at `at`, which moves past it. Holds m_mutex.
    QVariant readValue(const char*& at) const;
    void appendLocked(const QVariantList& values);
    void compressFullChunk();

    const int m_columns;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    QList<QVariant> m_others;
    int m_rows = 0;
    int m_expected = -1;
    bool m_finished = false;
    QString m_error;
    std::vector<int> m_groupSizes;
    bool m_hasGroups = false;
    bool m_allGroups = false;
    mutable std::vector<Unpacked> m_unpacked; // the most recently read first
};
