#pragma once

#include "../reports/plantfixture.h"
#include "data/globallibrary.h"
#include "db/connection.h"
#include "reports/r10selection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct sqlite3;

namespace faults {

/// The report tests' plant made long enough for several pages (opening 1 of line 10 on
/// 06/05/2024 holds 140 more half carcasses), with a switchable fault in its stored
/// programs: while raiseOnCarcass() is on, the destination program raises an
/// application error for carcass kCarcacaComFalha, which only opening 2 holds, so the
/// error comes on a page after the first. The module's data module is connected to it.
struct FaultPlant : PlantFixture
{
    static constexpr int kCarcacaComFalha = 2000;
    /// How long the plant's session waits for another writer's lock.
    static constexpr int kBusyTimeoutMs = 300;
    static constexpr const char *kMensagemFalha = "ORA-20999: falha injetada no registro 2000";

    FaultPlant();
    ~FaultPlant();

    /// Line 10 on 06/05/2024, everything else as the window starts.
    static reports::R10Selection selecaoDoDia();

    void raiseOnCarcass(bool on);
    /// Runs `action` (once) when the destination program reaches carcass
    /// kCarcacaComFalha, before it answers.
    void atFaultCarcass(std::function<void()> action);

    /// The plant's files: the main file and one per schema.
    QStringList databaseFiles() const;
    /// The file that holds the schema KORVA_PEC (the carcasses, openings and weighings).
    QString pecFile() const;

    /// Connection parameters and settings for r10host (user TESTE, company 1).
    QString writeHostFiles() const;
    QString settingsPath() const;

    struct Flag;
    std::shared_ptr<Flag> m_flag;
};

/// Another writer holding the file's exclusive lock until destroyed.
class WriterLock
{
public:
    explicit WriterLock(const QString &file);
    ~WriterLock();
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

private:
    sqlite3 *m_handle = nullptr;
};

/// Overwrites a file's bytes in place (same inode, same size), as a restore of another
/// file over it would.
void overwriteInPlace(const QString &file);

/// Puts a copy of a file in its place (a new file under the same name), as a restore
/// that writes a new file and renames it over the old one would.
void replaceByACopy(const QString &file);

QByteArray fileBytes(const QString &path);
/// The names in a folder, hidden ones too (a leftover temporary file shows here).
QStringList folderEntries(const QString &folder);

/// Runs a program; returns its exit code (-1 when it crashed or did not end) and its
/// merged output.
struct Run
{
    int exitCode = -1;
    QString output;
};
Run runProgram(const QString &program, const QStringList &args, const QStringList &extraEnv = {},
               int timeoutMs = 120000);

/// The text of a PDF (pdftotext), empty when it cannot be read.
QString pdfText(const QString &file);
/// Whether qpdf --check accepts the file.
bool pdfChecks(const QString &file);

} // namespace faults
