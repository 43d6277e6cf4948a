// The report on a PostgreSQL server: many sessions at once, a server that goes away in
// the middle of a report, logons that fail. Runs in reports_tests_server only.
#include "testbackend.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "engine/viewer.h"
#include "forms/numedit.h"
#include "forms/preview7.h"
#include "hostdb/demogenerator.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/plantbuilder.h"
#include "lookup/pesquisaglobal7report.h"
#include "module/r10report.h"
#include "reports/nullabledateedit.h"
#include "reports/r10data.h"
#include "reports/r10pdfrun.h"
#include "reports/r10queries.h"
#include "reports/r10run.h"
#include "reports/rmaparegistrophv10.h"
#include "tests/common/modal.h"
#include "tests/common/printdialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <future>
#include <latch>
#include <libpq-fe.h>
#include <thread>

using namespace reports;

namespace {

// Credentials shared by the plant, the sessions, the module's settings and the host's parameter
// files. They must match what PlantBuilder::create receives, or the logons of these tests fail.
const QString kUser = QStringLiteral("SERVIDOR");
const QString kPassword = QStringLiteral("senha-servidor");
const QString kRolePassword = QStringLiteral("papel-servidor");
const QDate kDay(2024, 5, 6);
// Origin codes that the sessions below pick by k % 3 for their filter lists.
const char *const kSiglas[] = {"UE", "CHN", "MI"};

/// A small demo plant (one day, a few openings) on the test server.
class ServerPlantTest : public ::testing::Test
{
protected:
    // Off the server the skip comes before anything is built; GTEST_SKIP returns from SetUp and
    // the test body does not run. Otherwise a fresh plant file is generated for each test, so what
    // one test deletes does not reach the next.
    void SetUp() override
    {
        if (!testbackend::onServer())
            GTEST_SKIP() << "only against the server";
        ASSERT_TRUE(m_dir.isValid());
        hostdb::installEmbeddedServer();
        m_path = m_dir.filePath(QStringLiteral("plant.db"));
        auto plant =
            hostdb::PlantBuilder::create(m_path, {kUser, kPassword, kRolePassword}, {false, 1000});
        // A single day, kDay, keeps the plant small. The tests below ask for that date, so their
        // reports depend on it staying in step with these options.
        hostdb::DemoOptions options;
        options.headPerLineDay = 240;
        options.openingsPerLineDay = 4;
        options.days = 1;
        options.firstDay = kDay;
        hostdb::generateDemo(plant, options);
        // The plant file is finished and closed before the backend is asked for a target built
        // from it.
        plant.close();
        m_target = testbackend::target(m_path);
    }

    /// A session as the module opens it: role, language, company 1.
    std::unique_ptr<db::Connection> session(const QString &name,
                                            const QString &password = kPassword,
                                            const QString &rolePassword = kRolePassword)
    {
        // Returns a connection that is not open yet; the caller's open() logs on and then runs the
        // handler. The role comes first because the calls after it use the plant's own packages.
        // The handler captures the role password by value, since it outlives this call.
        auto c = std::make_unique<db::Connection>(name);
        c->setBackendDriver(m_target.driver);
        c->setMinimumRoleRounds(1000); // the test plant's rounds
        c->params().setValue(QStringLiteral("Database"), m_target.database);
        c->params().setValue(QStringLiteral("User_Name"), kUser);
        c->params().setValue(QStringLiteral("Password"), password);
        c->afterConnect = [rolePassword](db::Connection &connection) {
            db::Query q(connection);
            q.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + rolePassword);
            q.execute();
            q.setSql(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
            q.execute();
            q.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;"));
            q.execute();
        };
        return c;
    }

    // Replaces the list stored under `chave` with a single value. The old rows go first, because
    // the reference session writes the same keys again and again and leftovers would widen the
    // filter. Strings go to CARACTER and other types to NUMERO; a column name cannot be a bound
    // parameter, so it is put into the SQL while the value is bound.
    static void writeList(db::Connection &c, int chave, const QVariant &value)
    {
        db::Query q(c);
        q.setSql(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"));
        q.param(QStringLiteral("CHAVE")).setInteger(chave);
        q.execute();
        q.setSql(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, %1) VALUES (:CHAVE, :V)")
                     .arg(value.typeId() == QMetaType::QString ? QStringLiteral("CARACTER")
                                                               : QStringLiteral("NUMERO")));
        q.param(QStringLiteral("CHAVE")).setInteger(chave);
        q.param(QStringLiteral("V")).setValue(value);
        q.execute();
    }

