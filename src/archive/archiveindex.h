#pragma once

#include "archive/archiveplan.h"

#include <QList>
#include <QString>
#include <optional>

namespace archive {

/// What became of one line-day.
enum class DayStatus {
    Complete,   ///< "completo": the report (and its workbook, when asked) is written
    NoOpenings, ///< "sem aberturas": no chamber opening passes the filters; no file
    Missing,    ///< "faltando": not done yet (run interrupted before it)
    Failed,     ///< "erro": the run failed on this day; the message says why
};

QString statusText(DayStatus status);
std::optional<DayStatus> statusFromText(const QString &text);

/// One row of the archive's index file.
struct IndexEntry
{
    LineDay day;
    QString file; ///< the PDF's name in the archive folder, empty without one
    int pages = 0;
    int halfCarcasses = 0; ///< rows of half carcasses the report prints
    QString sha256;        ///< of the PDF, lower-case hex
    DayStatus status = DayStatus::Missing;
    QString workbook;       ///< the XLSX's name, empty when none was asked for
    QString workbookSha256; ///< of the XLSX
    QString filters;        ///< the filters the files were made with
    QString message;        ///< why a day failed, or what was found changed
    // The run that wrote the row: who (the database user), when, against which database.
    QString runUser;
    QString runTime; ///< ISO 8601, local time with its offset
    QString database;
};

/// The index of an archive folder, "R10_indice.csv": one row per line-day of the run,
/// in date and line order. UTF-8 with a byte-order mark and ";" between fields, with
/// quotes where a value needs them, as a spreadsheet of a Brazilian locale opens it (one
/// column per field, accents intact). An index of the earlier format (no mark, "," and
/// without the run's user, time and database) is still read.
class ArchiveIndex
{
public:
    static QString fileName() { return QStringLiteral("R10_indice.csv"); }

    QList<IndexEntry> entries;

    const IndexEntry *find(const LineDay &day) const;
    /// Replaces the row of the entry's line-day, or adds it in date and line order.
    void put(const IndexEntry &entry);

    QByteArray toCsv() const;
    /// Throws an output failure naming the line of a row it cannot read.
    static ArchiveIndex fromCsv(const QByteArray &csv);

    /// Reads the folder's index; an absent file is an empty index.
    static ArchiveIndex read(const QString &folder);
    /// Writes the folder's index through a temporary file that replaces the old one
    /// only when complete. Throws engine::OutputError.
    void write(const QString &folder) const;
};

/// SHA-256 of a file's bytes in lower-case hex; empty when the file cannot be read.
QString sha256File(const QString &path);

/// Whether a line-day can be left as an earlier run left it: that run completed it with
/// the same filters (and a workbook when one is asked for), and every file it wrote is
/// still there with the bytes the index records.
bool isCompleteAndUnchanged(const IndexEntry *previous, const QString &folder,
                            const QString &filters, bool withWorkbook);

} // namespace archive
