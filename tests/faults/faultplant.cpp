/*
 * Adds carcasses to the base fixture's database and reconnects it through a server wrapper that
 * registers its own SQL function for the destination program. That function, the wrapper and the
 * plant share one Flag, so a switch thrown by a test acts on the next call without a new
 * connection. The constructor has to install the wrapper before it opens the connection again,
 * because SQLite functions belong to one open handle. The free functions lock, overwrite or swap
 * database files, and run external programs with a time limit and merged output.
 */
#include "faultplant.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "hostdb/embeddedserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

namespace faults {

namespace {

// The recursive queries count i from 1 to 70, giving carcasses 1001 to 1070 with sequences 301 to
// 370. Each gets two items in opening 1, one per side: i = 1 takes ids 1002 and 1003, i = 70 takes
// 1140 and 1141, so the two series never collide. Carcass 2000 lies outside that range and goes
// into opening 2 only; its id must stay equal to kCarcacaComFalha.
const char *const kMaisLinhas = R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70)
INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE,
  SEQUENCIA_ABATE, ID_TIPIFICACAO, ID_DIA, NUMERO_BRINCO, ID_IDADE, SEXO, ID_QUALIDADE, ID_QUALIDADE_B,
  RESULTADO_CLASSIFICACAO, PROCEDENCIA_PH, PROCEDENCIA_PH_B)
SELECT 1000 + i, 1, 1, '2024-05-06', 300 + i, 1, NULL, 'BR-X' || i, 1, 'M', 1, 1, 'EX', NULL, NULL FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70)
INSERT INTO KORVA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_REGISTRO_ABATE, CARCACA1,
  CARCACA2, PESO1, PESO2, ID_QUALIDADE_CARCACA, ID_QUALIDADE_CARCACA_B)
SELECT 1000 + i, 1, 1000 + i, 1, 2, 100, 101, 1, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70)
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM (ID_HISTORICO_ABERTURA_CAMARA_ITEM,
  ID_HISTORICO_ABERTURA_CAMARA, ID_REGISTRO_ABATE, BANDA, VALOR_PH, RESULTADO_CLASSIFICACAO)
SELECT 1000 + 2 * i, 1, 1000 + i, 1, 5.6, 'EX' FROM n
UNION ALL SELECT 1001 + 2 * i, 1, 1000 + i, 2, 5.7, 'EX' FROM n;
INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE,
  SEQUENCIA_ABATE, ID_TIPIFICACAO, ID_DIA, NUMERO_BRINCO, ID_IDADE, SEXO, ID_QUALIDADE, ID_QUALIDADE_B,
  RESULTADO_CLASSIFICACAO, PROCEDENCIA_PH, PROCEDENCIA_PH_B)
VALUES (2000, 1, 1, '2024-05-06', 999, 1, NULL, 'BR-F', 1, 'F', 1, 1, 'EX', NULL, NULL);
INSERT INTO KORVA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_REGISTRO_ABATE, CARCACA1,
  CARCACA2, PESO1, PESO2, ID_QUALIDADE_CARCACA, ID_QUALIDADE_CARCACA_B)
VALUES (2000, 1, 2000, 1, 2, 110, 111, 1, 1);
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM (ID_HISTORICO_ABERTURA_CAMARA_ITEM,
  ID_HISTORICO_ABERTURA_CAMARA, ID_REGISTRO_ABATE, BANDA, VALOR_PH, RESULTADO_CLASSIFICACAO)
VALUES (3000, 2, 2000, 1, 5.6, 'EX'), (3001, 2, 2000, 2, 5.6, 'EX');
)";

constexpr const char *kDestinationProgram = "KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO";

} // namespace

// Held by shared_ptr in both the plant and the server wrapper, while the SQL function sees it only
// as a raw pointer.
struct FaultPlant::Flag
{
    bool raise = false;
    std::function<void()> action;
};