    /// Every half carcass the report holds for line 1, one text per row.
    static QStringList reportRows(db::Connection &c)
    {
        // Walks the report as master and detail: every opening and chamber of the day re-opens the
        // detail query. The filtrar switches make the queries honour the lists this session wrote
        // with writeList, so the caller has to write them first. A row starts with its lot and
        // ends with its origin, which lets a test check both ends of the text.
        R10Data data(c);
        R10Filtros f;
        f.idLinhaProducao = 1;
        f.dataAbate = kDay;
        f.situacao = 2;
        f.filtrarLote = 1;
        f.filtrarProcedencia = 1;
        data.OpenRelatorio(f);
        QStringList rows;
        for (data.Q_Relatorio.first(); !data.Q_Relatorio.eof(); data.Q_Relatorio.next()) {
            data.OpenDetalhe(
                data.Q_Relatorio.fieldByName(QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA"))
                    .asFloat(),
                data.Q_Relatorio.fieldByName(QStringLiteral("ID_CAMARA")).asFloat(), f);
            for (data.Q_RelatorioItem.first(); !data.Q_RelatorioItem.eof();
                 data.Q_RelatorioItem.next())
                rows << QStringLiteral("%1 %2 %3")
                            .arg(
                                data.Q_RelatorioItem.fieldByName(QStringLiteral("LOTE")).asString(),
                                data.Q_RelatorioItem.fieldByName(QStringLiteral("SEQUENCIA_ABATE"))
                                    .asString(),
                                data.Q_RelatorioItem.fieldByName(QStringLiteral("PROCEDENCIA"))
                                    .asString());
        }
        return rows;
    }

    QTemporaryDir m_dir;
    QString m_path;
    testbackend::Target m_target;
};

} // namespace

TEST_F(ServerPlantTest, TwentySessionsAtOnceEachReportOnlyItsOwnLists)
{
    // Session k filters on lot k % 7 + 1 and origin k % 3, so session 8 takes lot 2 and "MI". As 7
    // and 3 have no common factor, a pair would come back only after 21 sessions, and the 20 here
    // all differ. A list leaking from one session to another therefore changes the rows.
    constexpr int kSessions = 20;
    // What each session's lists give, one session at a time.
    QList<QStringList> expected;
    {
        auto c = session(QStringLiteral("reference"));
        c->open();
        for (int k = 0; k < kSessions; ++k) {
            writeList(*c, ChaveLote, qint64(k % 7 + 1));
            writeList(*c, ChaveProcedencia, QString::fromLatin1(kSiglas[k % 3]));
            expected << reportRows(*c);
        }
    }
    int nonEmpty = 0;
    for (const QStringList &rows : std::as_const(expected))
        nonEmpty += rows.isEmpty() ? 0 : 1;
    // Comparing empty results with empty results would prove nothing, so at least five of the
    // selections must hold rows.
    ASSERT_GE(nonEmpty, 5) << "the lists should select rows";

    // Each thread writes only the elements at its own index, and the main thread reads them after
    // the joins, so no lock is needed. The vectors have their full size from the start because
    // growing them would move the elements.
    std::vector<QStringList> got(kSessions);
    std::vector<QString> errors(kSessions);
    // One count per session; nobody passes wait() until all twenty have counted down.
    std::latch written(kSessions);
    std::vector<std::thread> threads;
    for (int k = 0; k < kSessions; ++k) {
        // `k` is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference.
        threads.emplace_back([&, k] {
            bool counted = false;
            try {
                auto c = session(QStringLiteral("s%1").arg(k));
                c->open();
                writeList(*c, ChaveLote, qint64(k % 7 + 1));
                writeList(*c, ChaveProcedencia, QString::fromLatin1(kSiglas[k % 3]));
                R10Data data(*c);
                // Every session stores a different tally text under the same key, 903 for session
                // 3, so the check further down can tell whose row it reads.
                data.AddContagem(ChaveContagemAnomalias, QStringLiteral("%1").arg(900 + k), 1);
                // Records that this thread is about to count down. If it fails before this point
                // the handler counts down in its place, so the others do not wait for ever; if it
                // fails later the handler must not count a second time.
                counted = true;
                written.count_down();
                written.wait(); // every session's lists are in before any report runs
                // The report runs twice while the other sessions are reading too; the second
                // result replaces the first and is the one compared.
                for (int run = 0; run < 2; ++run)
                    got[size_t(k)] = reportRows(*c);
                db::Query tally(*c);
                tally.setSql(
                    QStringLiteral("SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = 99"));
                tally.open();
                // Exactly one row, and this session's own: more rows or another number would mean
                // that the sessions share the table's contents.
                if (tally.recordCount() != 1 ||
                    tally.field(0).asString() != QString::number(900 + k))
                    errors[size_t(k)] = QStringLiteral("tally of another session seen");
            } catch (const std::exception &e) {
                errors[size_t(k)] = QString::fromLocal8Bit(e.what());
                if (!counted)
                    written.count_down();
            }
        });
    }
    // The checks wait until every thread has ended, so the assertions run on the main thread and
    // the results are complete.
    for (std::thread &t : threads)
        t.join();
    for (int k = 0; k < kSessions; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(errors[size_t(k)], QString());
        EXPECT_EQ(got[size_t(k)], expected[k]);
        for (const QString &row : std::as_const(got[size_t(k)])) {
            // The blank after the lot belongs to the check: without it lot 1 would also accept a
            // row of lot 12.
            EXPECT_TRUE(row.startsWith(QString::number(k % 7 + 1) + u' ')) << row.toStdString();
            EXPECT_TRUE(row.endsWith(u' ' + QString::fromLatin1(kSiglas[k % 3])))
                << row.toStdString();
        }
    }
}

// First two failed logons, then a session whose role is refused, and last the same connection
// logged on without a role.
TEST_F(ServerPlantTest, LogonFailuresReadAsOraclesAndNoRoleReadsNothing)
{
    const QString denied = QStringLiteral("ORA-01017: invalid username/password; logon denied");
    // A wrong password and an unknown user must give the same text, so the message does not tell
    // which of the two was wrong.
    for (const auto &[user, password] : {std::pair{kUser, QStringLiteral("errada")},
                                         std::pair{QStringLiteral("NINGUEM"), kPassword}}) {
        db::Connection c(QStringLiteral("logon"));
        c.setBackendDriver(m_target.driver);
        c.params().setValue(QStringLiteral("Database"), m_target.database);
        c.params().setValue(QStringLiteral("User_Name"), user);
        c.params().setValue(QStringLiteral("Password"), password);
        try {
            c.open();
            ADD_FAILURE() << "logged on as " << user.toStdString();
        } catch (const db::DatabaseError &e) {
            EXPECT_EQ(e.message(), denied);
        }
        EXPECT_FALSE(c.connected());
    }

    // A wrong role password is refused by the server, and without the role nothing of
    // the plant can be read, neither its tables nor through its programs.
    auto c = session(QStringLiteral("norole"), kPassword, QStringLiteral("adivinhada"));
    try {
        c->open();
        ADD_FAILURE() << "role enabled with a wrong password";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("ORA-01979"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1String("adivinhada")));
    }
    // Without the handler the connection opens with no role asked for. Each statement below must
    // then fail by itself, whether it names a table, a function or a package.
    c->afterConnect = nullptr;
    c->open();
    for (const char *text : {"SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE",
                             "SELECT DESCRICAO FROM KORVA_PCP.LINHA_PRODUCAO",
                             "SELECT KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(1) FROM DUAL",
                             "SELECT KORVA.PERMISSAO_EMPRESA(1) FROM DUAL",
                             "SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL",
                             "SELECT COUNT(*) FROM KORVA_PEC_DADOS.REGISTRO_ABATE",
                             "SELECT COUNT(*) FROM KORVA_AUTH.PAPEL"}) {
        SCOPED_TRACE(text);
        db::Query q(*c);
        q.setSql(QString::fromUtf8(text));
        EXPECT_THROW(q.open(), db::DatabaseError);
    }
}

