// A real report run from r10host with every statement of the plant's database logged,
// and another session watching pg_stat_activity while it logs in: neither the role
// password nor a nonce or proof of the role exchange (a proof with its nonce is a
// verifier that guesses can be tested against offline) appears in either.
#include "attackplant.h"

#include "hostdb/demogenerator.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace attack;

namespace {

TEST(ServerLogin, TheRolePasswordReachesNoLogLineAndNoActivitySample)
{
    if (!testbackend::onServer())
        GTEST_SKIP() << "only against the server";
    Plant &plant = Plant::instance();
    ASSERT_TRUE(plant.ready()) << plant.error().toStdString();
    PgSession admin(plant.admin());
    ASSERT_TRUE(admin.ok()) << admin.connectionError().toStdString();
    if (!admin.value(QStringLiteral("SELECT size FROM pg_stat_file('server.log', true)"))
             .toLongLong())
        GTEST_SKIP()
            << "the server's log is not in its data folder (scripts/pgserver.sh puts it there)";

    const QString database = admin.value(QStringLiteral("SELECT current_database()"));
    ASSERT_EQ(admin.run(QStringLiteral("ALTER DATABASE \"%1\" SET log_statement = 'all'; "
                                       "ALTER DATABASE \"%1\" SET log_min_duration_statement = 0; "
                                       "ALTER DATABASE \"%1\" SET log_parameter_max_length = -1")
                            .arg(database)),
              QString());
    const qint64 logStart =
        admin.value(QStringLiteral("SELECT size FROM pg_stat_file('server.log')")).toLongLong();

    const QString files = plant.folder() + QStringLiteral("/host");
    hostdb::writeServerConnectionFiles(files, plant.client(), {kUser, kPassword, kRolePassword}, 1,
                                       kRounds);

    // Watches the plant login's sessions as fast as it can while the report runs.
    std::atomic<bool> running{true};
    QSet<QString> sampled;
    int samples = 0;
    std::thread watcher([&] {
        PgSession watch(plant.admin());
        QElapsedTimer clock;
        clock.start();
        while (running && clock.elapsed() < 120000) {
            for (const QString &q : watch.column(
                     QStringLiteral("SELECT query FROM pg_stat_activity WHERE usename = '%1'")
                         .arg(kUser)))
                sampled.insert(q);
            ++samples;
        }
    });
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R10_SETTINGS"), files + QStringLiteral(".settings"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(R10HOST_PATH),
               {QStringLiteral("--params"), files + QStringLiteral(".params"),
                QStringLiteral("--pdf"), files + QStringLiteral(".pdf"), QStringLiteral("--date"),
                QStringLiteral("06/05/2024"), QStringLiteral("--line"), QStringLiteral("1")});
    const bool finished = host.waitForFinished(120000);
    running = false;
    watcher.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(host.exitCode(), 0) << host.readAll().toStdString();

    const QString log = admin.value(QStringLiteral("SELECT pg_read_file('server.log', $1, "
                                                   "(pg_stat_file('server.log')).size - $1)"),
                                    {QString::number(logStart)});
    admin.run(QStringLiteral("ALTER DATABASE \"%1\" RESET log_statement; "
                             "ALTER DATABASE \"%1\" RESET log_min_duration_statement; "
                             "ALTER DATABASE \"%1\" RESET log_parameter_max_length")
                  .arg(database));
    // The log did record the login, its challenge and its proof.
    ASSERT_TRUE(log.contains(QLatin1String("DESAFIO_PAPEL"), Qt::CaseInsensitive))
        << log.left(2000).toStdString();
    ASSERT_TRUE(log.contains(QLatin1String("SET_ROLE"), Qt::CaseInsensitive));
    EXPECT_FALSE(log.contains(kRolePassword));
    EXPECT_FALSE(log.contains(kPassword));
    // The exchange's statements went out with their values out of line, and no value
    // reached the log (log_parameter_max_length is 0 for plant logins).
    EXPECT_TRUE(log.contains(QLatin1String("korva_auth.set_role($1, $2, $3)")))
        << log.left(4000).toStdString();
    // A proof is 32 bytes in base64 (43 characters and '='); a nonce is the client's 24
    // characters and the server's 24.
    static const QRegularExpression proofOrNonce(QStringLiteral(
        R"((?<![A-Za-z0-9+/])([A-Za-z0-9+/]{43}=|[A-Za-z0-9+/]{48})(?![A-Za-z0-9+/]))"));
    const QRegularExpressionMatch inLog = proofOrNonce.match(log);
    EXPECT_FALSE(inLog.hasMatch()) << inLog.captured(0).toStdString();
    const QStringList lines = log.split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].contains(QLatin1String("korva_auth."))) {
            EXPECT_FALSE(lines[i + 1].contains(QLatin1String("parameters:")))
                << lines[i + 1].toStdString();
        }
    }
    EXPECT_GT(samples, 10);
    for (const QString &query : std::as_const(sampled)) {
        EXPECT_FALSE(query.contains(kRolePassword)) << query.toStdString();
        EXPECT_FALSE(query.contains(kPassword)) << query.toStdString();
        EXPECT_FALSE(proofOrNonce.match(query).hasMatch()) << query.toStdString();
    }
}

} // namespace
