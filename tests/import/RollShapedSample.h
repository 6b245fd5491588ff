#pragma once

// Roll-shaped Access files for the tests, made from copies of the sample files, which hold no roll:
// tables and columns are renamed inside the copy to the roll's names, each new name taking exactly
// the bytes of the old one, so that no page changes its layout.
//
// Jet 3 keeps names in single bytes: a new name must be as long as the old one. Jet 4 and ACE keep
// them in UTF-16; the new name is written in their compressed form instead (FF FE, then a byte a
// character), and the bytes left over are zero bytes, each of which only switches the compression
// mode: "DateTest" (16 bytes) becomes FF FE "CorMaster" 00 00 00 00 00.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

struct SampleRename
{
    QString from;
    QString to;
};

// Copies sample to copy with every occurrence of each name renamed; false when a name is not found
// or does not fit.
inline bool makeRollShaped(const QString& sample, const QString& copy, bool jet3,
                           const QList<SampleRename>& renames)
{
    QFile in(sample);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    for (const SampleRename& rename : renames) {
        QByteArray from;
        QByteArray to;
        if (jet3) {
            from = rename.from.toLatin1();
            to = rename.to.toLatin1();
            if (to.size() != from.size())
                return false;
        } else {
            from = QByteArray(reinterpret_cast<const char*>(rename.from.utf16()), rename.from.size() * 2);
            to = QByteArray("\xFF\xFE") + rename.to.toLatin1();
            if (to.size() > from.size())
                return false;
            to.append(QByteArray(from.size() - to.size(), '\0'));
        }
        if (!bytes.contains(from))
            return false;
        bytes.replace(from, to);
    }
    QFile out(copy);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The roll-shaped copies the tests use, by name. A longer name is renamed before a shorter one
// inside it ("DateTimeCol" before "TimeCol").
struct RollShapedVariant
{
    QString sample; // a file of the sample folder
    bool jet3 = false;
    QList<SampleRename> renames;
};

inline RollShapedVariant rollShapedVariant(const QString& name)
{
    const auto r = [](const char* from, const char* to) {
        return SampleRename{QString::fromLatin1(from), QString::fromLatin1(to)};
    };
    // Jet 3: Customers as the members (Address matches already; Phone is renamed away, some numbers
    // being longer than the roll's), Employees as the removed members (LastName and FirstName match).
    const QList<SampleRename> jet3{r("Customers", "CorMaster"), r("City", "Town"), r("Phone", "Voice"),
                                   r("Employees", "Deletions"), r("HireDate", "datejoin")};
    if (name == u"jet3")
        return {QStringLiteral("nwind.mdb"), true, jet3};
    // The same with the orders as the no-show list, none of whose columns is one of the roll's.
    if (name == u"jet3-orders")
        return {QStringLiteral("nwind.mdb"), true, jet3 + QList<SampleRename>{r("Orders", "noshow")}};
    if (name == u"jet4")
        return {QStringLiteral("DateTestDatabase.mdb"),
                false,
                {r("DateTest", "CorMaster"), r("IDCol", "ID"), r("DateTimeCol", "DOB"),
                 r("DateCol", "JoinCor"), r("ShortTextCol", "GeneralNotes"), r("TimeCol", "Joined")}};
    if (name == u"ace")
        return {QStringLiteral("ASampleDatabase.accdb"),
                false,
                {r("Asset Items", "CorMaster"), r("Make", "Town"), r("Description", "GeneralNotes"),
                 r("Acquired", "Joined"), r("Asset No", "MemberNumber"), r("Warranty", "DeptBadge")}};
    return {};
}

inline bool makeRollShaped(const QString& sampleFolder, const QString& variantName, const QString& copy)
{
    const RollShapedVariant variant = rollShapedVariant(variantName);
    return !variant.sample.isEmpty() &&
           makeRollShaped(sampleFolder + u'/' + variant.sample, copy, variant.jet3, variant.renames);
}