namespace {

/// A PostgreSQL server of the test's own (stopping it leaves the other suites alone)
/// holding a copy of the plant. Stopped when destroyed, whatever the test did.
class OwnServer
{
public:
    // QTemporaryDir replaces the X's, so each server gets a folder of its own. That path is what
    // every call of pgserver.sh uses to identify the server.
    OwnServer() : m_dir(QDir::tempPath() + QStringLiteral("/r10-pgfault-XXXXXX")) {}
    // The watcher is joined first: destroying a joinable std::thread ends the process, and the
    // thread still uses this object. The server is stopped next, and the folder is removed last,
    // when the members are destroyed.
    ~OwnServer()
    {
        if (m_watcher.joinable())
            m_watcher.join();
        stop();
    }
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    /// Starts the server (again, on the port it had); what went wrong, or "".
    QString start() { return run("start"); }
    QString stop() { return run("stop"); }

    /// Starts the server and copies the plant file into it; the connection string a
    /// workstation uses, empty when that failed (the failure is reported).
    QString startWith(const QString &plantPath)
    {
        // On failure this reports and returns an empty string, so callers must check it before
        // going on. On success m_admin keeps the administrator's connection string for the lock
        // and terminate calls, while the caller receives the client's.
        if (!m_dir.isValid()) {
            ADD_FAILURE() << "no folder for the server";
            return {};
        }
        if (const QString failure = start(); !failure.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return {};
        }
        // pgserver.sh leaves the connection string in this file, so it can be read only after a
        // successful start.
        QFile conninfo(m_dir.filePath(QStringLiteral("conninfo")));
        if (!conninfo.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "the server wrote no conninfo";
            return {};
        }
        m_admin = hostdb::ServerPlant::createDatabase(
            QString::fromUtf8(conninfo.readAll()).trimmed(), QStringLiteral("fault"));
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::open(plantPath);
        hostdb::ServerPlant::publish(plant, m_admin);
        plant.close();
        return hostdb::ServerPlant::clientConnInfo(m_admin);
    }

