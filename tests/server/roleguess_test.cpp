// A plant login that holds the grant of the application role but not its password, and
// guesses it as a script would: rolling back what a wrong check wrote, catching the error
// in a DO block or behind a savepoint, or from twenty sessions at once. And logins that
// hold a transaction open, or change their own settings, while a workstation logs in.
// Runs against the PostgreSQL test server only (serverattack_tests_server).
#include "attackplant.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "hostdb/demogenerator.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

using namespace attack;

namespace {

const QString kRole = QStringLiteral("KORVA_USER");

// SQLSTATEs of KORVA_AUTH.SET_ROLE: a proof checked and wrong, a proof not checked because
// the user must wait, a challenge already checked.
const QString kWrong = QStringLiteral("28P01");
const QString kWait = QStringLiteral("28000");
const QString kUsed = QStringLiteral("R1001");

class RoleGuessing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testbackend::onServer())
            GTEST_SKIP() << "only against the server";
        ASSERT_TRUE(Plant::instance().ready()) << Plant::instance().error().toStdString();
        m_admin = std::make_unique<PgSession>(Plant::instance().admin());
        ASSERT_TRUE(m_admin->ok()) << m_admin->connectionError().toStdString();
        clearFailures();
    }
    void TearDown() override
    {
        if (m_admin)
            clearFailures();
    }

    void clearFailures()
    {
        ASSERT_EQ(
            m_admin->run(QStringLiteral("SELECT korva_auth.libera_papel($1)"), nullptr, {kGuesser}),
            QString());
    }
    int failures()
    {
        return m_admin
            ->value(QStringLiteral("SELECT falhas FROM korva_auth.falha_papel WHERE usuario = $1"),
                    {kGuesser})
            .toInt();
    }
    static std::unique_ptr<PgSession> connect(const QString &connInfo)
    {
        auto s = std::make_unique<PgSession>(connInfo);
        EXPECT_TRUE(s->ok()) << s->connectionError().toStdString();
        return s;
    }
    static std::unique_ptr<PgSession> guesser()
    {
        return connect(Plant::instance().login(kGuesser, kGuesserPassword));
    }

    std::unique_ptr<PgSession> m_admin;
};

// How a script wraps one check so that what the check wrote is undone.
enum class Wrap { Rollback, DoBlock, Savepoint };

struct WrapCase
{
    const char *name;
    Wrap wrap;
};

class EveryCheckCounts : public RoleGuessing, public ::testing::WithParamInterface<WrapCase>
{
protected:
    /// The SQLSTATE of each check of `proofs` against one challenge, each check wrapped.
    static QStringList checks(PgSession &s, const QString &nonce, const QStringList &proofs,
                              Wrap wrap)
    {
        QStringList states;
        const QString call = QStringLiteral("SELECT korva_auth.set_role($1, $2, $3)");
        switch (wrap) {
        case Wrap::Rollback:
            for (const QString &proof : proofs) {
                s.run(QStringLiteral("BEGIN"));
                s.run(call, nullptr, {kRole, nonce, proof});
                states << s.lastState();
                s.run(QStringLiteral("ROLLBACK"));
            }
            break;
        case Wrap::Savepoint:
            s.run(QStringLiteral("BEGIN"));
            for (const QString &proof : proofs) {
                s.run(QStringLiteral("SAVEPOINT tentativa"));
                s.run(call, nullptr, {kRole, nonce, proof});
                states << s.lastState();
                s.run(QStringLiteral("ROLLBACK TO SAVEPOINT tentativa"));
            }
            s.run(QStringLiteral("ROLLBACK"));
            break;
        case Wrap::DoBlock: {
            QString body;
            for (const QString &proof : proofs)
                body += QStringLiteral("BEGIN PERFORM korva_auth.set_role('%1', '%2', '%3'); "
                                       "RAISE NOTICE 'estado=00000'; "
                                       "EXCEPTION WHEN OTHERS THEN RAISE NOTICE 'estado=%', "
                                       "SQLSTATE; END; ")
                            .arg(kRole, nonce, proof);
            s.takeNotices();
            s.run(QStringLiteral("DO $$ BEGIN %1 END $$").arg(body));
            for (const QString &notice : s.takeNotices())
                if (notice.contains(QLatin1String("estado=")))
                    states << notice.section(QLatin1String("estado="), 1).left(5);
            break;
        }
        }
        return states;
    }
};

