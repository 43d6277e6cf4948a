// The report on a PostgreSQL server: many sessions at once, a server that goes away in
// the middle of a report, logons that fail. Runs in reports_tests_server only.
#include "testbackend.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "hostdb/demogenerator.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/plantbuilder.h"
#include "reports/r10data.h"
#include "reports/r10queries.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

using namespace reports;

namespace {

const QString kUser = QStringLiteral("SERVIDOR");
const QString kPassword = QStringLiteral("senha-servidor");
const QString kRolePassword = QStringLiteral("papel-servidor");
const QDate kDay(2024, 5, 6);
const char *const kSiglas[] = {"UE", "CHN", "MI"};

/// A small demo plant (one day, a few openings) on the test server.
class ServerPlantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testbackend::onServer())
            GTEST_SKIP() << "only against the server";
        ASSERT_TRUE(m_dir.isValid());
        hostdb::installEmbeddedServer();
        m_path = m_dir.filePath(QStringLiteral("plant.db"));
        auto plant =
            hostdb::PlantBuilder::create(m_path, {kUser, kPassword, kRolePassword}, {false, 1000});
        hostdb::DemoOptions options;
        options.headPerLineDay = 240;
        options.openingsPerLineDay = 4;
        options.days = 1;
        options.firstDay = kDay;
        hostdb::generateDemo(plant, options);
        plant.close();
        m_target = testbackend::target(m_path);
    }

    /// A session as the module opens it: role, language, company 1.
    std::unique_ptr<db::Connection> session(const QString &name,
                                            const QString &password = kPassword,
                                            const QString &rolePassword = kRolePassword)
    {
        auto c = std::make_unique<db::Connection>(name);
        c->setBackendDriver(m_target.driver);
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
    ASSERT_GE(nonEmpty, 5) << "the lists should select rows";

    std::vector<QStringList> got(kSessions);
    std::vector<QString> errors(kSessions);
    std::latch written(kSessions);
    std::vector<std::thread> threads;
    for (int k = 0; k < kSessions; ++k) {
        threads.emplace_back([&, k] {
            try {
                auto c = session(QStringLiteral("s%1").arg(k));
                c->open();
                writeList(*c, ChaveLote, qint64(k % 7 + 1));
                writeList(*c, ChaveProcedencia, QString::fromLatin1(kSiglas[k % 3]));
                R10Data data(*c);
                data.AddContagem(ChaveContagemAnomalias, QStringLiteral("%1").arg(900 + k), 1);
                written.count_down();
                written.wait(); // every session's lists are in before any report runs
                for (int run = 0; run < 2; ++run)
                    got[size_t(k)] = reportRows(*c);
                db::Query tally(*c);
                tally.setSql(
                    QStringLiteral("SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = 99"));
                tally.open();
                if (tally.recordCount() != 1 ||
                    tally.field(0).asString() != QString::number(900 + k))
                    errors[size_t(k)] = QStringLiteral("tally of another session seen");
            } catch (const std::exception &e) {
                errors[size_t(k)] = QString::fromLocal8Bit(e.what());
                written.count_down();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (int k = 0; k < kSessions; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(errors[size_t(k)], QString());
        EXPECT_EQ(got[size_t(k)], expected[k]);
        for (const QString &row : std::as_const(got[size_t(k)])) {
            EXPECT_TRUE(row.startsWith(QString::number(k % 7 + 1) + u' ')) << row.toStdString();
            EXPECT_TRUE(row.endsWith(u' ' + QString::fromLatin1(kSiglas[k % 3])))
                << row.toStdString();
        }
    }
}

TEST_F(ServerPlantTest, LogonFailuresReadAsOraclesAndNoRoleReadsNothing)
{
    const QString denied = QStringLiteral("ORA-01017: invalid username/password; logon denied");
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
    c->afterConnect = nullptr;
    c->open();
    for (const char *text : {"SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE",
                             "SELECT DESCRICAO FROM KORVA_PCP.LINHA_PRODUCAO",
                             "SELECT KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(1) FROM DUAL",
                             "SELECT KORVA.PERMISSAO_EMPRESA(1) FROM DUAL",
                             "SELECT COUNT(*) FROM KORVA_PEC_DADOS.REGISTRO_ABATE",
                             "SELECT COUNT(*) FROM KORVA_AUTH.PAPEL"}) {
        SCOPED_TRACE(text);
        db::Query q(*c);
        q.setSql(QString::fromUtf8(text));
        EXPECT_THROW(q.open(), db::DatabaseError);
    }
}

TEST_F(ServerPlantTest, ServerStoppedDuringAReportThenBackAfterAReconnect)
{
    // A server of its own, so that stopping it leaves the other suites alone.
    const QString script = QStringLiteral(R10_SOURCE_DIR "/scripts/pgserver.sh");
    QTemporaryDir serverDir(QDir::tempPath() + QStringLiteral("/r10-pgfault-XXXXXX"));
    ASSERT_TRUE(serverDir.isValid());
    auto pgserver = [&](const char *action) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {script, QString::fromLatin1(action), serverDir.path()});
        const bool finished = p.waitForFinished(120000);
        return finished && p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAll());
    };
    struct Stop
    {
        std::function<void()> f;
        ~Stop() { f(); }
    } stop{[&] { pgserver("stop"); }};
    ASSERT_EQ(pgserver("start"), QString());
    QFile conninfo(serverDir.filePath(QStringLiteral("conninfo")));
    ASSERT_TRUE(conninfo.open(QIODevice::ReadOnly));
    const QString admin = hostdb::ServerPlant::createDatabase(
        QString::fromUtf8(conninfo.readAll()).trimmed(), QStringLiteral("fault"));
    {
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::open(m_path);
        hostdb::ServerPlant::publish(plant, admin);
    }
    m_target.database = hostdb::ServerPlant::clientConnInfo(admin);

    auto c = session(QStringLiteral("fault"));
    c->open();
    writeList(*c, ChaveLote, qint64(1));
    writeList(*c, ChaveProcedencia, QStringLiteral("UE"));
    const QStringList before = reportRows(*c);
    ASSERT_FALSE(before.isEmpty());

    R10Data data(*c);
    R10Filtros f;
    f.idLinhaProducao = 1;
    f.dataAbate = kDay;
    f.situacao = 2;
    data.OpenRelatorio(f);
    ASSERT_FALSE(data.Q_Relatorio.eof());
    ASSERT_EQ(pgserver("stop"), QString());
    try {
        data.OpenDetalhe(
            data.Q_Relatorio.fieldByName(QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA")).asFloat(),
            data.Q_Relatorio.fieldByName(QStringLiteral("ID_CAMARA")).asFloat(), f);
        ADD_FAILURE() << "a report on a stopped server";
    } catch (const db::DatabaseError &e) {
        // The database's own message, not a crash or an empty report.
        EXPECT_FALSE(e.message().isEmpty());
        std::cout << "Server stopped: " << e.message().toStdString() << std::endl;
    }
    ASSERT_EQ(pgserver("start"), QString());
    // The lists went with the old session: the report start writes them again.
    writeList(*c, ChaveLote, qint64(1));
    writeList(*c, ChaveProcedencia, QStringLiteral("UE"));
    EXPECT_EQ(reportRows(*c), before);
}

namespace {

// Report R10 through r10host --pdf, as text; the emission date (dd/mm/yyyy hh:mm) blanked.
QString hostPdfText(const QString &dir, const QString &name, const QString &serverName,
                    const QString &driver, const QStringList &options)
{
    const QString params = dir + QLatin1Char('/') + name + QStringLiteral(".params");
    const QString settings = dir + QLatin1Char('/') + name + QStringLiteral(".settings");
    const QString pdf = dir + QLatin1Char('/') + name + QStringLiteral(".pdf");
    QFile f(params);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=2\r\n")
                .arg(serverName, kUser, kPassword)
                .toLocal8Bit());
    f.close();
    QFile s(settings);
    EXPECT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("[role]\npassword=" + kRolePassword.toUtf8() +
            "\n[database]\ndriver=" + driver.toLatin1() + "\n");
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
        const QString onFile = hostPdfText(m_dir.path(), QStringLiteral("file"), m_path,
                                           QStringLiteral("QSQLITE"), options);
        const QString onServer = hostPdfText(m_dir.path(), QStringLiteral("server"),
                                             m_target.database, QStringLiteral("QPSQL"), options);
        EXPECT_GT(onFile.count(u'\n'), 40);
        EXPECT_EQ(onServer.split(u'\n'), onFile.split(u'\n'));
    }
}