    /// From now on another session holds an exclusive lock on the carcass table, and
    /// the server is stopped as soon as a session waits for that lock: the next report
    /// is cut in the middle of its reading. Returns once the lock is held (false when it
    /// could not be had). When no session waits within a minute the lock is let go.
    bool stopWhenAReportWaits()
    {
        // The promise carries one answer from the thread to the caller: whether the lock is held.
        // The thread goes on watching after giving it.
        std::promise<bool> locked;
        std::future<bool> holding = locked.get_future();
        // The time limit keeps a connection attempt to an unresponsive server from hanging the
        // test. Both strings are copied into the thread.
        const QByteArray admin = m_admin.toUtf8() + " connect_timeout=10";
        const QByteArray stopCommand = "bash '" R10_SOURCE_DIR "/scripts/pgserver.sh' stop '" +
                                       QFile::encodeName(m_dir.path()) + "' >/dev/null 2>&1";
        m_stoppedWhileWaiting = false;
        m_watcher = std::thread([this, admin, stopCommand, locked = std::move(locked)]() mutable {
            // One helper for two kinds of statement. A command such as BEGIN or LOCK counts as
            // true when it succeeds; a query counts as true when its single row starts with
            // something other than "0". A count of 0 thus gives false and a count of 1 gives true.
            auto run = [](PGconn *c, const char *sql) {
                PGresult *r = PQexec(c, sql);
                const ExecStatusType status = PQresultStatus(r);
                const bool waiting = status == PGRES_TUPLES_OK && PQntuples(r) == 1 &&
                                     qstrcmp(PQgetvalue(r, 0, 0), "0") != 0;
                PQclear(r);
                return status == PGRES_COMMAND_OK || waiting;
            };
            // Two sessions are needed: the holder keeps its transaction open, and with it the
            // lock, while the watcher asks the server who is waiting.
            PGconn *holder = PQconnectdb(admin.constData());
            PGconn *watcher = PQconnectdb(admin.constData());
            // The conditions are tried from left to right, so LOCK runs only inside the
            // transaction begun just before it. PostgreSQL holds a table lock until its
            // transaction ends.
            const bool ok = PQstatus(holder) == CONNECTION_OK &&
                            PQstatus(watcher) == CONNECTION_OK && run(holder, "BEGIN") &&
                            run(holder, "LOCK TABLE korva_pec_dados.registro_abate "
                                        "IN ACCESS EXCLUSIVE MODE");
            // The answer is given before the polling starts; the caller has to return and start
            // the report that will wait for the lock.
            locked.set_value(ok);
            bool waited = false;
            // 1200 rounds of 50 ms make up the minute. The loop is skipped when the lock could not
            // be had.
            for (int i = 0; ok && !waited && i < 1200; ++i) {
                waited = run(watcher, "SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND "
                                      "relation = 'korva_pec_dados.registro_abate'::regclass");
                if (!waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            PQfinish(watcher);
            // The stop comes while the holder still has the lock. Finishing the holder first would
            // release it, and the waiting report would read on instead of being cut. When no
            // session waited, finishing the holder is what lets the lock go.
            if (waited)
                m_stoppedWhileWaiting = std::system(stopCommand.constData()) == 0;
            PQfinish(holder);
        });
        return holding.get();
    }

    /// Ends every other session on the plant's database, as an administrator's
    /// pg_terminate_backend does, and waits (at most ten seconds) until they are gone.
    /// How many it ended; -1 when the administrator could not connect.
    int terminateSessions()
    {
        const QByteArray admin = m_admin.toUtf8() + " connect_timeout=10";
        PGconn *c = PQconnectdb(admin.constData());
        // Runs a query for a single number; -1 stands for a failed statement and cannot be
        // mistaken for a count.
        const auto number = [c](const char *sql) {
            PGresult *r = PQexec(c, sql);
            const int n = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                              ? std::atoi(PQgetvalue(r, 0, 0))
                              : -1;
            PQclear(r);
            return n;
        };
        int ended = -1;
        if (PQstatus(c) == CONNECTION_OK) {
            // Shared by both statements below. It leaves out this session's own pid, which would
            // otherwise end itself, and the server's background processes.
            const char *const others = " FROM pg_stat_activity WHERE datname = current_database() "
                                       "AND pid <> pg_backend_pid() AND backend_type = 'client "
                                       "backend'";
            // Counts only the sessions for which pg_terminate_backend returned true, that is,
            // those the signal was sent to.
            ended = number(QByteArray("SELECT COUNT(*) FILTER (WHERE pg_terminate_backend(pid))") +
                           others);
            const QByteArray left = QByteArray("SELECT COUNT(*)") + others;
            // The function only sends a signal, so the sessions may outlive the call for a moment.
            // 200 rounds of 50 ms give the ten seconds; a failed count of -1 ends the loop too.
            for (int i = 0; i < 200 && number(left.constData()) > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        PQfinish(c);
        return ended;
    }

    /// Whether the server was stopped while a report waited (waits for the watcher).
    bool stoppedWhileAReportWaited()
    {
        // The flag gets its final value just before the thread ends, so the thread is joined
        // before the flag is read.
        if (m_watcher.joinable())
            m_watcher.join();
        return m_stoppedWhileWaiting;
    }

private:
    // Runs pgserver.sh with the action and the server's folder. An empty string means success;
    // otherwise it is the script's output, with standard error merged in, or a note that the
    // script did not finish within two minutes. A script that hangs is killed and waited for, so
    // no process is left running.
    QString run(const char *action) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral(R10_SOURCE_DIR "/scripts/pgserver.sh"),
                                         QString::fromLatin1(action), m_dir.path()});
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(10000);
            return QStringLiteral("pgserver.sh %1 did not finish").arg(QLatin1String(action));
        }
        return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAll());
    }

    QTemporaryDir m_dir;
    QString m_admin;
    std::thread m_watcher;
    std::atomic<bool> m_stoppedWhileWaiting{false};
};

/// The module's data module connected to a plant as DBSyncXE connects it (role,
/// language, company 1); the module's global while the object lives.
class ConnectedLibrary
{
public:
    // The global is set before the connection opens, so code that runs during the logon already
    // finds it. The settings carry the role password, which the connection's own parameters do not
    // hold.
    ConnectedLibrary(const QString &driver, const QString &database)
    {
        data::ModuleSettings settings;
        settings.rolePassword = kRolePassword;
        settings.roleMinRounds = 1000; // the test plant's rounds
        settings.driver = driver;
        m_library = std::make_unique<TGlobal_Library>(settings);
        Global_Library = m_library.get();
        db::ParameterList &params = connection().params();
        params.setValue(QStringLiteral("Database"), database);
        params.setValue(QStringLiteral("User_Name"), kUser);
        params.setValue(QStringLiteral("Password"), kPassword);
        params.setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        connection().open();
    }
    // Clears the global in the destructor's body, before the member is destroyed, so the pointer
    // never refers to a deleted library.
    ~ConnectedLibrary() { Global_Library = nullptr; }
    ConnectedLibrary(const ConnectedLibrary &) = delete;
    ConnectedLibrary &operator=(const ConnectedLibrary &) = delete;

    db::Connection &connection() { return *m_library->DBXConnection; }

private:
    std::unique_ptr<TGlobal_Library> m_library;
};