namespace {

// Answers "MI" for any carcass unless the fault is on and the first argument is kCarcacaComFalha.
// The action runs before `raise` is read, so an action that calls raiseOnCarcass(true) makes this
// same call fail.
void destinationWithFault(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto *flag = static_cast<FaultPlant::Flag *>(sqlite3_user_data(context));
    const bool faultCarcass = sqlite3_value_int64(argv[0]) == FaultPlant::kCarcacaComFalha;
    // The exchange empties the slot before the action runs. A query inside the action that reaches
    // the same carcass therefore does not run it again, and the action may arm a new one.
    if (faultCarcass && flag->action)
        std::exchange(flag->action, nullptr)();
    if (flag->raise && faultCarcass) {
        // SQLite copies the message, and -1 makes it read up to the terminating zero.
        sqlite3_result_error(context, FaultPlant::kMensagemFalha, -1);
        return;
    }
    sqlite3_result_text(context, "MI", -1, SQLITE_STATIC);
}

// The plant's own server, with the destination program replaced by one that raises on
// demand: a test-only plant.
class FaultServer : public db::EmbeddedServer
{
public:
    explicit FaultServer(std::shared_ptr<FaultPlant::Flag> flag) : m_flag(std::move(flag)) {}

    void openSession(db::Connection &connection, sqlite3 *handle) override
    {
        // The plant's own setup has to come first: SQLite replaces a function when the same name,
        // arity and encoding are registered again, so the later registration wins.
        m_plant.openSession(connection, handle);
        // Overloads are kept per argument count, so each arity needs its own registration. Both
        // pass the carcass id first, which is all destinationWithFault reads.
        for (int arity : {1, 2}) {
            // The handle keeps a raw pointer to the Flag and no destructor is given, so m_flag
            // must outlive the session; this object's shared_ptr holds it.
            const int rc = sqlite3_create_function_v2(
                handle, kDestinationProgram, arity, SQLITE_UTF8, m_flag.get(), destinationWithFault,
                nullptr, nullptr, nullptr);
            EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(handle);
        }
    }
    void closeSession(db::Connection &connection, sqlite3 *handle) override
    {
        m_plant.closeSession(connection, handle);
    }
    QStringList storedPrograms() const override { return m_plant.storedPrograms(); }
    QString redirectTable(const QString &name) const override
    {
        return m_plant.redirectTable(name);
    }

private:
    hostdb::EmbeddedServer m_plant;
    std::shared_ptr<FaultPlant::Flag> m_flag;
};

} // namespace

FaultPlant::FaultPlant() : m_flag(std::make_shared<Flag>())
{
    // The rows go in through the connection the base fixture opened, before it is closed for the
    // change of server.
    exec(QString::fromUtf8(kMaisLinhas));
    db::Connection &connection = *library->DBXConnection;
    connection.close();
    db::setEmbeddedServer(std::make_shared<FaultServer>(m_flag));
    // A lock held by another writer fails a statement soon: no test sits out five seconds.
    connection.params().setValue(QStringLiteral("BusyTimeout"), QString::number(kBusyTimeoutMs));
    connection.open();
}

// Runs before the base fixture's own destructor. The library goes first, while the fault server is
// still installed, then the global pointer to it is cleared, and last the ordinary server is put
// back for later tests. A test that has already reset the library is fine, as a second reset does
// nothing.
FaultPlant::~FaultPlant()
{
    library.reset();
    Global_Library = nullptr;
    hostdb::installEmbeddedServer();
}

// The date matches the '2024-05-06' of the inserted rows; fields not set here keep the defaults of
// R10Selection.
reports::R10Selection FaultPlant::selecaoDoDia()
{
    reports::R10Selection selecao;
    selecao.idLinhaProducao = 10;
    selecao.descricaoLinha = QStringLiteral("Linha Bovinos");
    selecao.dataAbate = QDate(2024, 5, 6);
    return selecao;
}

void FaultPlant::raiseOnCarcass(bool on)
{
    m_flag->raise = on;
}

// Replaces an action that has not run yet; an empty function disarms it.
void FaultPlant::atFaultCarcass(std::function<void()> action)
{
    m_flag->action = std::move(action);
}