TEST_P(EveryCheckCounts, OneCheckPerChallengeAndTheFourthWrongProofWaits)
{
    const Wrap wrap = GetParam().wrap;
    auto s = guesser();
    // One committed challenge, five guesses on it and then the right password: only the
    // first guess is checked, so the right proof that follows is never looked at.
    const db::postgres::RoleChallenge challenge = s->challenge(kRole);
    ASSERT_FALSE(challenge.nonce.isEmpty());
    QStringList proofs;
    for (int i = 0; i < 5; ++i)
        proofs << db::postgres::roleProof(kRole, QStringLiteral("palpite-%1").arg(i), challenge);
    proofs << db::postgres::roleProof(kRole, kRolePassword, challenge);
    EXPECT_EQ(checks(*s, challenge.nonce, proofs, wrap),
              (QStringList{kWrong, kUsed, kUsed, kUsed, kUsed, kUsed}));
    EXPECT_EQ(failures(), 1);

    // A fresh challenge for every guess: three are checked, the fourth waits, and so
    // does the right password right after.
    QStringList states;
    for (int i = 0; i < 3; ++i) {
        const db::postgres::RoleChallenge next = s->challenge(kRole);
        states << checks(*s, next.nonce,
                         {db::postgres::roleProof(kRole, QStringLiteral("outro-%1").arg(i), next)},
                         wrap);
    }
    const db::postgres::RoleChallenge last = s->challenge(kRole);
    states << checks(*s, last.nonce, {db::postgres::roleProof(kRole, kRolePassword, last)}, wrap);
    EXPECT_EQ(states, (QStringList{kWrong, kWrong, kWait, kWait}));
    EXPECT_EQ(failures(), 3);
    // The refusal says how long to wait.
    const db::postgres::RoleChallenge again = s->challenge(kRole);
    const QString refused =
        s->sendProof(kRole, again.nonce, db::postgres::roleProof(kRole, kRolePassword, again));
    EXPECT_TRUE(refused.contains(QLatin1String("tente de novo em"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QLatin1String("ORA-01979"))) << refused.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Wraps, EveryCheckCounts,
                         ::testing::Values(WrapCase{"Rollback", Wrap::Rollback},
                                           WrapCase{"DoBlock", Wrap::DoBlock},
                                           WrapCase{"Savepoint", Wrap::Savepoint}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoleGuessing, TwentySessionsAtOnceGetNoMoreChecksThanTheBackOffAllows)
{
    constexpr int kSessions = 20;
    // Room for the twenty at once (the publisher's share of this server is smaller).
    ASSERT_EQ(m_admin->run(QStringLiteral("ALTER ROLE \"%1\" CONNECTION LIMIT %2")
                               .arg(kGuesser)
                               .arg(kSessions + 5)),
              QString());
    std::vector<std::unique_ptr<PgSession>> sessions;
    for (int i = 0; i < kSessions; ++i) {
        sessions.push_back(guesser());
        ASSERT_TRUE(sessions.back()->ok());
    }
    // Every session takes a challenge, then all send a wrong proof at the same moment.
    const auto together = [&] {
        std::vector<db::postgres::RoleChallenge> challenges;
        for (auto &s : sessions)
            challenges.push_back(s->challenge(kRole));
        std::vector<QString> states(kSessions);
        std::barrier start(kSessions);
        std::vector<std::thread> threads;
        for (int i = 0; i < kSessions; ++i)
            threads.emplace_back([&, i] {
                const QString proof = db::postgres::roleProof(
                    kRole, QStringLiteral("junto-%1").arg(i), challenges[size_t(i)]);
                start.arrive_and_wait();
                sessions[size_t(i)]->run(QStringLiteral("BEGIN"));
                sessions[size_t(i)]->run(QStringLiteral("SELECT korva_auth.set_role($1, $2, $3)"),
                                         nullptr, {kRole, challenges[size_t(i)].nonce, proof});
                states[size_t(i)] = sessions[size_t(i)]->lastState();
                sessions[size_t(i)]->run(QStringLiteral("ROLLBACK"));
            });
        for (std::thread &t : threads)
            t.join();
        return QStringList(states.begin(), states.end());
    };
    // From no failure: no more than three proofs are looked at (a challenge overtaken by
    // a later one of the same user is refused unchecked), and each is counted.
    QStringList states = together();
    const qsizetype checked = states.count(kWrong);
    EXPECT_GE(checked, 1) << states.join(u' ').toStdString();
    EXPECT_LE(checked, 3) << states.join(u' ').toStdString();
    EXPECT_EQ(states.count(kWrong) + states.count(kWait) + states.count(kUsed), kSessions)
        << states.join(u' ').toStdString();
    EXPECT_EQ(failures(), checked);

    // A user that failed six times a moment ago (eight seconds to wait): twenty sessions
    // at once get no proof looked at.
    ASSERT_EQ(m_admin->run(
                  QStringLiteral("SELECT setval(falha, (6::bigint << 42) | (date_part('epoch', "
                                 "clock_timestamp()) * 1000)::bigint) FROM korva_auth.conta_papel "
                                 "WHERE usuario = $1"),
                  nullptr, {kGuesser}),
              QString());
    states = together();
    EXPECT_EQ(states.count(kWrong), 0) << states.join(u' ').toStdString();
    EXPECT_GE(states.count(kWait), 1) << states.join(u' ').toStdString();
    EXPECT_EQ(states.count(kWait) + states.count(kUsed), kSessions)
        << states.join(u' ').toStdString();
    EXPECT_EQ(failures(), 6);
}

// A workstation of the plant as the module opens it, from the files the publisher writes.
class Workstation
{
public:
    explicit Workstation(const QString &folder)
    {
        const QString files = folder + QStringLiteral("/estacao");
        hostdb::writeServerConnectionFiles(files, Plant::instance().client(),
                                           {kUser, kPassword, kRolePassword}, 1, kRounds);
        m_library = std::make_unique<TGlobal_Library>(
            data::ModuleSettings::load(files + QStringLiteral(".settings")));
        db::ParameterList &params = m_library->DBXConnection->params();
        params.setValue(QStringLiteral("Database"), Plant::instance().client());
        params.setValue(QStringLiteral("User_Name"), kUser);
        params.setValue(QStringLiteral("Password"), kPassword);
        params.setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    }
    /// Logs in (the role included); the error's message, or an empty text.
    QString logIn()
    {
        try {
            m_library->DBXConnection->open();
            return {};
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }
    db::Connection &connection() { return *m_library->DBXConnection; }

private:
    std::unique_ptr<TGlobal_Library> m_library;
};

TEST_F(RoleGuessing, AnOpenTransactionOfAnotherLoginStallsNoWorkstation)
{
    QTemporaryDir dir;
    struct Holder
    {
        const char *name;
        // Leaves a transaction open that holds the clean-up's rows.
        std::function<void(PgSession &)> open;
    };
    const Holder holders[] = {
        {"after DESAFIO_PAPEL",
         [](PgSession &s) {
             s.run(QStringLiteral("BEGIN"));
             EXPECT_FALSE(s.challenge(kRole).nonce.isEmpty());
         }},
        {"after SET_ROLE",
         [](PgSession &s) {
             s.run(QStringLiteral("BEGIN"));
             EXPECT_EQ(s.enableRole(kRole, kRolePassword), QStringLiteral("t"));
         }},
    };
    for (const Holder &holder : holders) {
        SCOPED_TRACE(holder.name);
        // Left-overs that the next challenge and the next role check clean up: a
        // challenge nobody answered and the record of a session that is gone.
        ASSERT_EQ(m_admin->run(QStringLiteral(
                      "INSERT INTO korva_auth.desafio_papel VALUES (1, 'NINGUEM', 'x', "
                      "now() - interval '1 hour', 0) ON CONFLICT (pid) DO UPDATE SET criado = "
                      "EXCLUDED.criado; "
                      "INSERT INTO korva_auth.sessao_papel (pid, usuario, marca, papel) VALUES "
                      "(2, 'NINGUEM', 0, 'KORVA_USER') ON CONFLICT (pid) DO NOTHING")),
                  QString());
        // Another login of the plant takes them in a transaction it leaves open.
        auto other = guesser();
        holder.open(*other);
        ASSERT_EQ(m_admin->value(
                      QStringLiteral(
                          "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid) "
                          "WHERE a.usename = $1 AND l.locktype = 'transactionid'"),
                      {kGuesser}),
                  QStringLiteral("1"));
        Workstation workstation(dir.path());
        EXPECT_EQ(workstation.logIn().toStdString(), "");
        other->run(QStringLiteral("ROLLBACK"));
    }
    // The same login holding its own role check open: the workstation gives up with a
    // message in bounded time rather than wait for it.
    auto same = connect(Plant::instance().login());
    same->run(QStringLiteral("BEGIN"));
    ASSERT_EQ(same->enableRole(kRole, kRolePassword), QStringLiteral("t"));
    Workstation workstation(dir.path());
    const QString refused = workstation.logIn();
    EXPECT_TRUE(refused.contains(QStringLiteral("outra sessão"))) << refused.toStdString();
    same->run(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(workstation.logIn().toStdString(), "");
}

TEST_F(RoleGuessing, ALoginsOwnPersistentSettingsDoNotBreakItsWorkstations)
{
    QTemporaryDir dir;
    auto s = connect(Plant::instance().login());
    const QString settings[] = {
        QStringLiteral("default_transaction_read_only = on"),
        QStringLiteral("default_transaction_isolation = 'serializable'"),
        QStringLiteral("search_path = pg_temp"),
        QStringLiteral("log_parameter_max_length_on_error = -1"),
        QStringLiteral("role = 'R10_USUARIOS'"),
    };
    for (const QString &setting : settings)
        ASSERT_EQ(s->run(QStringLiteral("ALTER ROLE CURRENT_USER SET %1").arg(setting)), QString())
            << setting.toStdString();
    Workstation workstation(dir.path());
    const QString error = workstation.logIn();
    s->run(QStringLiteral("ALTER ROLE CURRENT_USER RESET ALL"));
    ASSERT_EQ(error.toStdString(), "");
    db::Query lines(workstation.connection());
    lines.setSql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LINHA_PRODUCAO"));
    EXPECT_NO_THROW(lines.open());
}

TEST_F(RoleGuessing, AServerAskingForOneRoundGetsNoProof)
{
    QTemporaryDir dir;
    // What an impostor of the plant's server would answer: the role's salt at one round.
    ASSERT_EQ(m_admin->run(QStringLiteral("UPDATE korva_auth.papel SET iteracoes = 1")), QString());
    const QString checked = QStringLiteral(
        "SELECT COALESCE(pg_sequence_last_value(uso), 0) FROM korva_auth.conta_papel "
        "WHERE usuario = $1");
    const QString before = m_admin->value(checked, {kUser});
    Workstation workstation(dir.path());
    const QString refused = workstation.logIn();
    m_admin->run(QStringLiteral("UPDATE korva_auth.papel SET iteracoes = %1").arg(kRounds));
    EXPECT_TRUE(refused.contains(QLatin1String("role/min_rounds"))) << refused.toStdString();
    EXPECT_EQ(m_admin->value(checked, {kUser}), before) << "a proof reached SET_ROLE";
}

} // namespace