/// What a stopped server says, as PostgreSQL says it: its fast shutdown ends the session.
bool isTheServersStopMessage(const QString &message)
{
    return message.contains(QLatin1String("terminating connection due to administrator command"));
}

} // namespace

// The server goes away in three situations: with a report open, while statements are still being
// tried, and with a restart between two statements of one report. After each reconnect the same
// rows must come back once the lists are written again.
TEST_F(ServerPlantTest, ServerStoppedDuringAReportThenBackAfterAReconnect)
{
    OwnServer server;
    m_target.database = server.startWith(m_path);
    ASSERT_FALSE(m_target.database.isEmpty());

    auto c = session(QStringLiteral("fault"));
    c->open();
    writeList(*c, ChaveLote, qint64(1));
    writeList(*c, ChaveProcedencia, QStringLiteral("UE"));
    const QStringList before = reportRows(*c);
    // An empty result would make the comparisons after each restart pass without showing anything.
    ASSERT_FALSE(before.isEmpty());

    // This first report leaves the list switches off, so what is tested is the lost connection and
    // not the missing lists.
    R10Data data(*c);
    R10Filtros f;
    f.idLinhaProducao = 1;
    f.dataAbate = kDay;
    f.situacao = 2;
    data.OpenRelatorio(f);
    ASSERT_FALSE(data.Q_Relatorio.eof());
    ASSERT_EQ(server.stop(), QString());
    // Captures `f` by reference, so the switches set further down also apply when it is called
    // again.
    const auto detail = [&] {
        data.OpenDetalhe(
            data.Q_Relatorio.fieldByName(QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA")).asFloat(),
            data.Q_Relatorio.fieldByName(QStringLiteral("ID_CAMARA")).asFloat(), f);
    };
    // The first statement after the stop still goes out on the old connection, where the server's
    // parting message is waiting to be read.
    try {
        detail();
        ADD_FAILURE() << "a report on a stopped server";
    } catch (const db::DatabaseError &e) {
        // The database's own message, not a crash or an empty report.
        EXPECT_TRUE(isTheServersStopMessage(e.message())) << e.message().toStdString();
    }
    // While it is down each statement tries to connect once and says why it cannot,
    // within the connection's time limit.
    try {
        detail();
        ADD_FAILURE() << "a report on a stopped server";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("Connection refused")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(c->connected());
    ASSERT_EQ(server.start(), QString());
    // The lists went with the old session: the report start writes them again.
    writeList(*c, ChaveLote, qint64(1));
    // Writing the lists also brings the connection back, and its rows must match those read before
    // the stop.
    writeList(*c, ChaveProcedencia, QStringLiteral("UE"));
    EXPECT_EQ(reportRows(*c), before);

    // Restarted between two statements of a report: the lists went with the session, so
    // the report must end in the server's message, not go on in a new session without
    // them.
    f.filtrarLote = 1;
    f.filtrarProcedencia = 1;
    data.OpenRelatorio(f);
    ASSERT_FALSE(data.Q_Relatorio.eof());
    // By the time the next statement runs a server is listening again, so a silent reconnect would
    // succeed. With both list switches on, the new session would find no lists.
    ASSERT_EQ(server.stop(), QString());
    ASSERT_EQ(server.start(), QString());
    try {
        detail();
        ADD_FAILURE() << "the report went on in a new session";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(isTheServersStopMessage(e.message())) << e.message().toStdString();
    }
    writeList(*c, ChaveLote, qint64(1));
    writeList(*c, ChaveProcedencia, QStringLiteral("UE"));
    EXPECT_EQ(reportRows(*c), before);
}

// The same window makes its report three times: with the server up, while the server stops under
// it, and after the restart. The page count of the first run is the measure for the last.
TEST_F(ServerPlantTest, ServerStoppedDuringAWindowsReportGivesAWarningAndTheWindowGoesOn)
{
    OwnServer server;
    const QString database = server.startWith(m_path);
    ASSERT_FALSE(database.isEmpty());
    ConnectedLibrary library(m_target.driver, database);

    // The global and the unique_ptr name the same object, and the pointer owns it. It is declared
    // before the form and after the library, so the form is destroyed first and the connection
    // last.
    F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report(library.connection());
    std::unique_ptr<TF_PesquisaGlobal7Report> picker(F_PesquisaGlobal7Report);
    auto form = std::make_unique<TF_RMapaRegistroPHV10>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(form->SelectLinha(1));
    form->cxDateEditDataAbate->setDate(kDay);

    // Clicks "Visualiza"; the pages of the preview (0: none came up) and the texts of
    // the message boxes, which are answered.
    const auto visualiza = [&](QStringList &messages) {
        // Stays 0 unless a preview appears, which is how the second run shows that the report
        // never reached its window.
        int pages = 0;
        // The watch is set up before the click because a modal window holds the click until it is
        // closed. Returning true tells the watch it has finished; a window that is neither a
        // message box nor the preview is recorded as a failure and closed, so the test cannot hang
        // on it.
        r10test::ModalWatch watch([&](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
                messages << box->text();
                box->button(QMessageBox::Ok)->click();
                return true;
            }
            if (auto *preview = qobject_cast<forms::TCF_Preview7 *>(modal)) {
                pages = preview->ppViewer1->pageCount();
                preview->reject();
                return true;
            }
            ADD_FAILURE() << "unexpected " << modal->metaObject()->className();
            modal->close();
            return true;
        });
        QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.done(); }, 60000));
        return pages;
    };
    QStringList messages;
    const int pages = visualiza(messages);
    ASSERT_GE(pages, 1);
    ASSERT_EQ(messages, QStringList());

    // Must return before the click: the lock has to be in place when the report starts reading.
    ASSERT_TRUE(server.stopWhenAReportWaits());
    EXPECT_EQ(visualiza(messages), 0);
    // Confirms that the server stopped because a session was waiting for the lock, and so during
    // the report, not before or after it.
    EXPECT_TRUE(server.stoppedWhileAReportWaited());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(isTheServersStopMessage(messages[0])) << messages[0].toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->B_Visualiza->isEnabled());

    // The server is back: the same click reconnects and shows the same report.
    ASSERT_EQ(server.start(), QString());
    messages.clear();
    EXPECT_EQ(visualiza(messages), pages);
    EXPECT_EQ(messages, QStringList());
    EXPECT_TRUE(library.connection().connected());
}