// Selects by prefix and leaves out the two text files that writeHostFiles() puts in the same
// folder. Anything else beginning with "plant" is listed, including a journal SQLite keeps beside
// a database.
QStringList FaultPlant::databaseFiles() const
{
    QStringList files;
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
        if (name.startsWith(QLatin1String("plant")) && !name.endsWith(QLatin1String(".params")) &&
            !name.endsWith(QLatin1String(".settings")))
            files << dir.filePath(name);
    return files;
}

// Without a match the test is marked as failed but goes on, with an empty path.
QString FaultPlant::pecFile() const
{
    for (const QString &file : databaseFiles())
        if (file.contains(QLatin1String("KORVA_PEC"), Qt::CaseInsensitive))
            return file;
    ADD_FAILURE() << "no KORVA_PEC file among " << databaseFiles().join(' ').toStdString();
    return {};
}

QString FaultPlant::settingsPath() const
{
    return dir.filePath(QStringLiteral("plant.settings"));
}

// Rewrites both files on each call and returns the path of the parameters only; the caller gets
// the other from settingsPath(). Both are closed, and so flushed, on return, before a child
// process reads them.
QString FaultPlant::writeHostFiles() const
{
    const QString params = dir.filePath(QStringLiteral("plant.params"));
    QFile p(params);
    EXPECT_TRUE(p.open(QIODevice::WriteOnly | QIODevice::Truncate));
    p.write(QStringLiteral(
                "SERVER NAME=%1\r\nUSER NAME=TESTE\r\nPASSWORD=senha\r\nDEFAULT COMPANY=1\r\n")
                .arg(path)
                .toLocal8Bit());
    QFile s(settingsPath());
    EXPECT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
    s.write("[role]\npassword=papel\nmin_rounds=1000\n");
    return params;
}

WriterLock::WriterLock(const QString &file)
{
    // Without the CREATE flag a wrong path fails here instead of leaving a new empty database.
    EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(m_handle, 10000);
    char *error = nullptr;
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
    // that needs one. The busy timeout set above gives other sessions ten seconds to let go.
    EXPECT_EQ(sqlite3_exec(m_handle, "BEGIN EXCLUSIVE", nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
}

WriterLock::~WriterLock()
{
    // Nothing was written under the lock, so the rollback only releases it.
    sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_handle);
}

void overwriteInPlace(const QString &file)
{
    QFile f(file);
    // ReadWrite keeps the content and size; WriteOnly alone would truncate the file, and the size
    // read next would be 0.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    f.seek(0);
    f.write(QByteArray(size, 'x'));
    f.close();
}

void replaceByACopy(const QString &file)
{
    // The copy sits in the same folder, so the rename stays within one file system. std::rename
    // replaces an existing target on POSIX, which QFile::rename refuses to do; a process with the
    // old file open keeps the old inode.
    const QString copy = file + QStringLiteral(".copia");
    ASSERT_TRUE(QFile::copy(file, copy));
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()),
              0);
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderEntries(const QString &folder)
{
    // Sorted by name, so two listings can be compared directly.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

Run runProgram(const QString &program, const QStringList &args, const QStringList &extraEnv,
               int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &entry : extraEnv) {
        // Splits at the first '=' only, so "A=b=c" sets A to "b=c".
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    Run run;
    // False on a timeout and also when the program could not be started; in both cases exitCode
    // keeps its initial -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(10000);
        run.output = QString::fromLocal8Bit(process.readAll());
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    // The exit code means nothing after a crash, hence the check of the status first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QString pdfText(const QString &file)
{
    const Run run = runProgram(QStringLiteral("pdftotext"),
                               {QStringLiteral("-layout"), file, QStringLiteral("-")});
    return run.exitCode == 0 ? run.output : QString();
}

bool pdfChecks(const QString &file)
{
    // A qpdf that is not installed gives -1, which counts as a failed check too.
    return runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}).exitCode == 0;
}

} // namespace faults