namespace {

/// What a report printed into a PDF file says of itself: its pages, the sum of its
/// counts by status (the half carcasses) and whether it has a legend of reasons.
struct Printed
{
    // Three figures that together show a shortened report: fewer pages, a smaller total, or a
    // missing legend.
    int pages = 0;
    QString halfCarcasses;
    bool legend = false;
    bool operator==(const Printed &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the namespace of Printed.
void PrintTo(const Printed &p, std::ostream *os)
{
    *os << p.pages << " pages, " << p.halfCarcasses.toStdString() << " half carcasses, "
        << (p.legend ? "a legend" : "no legend");
}

Printed printed(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // (?m) lets ^ match at the start of every line. The digits after the word are captured, so a
    // line "  Total   480" gives "480"; without a match the text is empty.
    static const QRegularExpression total(QStringLiteral(R"((?m)^\s*Total\s+(\d+)\b)"));
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    return {int(out.count(u'\f')), total.match(out).captured(1),
            out.contains(QStringLiteral("Motivo Desclassificações"))};
}

} // namespace

// Exports the whole report once as a reference, then opens the same one in the preview and ends
// its session after page 1. Paging, printing and reading the model must then refuse to go on, and
// a new export must equal the reference.
TEST_F(ServerPlantTest, ASessionEndedBetweenPagesIsNeverPrintedShorter)
{
    OwnServer server;
    const QString database = server.startWith(m_path);
    ASSERT_FALSE(database.isEmpty());
    ConnectedLibrary library(m_target.driver, database);
    db::Connection &connection = library.connection();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    // One habilitation: a report read without its list would print other rows or none.
    reports::R10PdfRequest request;
    request.fileName = out.filePath(QStringLiteral("inteiro.pdf"));
    request.linha = 1;
    request.data = kDay.toString(QStringLiteral("dd/MM/yyyy"));
    request.habilitacoes = QStringList{QStringLiteral("MI")};
    const int pages = writeR10Pdf(connection, request);
    ASSERT_GE(pages, 3) << "several pages, so that one can be reached after the first";
    const Printed whole = printed(request.fileName);
    ASSERT_EQ(whole.pages, pages);
    ASSERT_FALSE(whole.halfCarcasses.isEmpty());
    ASSERT_TRUE(whole.legend);

    R10Run run(connection);
    run.start(selectionFromRequest(run.data(), request));
    forms::TCF_Preview7 preview;
    // With background generation on, the later pages could already have been read by the time the
    // session ends, and nothing would be left to fail.
    preview.ppViewer1->setBackgroundGeneration(false);
    const QString file = out.filePath(QStringLiteral("impresso.pdf"));
    QStringList warnings;
    int printDialogs = 0;
    int ended = 0;
    bool driven = false;
    // Called for each modal window, including the message boxes that open while the preview is
    // being driven further down. Those are answered and return false, so the watch goes on; only
    // the end of the preview's own turn returns true.
    r10test::ModalWatch watch([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
            ++printDialogs;
            r10test::printToFile(dialog, file);
            return false;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            warnings << box->text();
            box->button(QMessageBox::Ok)->click();
            return false;
        }
        // While the keys and clicks below open further windows the preview may be seen again; the
        // flag keeps the sequence from starting twice.
        if (modal != &preview || driven)
            return false;
        driven = true;
        EXPECT_EQ(preview.ppViewer1->absolutePageNo(), 1);
        // Page 1 is up; the session ends before any later page is read.
        ended = server.terminateSessions();
        // Ctrl+End in the page box asks for the last page, which needs rows that were not read
        // yet. The print button comes next and must refuse by itself.
        QTest::keyClick(preview.NumEdit1, Qt::Key_End, Qt::ControlModifier);
        QTest::mouseClick(preview.B_Imprime, Qt::LeftButton);
        EXPECT_TRUE(preview.isVisible());
        preview.close();
        return true;
    });
    // Returns when the preview closes, so everything the watch collected is complete after this
    // line.
    preview.Execute(run.report());
    ASSERT_TRUE(driven);
    EXPECT_GE(ended, 1);

    // Paging stops at the server's message; the print is refused before its dialog, and
    // nothing is written.
    EXPECT_EQ(warnings.size(), 2) << warnings.join(u'|').toStdString();
    // Pads the list when fewer warnings came, so the two lines below can index it and the test
    // fails with a message instead of crashing.
    warnings.resize(2);
    EXPECT_TRUE(isTheServersStopMessage(warnings[0])) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains(QLatin1String("gere-o novamente")))
        << warnings[1].toStdString();
    EXPECT_EQ(printDialogs, 0);
    EXPECT_FALSE(QFileInfo::exists(file)) << "a report read partly in another session was printed: "
                                          << ::testing::PrintToString(printed(file))
                                          << " instead of " << ::testing::PrintToString(whole);
    // Nor is the rest read later in the new session, which has no lists.
    try {
        // Asking for the full model would have to read the remaining rows, and must throw instead.
        const R10Modelo &modelo = run.modelo();
        ADD_FAILURE() << "the report was completed in another session: " << modelo.meiasCarcacas()
                      << " half carcasses";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("gere-o novamente")))
            << e.message().toStdString();
    }

    // The batch export, a new report on the same connection, is the whole report again.
    request.fileName = out.filePath(QStringLiteral("depois.pdf"));
    EXPECT_EQ(writeR10Pdf(connection, request), pages);
    EXPECT_EQ(printed(request.fileName), whole);
}

// Deletes data while a report is half read. The report under way must keep its first view, and a
// report started afterwards must show the change.
TEST_F(ServerPlantTest, AReportReadsTheDayAsItWasAtItsStartWhileThePlantWrites)
{
    ConnectedLibrary library(m_target.driver, m_target.database);
    reports::R10PdfRequest request;
    request.linha = 1;
    request.data = kDay.toString(QStringLiteral("dd/MM/yyyy"));
    // Starts a new report on each call and reads it to the end, so it gives the plant's state at
    // the time of the call.
    const auto wholeDay = [&] {
        R10Run run(library.connection());
        run.start(selectionFromRequest(run.data(), request));
        return run.modelo().meiasCarcacas();
    };
    const int before = wholeDay();

    // The first page is read; the plant then takes the half carcasses of the last opening
    // off the day, and the report reads on.
    R10Run run(library.connection());
    run.start(selectionFromRequest(run.data(), request));
    // The index of the last opening in what has been read so far. At least two openings are
    // required, so the rows deleted below belong to a later one than the first.
    const int last = int(run.modeloLido().aberturas.size()) - 1;
    ASSERT_GE(last, 1);
    const QString opening = run.modeloLido()
                                .valorAbertura(last, QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA"))
                                .toString();
    testbackend::execAsAdministrator(
        m_path, QStringLiteral("DELETE FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM "
                               "WHERE ID_HISTORICO_ABERTURA_CAMARA = %1")
                    .arg(opening));
    // Sessions of the plant's database inside a transaction: the report's snapshot.
    const auto inSnapshot = [&] {
        // Uses a separate administrator session, which is running its own query and so is not
        // counted as idle. A failed query gives -1, which matches neither expected value.
        PGconn *c =
            PQconnectdb((m_target.adminConnInfo.toUtf8() + " connect_timeout=10").constData());
        PGresult *r = PQexec(c, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                "current_database() AND state = 'idle in transaction'");
        const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
        PQclear(r);
        PQfinish(c);
        return n;
    };
    EXPECT_EQ(inSnapshot(), 1);
    // modelo() reads what is left. The total still includes the deleted rows, because the
    // transaction opened at the start keeps its snapshot.
    EXPECT_EQ(run.modelo().meiasCarcacas(), before) << "one report, one moment of the plant";
    EXPECT_FALSE(run.modelo().aberturas.back().itens.isEmpty());
    EXPECT_EQ(inSnapshot(), 0) << "the snapshot ends with the model read";
    EXPECT_LT(wholeDay(), before) << "the next report sees the change";

    // A report left before its end (its preview closed) holds no snapshot either.
    run.start(selectionFromRequest(run.data(), request));
    EXPECT_EQ(inSnapshot(), 1);
    // Ends the reading without completing it. The transaction closes at once, and from then on
    // modelo() throws, since later rows would come from another moment.
    run.encerrarLeitura();
    EXPECT_EQ(inSnapshot(), 0);
    EXPECT_THROW(run.modelo(), db::DatabaseError) << "what was not read is not read later";
}

// Loads the module with dlopen and uses its exported functions as a host does: connect, export, an
// export cut by the stopped server, and an export after the restart.
TEST_F(ServerPlantTest, ServerStoppedDuringABatchExportFailsWithItsMessageThenWorksAgain)
{
    OwnServer server;
    const QString database = server.startWith(m_path);
    ASSERT_FALSE(database.isEmpty());
    QFile settings(m_dir.filePath(QStringLiteral("fault.settings")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[role]\npassword=" + kRolePassword.toUtf8() +
                   "\nmin_rounds=1000\n[database]\ndriver=" + m_target.driver.toLatin1() + "\n");
    settings.close();
    // The environment belongs to the whole process, so the previous value is kept to be put back
    // for the tests that follow. The variable is set before the module is loaded and connects.
    const QByteArray previousSettings = qgetenv("R10_SETTINGS");
    qputenv("R10_SETTINGS", QFile::encodeName(settings.fileName()));
    void *module = dlopen(R10_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    // Unloads the module and restores the variable on every way out, including the returns hidden
    // in the ASSERT and FAIL macros. It is set up before the handle is checked, hence the test for
    // null.
    struct Unload
    {
        void *module;
        QByteArray settings;
        ~Unload()
        {
            if (module)
                dlclose(module);
            qputenv("R10_SETTINGS", settings);
        }
    } unload{module, previousSettings};
    ASSERT_NE(module, nullptr) << dlerror();
    const auto connect = reinterpret_cast<DBSyncXEProc>(dlsym(module, "DBSyncXE"));
    const auto generate = reinterpret_cast<Ex_R10GerarPdfProc>(dlsym(module, "Ex_R10GerarPdf"));
    const auto libExit = reinterpret_cast<LibExitProc>(dlsym(module, "LibExit"));
    ASSERT_TRUE(connect && generate && libExit);
    const QByteArray params = ("SERVER NAME=" + database + "\r\nUSER NAME=" + kUser +
                               "\r\nPASSWORD=" + kPassword + "\r\nDEFAULT COMPANY=1")
                                  .toLocal8Bit();
    try {
        connect(nullptr, nullptr, params.constData());
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // The report of line 1 on the day into `name`, on the connection of DBSyncXE.
    const auto export_ = [&](const char *name, int &pages, QString &message) {
        // The request holds a bare pointer to this text, so the array has to stay alive until
        // generate returns.
        const QByteArray path = QFile::encodeName(out.filePath(QString::fromLatin1(name)));
        ::R10PdfRequest request{};
        // Passes the size of the struct this caller was built with, the rest of the request having
        // been zeroed.
        request.structSize = sizeof request;
        request.outputPath = path.constData();
        request.line = 1;
        request.date = "06/05/2024";
        char text[1024] = "";
        // Reset before each call, so that a page count left from an earlier export cannot pass for
        // a new one.
        pages = -1;
        const int status = generate(&request, &pages, text, sizeof text);
        message = QString::fromUtf8(text);
        return status;
    };
    int pages = 0;
    QString message;
    ASSERT_EQ(export_("before.pdf", pages, message), R10_PDF_OK) << message.toStdString();
    const int pagesBefore = pages;
    ASSERT_GE(pagesBefore, 1);

    ASSERT_TRUE(server.stopWhenAReportWaits());
    EXPECT_EQ(export_("stopped.pdf", pages, message), R10_PDF_REPORT_ERROR);
    EXPECT_TRUE(server.stoppedWhileAReportWaited());
    EXPECT_TRUE(isTheServersStopMessage(message)) << message.toStdString();
    // Hidden files are listed too, so a temporary file left beside the output would be noticed as
    // well. The earlier export must still be there.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("before.pdf")})
        << "no file, complete or not, is left of the failed run";

    ASSERT_EQ(server.start(), QString());
    EXPECT_EQ(export_("after.pdf", pages, message), R10_PDF_OK) << message.toStdString();
    EXPECT_EQ(pages, pagesBefore);
    // Called while the module is still loaded; the Unload object closes the library only when the
    // test returns.
    libExit();
}

namespace {

// Report R10 through r10host --pdf, as text; the emission date (dd/mm/yyyy hh:mm) blanked.
QString hostPdfText(const QString &dir, const QString &name, const QString &serverName,
                    const QString &driver, const QStringList &options)
{
    // The three files are named after `name`, so the file run and the server run can share a
    // folder without overwriting each other.
    const QString params = dir + QLatin1Char('/') + name + QStringLiteral(".params");
    const QString settings = dir + QLatin1Char('/') + name + QStringLiteral(".settings");
    const QString pdf = dir + QLatin1Char('/') + name + QStringLiteral(".pdf");
    QFile f(params);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=2\r\n")
                .arg(serverName, kUser, kPassword)
                .toLocal8Bit());
    // Closing writes the buffered text to disk before the host process reads it; the same holds
    // for the settings file below.
    f.close();
    QFile s(settings);
    EXPECT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("[role]\npassword=" + kRolePassword.toUtf8() +
            "\nmin_rounds=1000\n[database]\ndriver=" + driver.toLatin1() + "\n");
    s.close();
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R10_SETTINGS"), settings);
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(R10HOST_PATH),
               QStringList{"--params", params, "--pdf", pdf} + options);
    EXPECT_TRUE(host.waitForFinished(300000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAll().toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(60000));
    QString out = QString::fromUtf8(text.readAllStandardOutput());
    // The time and its seconds are optional, so a date alone is blanked too. The runs happen at
    // different moments, and without this the texts would differ in that line.
    static const QRegularExpression emission(
        QStringLiteral(R"(Emissão:\s+\d{2}/\d{2}/\d{4}( \d{2}:\d{2}(:\d{2})?)?)"));
    out.replace(emission, QStringLiteral("Emissão: <data>"));
    return out;
}

} // namespace

TEST_F(ServerPlantTest, PdfOnTheServerReadsAsOnTheFile)
{
    // Company 2 prints the emission date, the one thing that may differ.
    for (const QStringList &options :
         {QStringList{"--line", "5", "--date", "06/05/2024"},
          QStringList{"--line", "5", "--date", "06/05/2024", "--situation", "1", "--lot", "2",
                      "--habilitation", "MI"}}) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        // The same plant is read twice, once straight from its SQLite file and once from the copy
        // on the PostgreSQL server; only the server name and the driver differ.
        const QString onFile = hostPdfText(m_dir.path(), QStringLiteral("file"), m_path,
                                           QStringLiteral("QSQLITE"), options);
        const QString onServer = hostPdfText(m_dir.path(), QStringLiteral("server"),
                                             m_target.database, QStringLiteral("QPSQL"), options);
        // Two empty or broken texts would also be equal, so the file's report must have more than
        // 40 line ends and show the blanked date.
        EXPECT_GT(onFile.count(u'\n'), 40);
        EXPECT_TRUE(onFile.contains(QStringLiteral("Emissão: <data>"))) << "the date was printed";
        EXPECT_EQ(onServer.split(u'\n'), onFile.split(u'\n'));
    }
}
