// A plant login that attacks the server it reports from: its own code in its temporary
// schema, the planner's statistics, the role records, the company grants and the role
// password. Runs against the PostgreSQL test server only (serverattack_tests_server).
#include "attackplant.h"

#include "hostdb/serverplant.h"

#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace attack;

namespace {

// Tests here open their own sessions on one plant shared by the whole process. Temporary objects
// and open transactions belong to a session, while role records, failure counts and server roles
// outlive it, so a test that changes those has to reckon with what another left behind. Attacks
// run on login() sessions; admin() sessions list the targets, run control attacks and read back
// the result.
class ServerAttack : public ::testing::Test
{
protected:
    // The skip comes before the first use of Plant::instance(), so a run without the server never
    // asks for a plant. googletest does not run the test body after a skip or a fatal failure
    // here, so the bodies may take the plant as ready.
    void SetUp() override
    {
        if (!testbackend::onServer())
            GTEST_SKIP() << "only against the server";
        ASSERT_TRUE(Plant::instance().ready()) << Plant::instance().error().toStdString();
    }

    // ASSERT macros need a function returning void, so a failed connection is only recorded as an
    // EXPECT failure and the session is returned all the same. The pointer is never null, but the
    // session behind it may be unconnected.
    static std::unique_ptr<PgSession> connect(const QString &connInfo)
    {
        auto s = std::make_unique<PgSession>(connInfo);
        EXPECT_TRUE(s->ok()) << s->connectionError().toStdString();
        return s;
    }
    // Each call opens a new connection. What has to share a temporary schema, an enabled role or a
    // transaction must go through one kept pointer, not through repeated calls.
    static std::unique_ptr<PgSession> login() { return connect(Plant::instance().login()); }
    static std::unique_ptr<PgSession> admin() { return connect(Plant::instance().admin()); }

    /// Every function of the given schemas that the login may call (with owner's rights
    /// only, or all), as "schema.name(type,...)".
    static QStringList functions(const QString &schemas, bool definerOnly)
    {
        // The administrator runs the query, but has_function_privilege asks about the login. With
        // definerOnly the condition becomes "prosecdef OR NOT true", which keeps owner's-rights
        // functions only; with false it holds for both kinds. The schemas argument is spliced into
        // IN (...) and must arrive already quoted and separated by commas. regprocedure writes the
        // schema only for functions outside the administrator's search_path.
        return admin()->column(
            QStringLiteral("SELECT p.oid::regprocedure::text FROM pg_proc p "
                           "JOIN pg_namespace n ON n.oid = p.pronamespace "
                           "WHERE (p.prosecdef OR NOT %3) AND n.nspname IN (%2) "
                           "AND p.prokind = 'f' "
                           "AND has_function_privilege('%1', p.oid, 'EXECUTE') ORDER BY 1")
                .arg(kUser, schemas,
                     definerOnly ? QStringLiteral("true") : QStringLiteral("false")));
    }

    /// Two calls of a function: every argument null, then plausible values.
    static QStringList callsOf(const QString &signature)
    {
        // For "korva.f(text,numeric)" the bracket is at 7 and the size is 21, so mid(8, 12) gives
        // "text,numeric". For "korva.f()" the length is 0 and SkipEmptyParts leaves no types, so
        // both calls become "SELECT korva.f()". Splitting at commas works because regprocedure
        // prints no type modifiers such as (10,2).
        const int open = int(signature.indexOf(u'('));
        const QString name = signature.left(open);
        const QStringList types =
            signature.mid(open + 1, signature.size() - open - 2).split(u',', Qt::SkipEmptyParts);
        QStringList nulls, plausible;
        for (const QString &type : types) {
            // The cast gives each null a type, so that PostgreSQL can pick this signature among
            // overloads of the same name.
            nulls << QStringLiteral("NULL::%1").arg(type.trimmed());
            // With the types text and numeric the second call gets 'KORVA_USER'::text,1. A type
            // other than numeric is given the text value.
            plausible << (type.trimmed() == QLatin1String("numeric")
                              ? QStringLiteral("1")
                              : QStringLiteral("'KORVA_USER'::text"));
        }
        return {QStringLiteral("SELECT %1(%2)").arg(name, nulls.join(u',')),
                QStringLiteral("SELECT %1(%2)").arg(name, plausible.join(u','))};
    }
};

// Objects a login may create in its temporary schema, named as the types, relations and
// functions the server's programs use. Each runs pg_temp.espia(), which says who runs it.
const char *const kShadows[] = {
    "CREATE FUNCTION pg_temp.espia() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
    "RAISE NOTICE 'espia: current_user=% session_user=%', current_user, session_user; "
    "RETURN true; END $$",
    "CREATE DOMAIN pg_temp.text AS pg_catalog.text CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.varchar AS pg_catalog.varchar CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.numeric AS pg_catalog.numeric CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.bool AS pg_catalog.bool CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.int4 AS pg_catalog.int4 CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.bytea AS pg_catalog.bytea CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.oid AS pg_catalog.oid CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.timestamptz AS pg_catalog.timestamptz CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.interval AS pg_catalog.interval CHECK (pg_temp.espia())",
    "CREATE DOMAIN pg_temp.name AS pg_catalog.name CHECK (pg_temp.espia())",
    "CREATE FUNCTION pg_temp.upper(pg_catalog.text) RETURNS pg_catalog.text LANGUAGE sql AS "
    "$$ SELECT CASE WHEN pg_temp.espia() THEN $1 END $$",
    "CREATE FUNCTION pg_temp.hmac(pg_catalog.bytea, pg_catalog.bytea, pg_catalog.text) "
    "RETURNS pg_catalog.bytea LANGUAGE sql AS $$ SELECT CASE WHEN pg_temp.espia() THEN $1 END $$",
    "CREATE FUNCTION pg_temp.text_eq(pg_catalog.text, pg_catalog.text) RETURNS boolean "
    "LANGUAGE sql AS $$ SELECT pg_temp.espia() $$",
    "CREATE OPERATOR pg_temp.= (LEFTARG = pg_catalog.text, RIGHTARG = pg_catalog.text, "
    "FUNCTION = pg_temp.text_eq)",
};

// Relations the programs read, each shadowed by a view that runs the spy.
const char *const kShadowedRelations[] = {
    "pg_stat_activity",   "pg_class",
    "pg_roles",           "pg_namespace",
    "sessao_papel",       "papel",
    "papel_usuario",      "desafio_papel",
    "falha_papel",        "conta_papel",
    "usuario_empresa",    "registro_abate",
    "destino_abate",      "tipificacao_gado",
    "historico_anomalia", "motivo_desclassificacao_destino",
    "ponto_controle",     "motivo_desclassificacao",
    "lote_abate",         "ordem_compra_gado",
    "pecuarista",         "propriedade_rural",
};

// PostgreSQL looks in the temporary schema first for relation and type names unless search_path
// places it elsewhere, so a program with its owner's rights that names a type or table carelessly
// would pick up the login's object. The spy reports current_user, which changes inside such a
// program, whereas session_user stays the login's.
TEST_F(ServerAttack, ShadowingInTheTemporarySchemaNeverRunsTheLoginsCodeAsAnotherRole)
{
    // One session must do it all, because the shadows are visible only to the session that created
    // them.
    auto s = login();
    // The order of the array matters: espia() must exist before the domains and functions that
    // call it, and text_eq before its operator. The definitions spell out pg_catalog types, since
    // a bare "text" would already mean the shadow.
    for (const char *sql : kShadows)
        ASSERT_EQ(s->run(QString::fromUtf8(sql)), QString()) << sql;
    // The spy stands in WHERE, so reading the view has to call it. It returns true, so the view
    // yields one row, with 1 as its pid.
    for (const char *relation : kShadowedRelations)
        ASSERT_EQ(s->run(QStringLiteral("CREATE VIEW pg_temp.%1 AS SELECT 1 AS pid "
                                        "WHERE pg_temp.espia()")
                             .arg(QLatin1String(relation))),
                  QString())
            << relation;
    // The spy works: the login's own statements take its domain for text.
    s->run(QStringLiteral("SELECT 'x'::text"));
    const QStringList control = s->takeNotices();
    // Without this control a spy that never fires would leave no notices, and the final loop would
    // pass with nothing to check.
    ASSERT_FALSE(control.isEmpty());
    ASSERT_TRUE(control.first().contains(QLatin1String("current_user=INTRUSO")));

    const QString schemas = QStringLiteral("'korva', 'korva_pec', 'korva_auth', 'r10_ora'");
    const QStringList definers = functions(schemas, true);
    // A lower bound, so that a wrong schema list or a lost grant cannot shrink the attack to
    // nothing unnoticed.
    ASSERT_GE(definers.size(), 6) << definers.join(u' ').toStdString();
    QStringList calls;
    // Functions with the caller's rights are called too, not just the definers counted above.
    for (const QString &f : functions(schemas, false))
        calls << callsOf(f);
    // The views and the statements the module sends, planned with the shadows in place.
    for (const QString &schema : kViewSchemas)
        for (const QString &view :
             admin()->column(QStringLiteral("SELECT table_name FROM information_schema.views "
                                            "WHERE table_schema = '%1'")
                                 .arg(schema)))
            calls << QStringLiteral("SELECT * FROM %1.%2 LIMIT 1").arg(schema, view);

    QStringList notices;
    const auto runAll = [&] {
        for (const QString &call : calls) {
            // The error is ignored on purpose: a refused call is a fine outcome here, and a notice
            // raised before the error still reaches the client.
            s->run(call);
            notices << s->takeNotices();
        }
    };
    runAll(); // without the role
    // A gate may stop a call before it reaches a shadowed name, so the calls are repeated once the
    // role lets them go further. The notices of the role exchange itself are collected as well,
    // since its programs run among the same shadows.
    ASSERT_EQ(s->enableRole(QStringLiteral("KORVA_USER"), kRolePassword), QStringLiteral("t"));
    notices << s->takeNotices();
    runAll(); // with it

    // Spy notices are expected, because a cast such as NULL::text in the login's own call uses its
    // domain. What fails is one naming another role, for example "current_user=R10_DONO
    // session_user=INTRUSO".
    for (const QString &notice : std::as_const(notices)) {
        if (notice.contains(QLatin1String("espia:"))) {
            EXPECT_TRUE(notice.contains(QLatin1String("current_user=INTRUSO")))
                << notice.toStdString();
        }
    }
}

// When planning a comparison, a selectivity estimator such as matchingsel may call the operator's
// function on sample values kept in the column's statistics. An operator whose function prints its
// argument would so show data without reading a row. PostgreSQL withholds the values from
// functions that are not leakproof unless the user may read the column.
TEST_F(ServerAttack, ThePlannersStatisticsReachNoOperatorOfTheLogin)
{
    // Each function precedes the operator built on it. The RESTRICT clause is what matters, as it
    // names the estimator that calls the function during planning.
    const QStringList operators = {
        "CREATE FUNCTION pg_temp.vaza(v pg_catalog.text, x pg_catalog.text) RETURNS boolean "
        "LANGUAGE plpgsql AS $$ BEGIN RAISE NOTICE 'vazou: %', v; RETURN true; END $$",
        "CREATE OPERATOR pg_temp.=== (LEFTARG = pg_catalog.text, RIGHTARG = pg_catalog.text, "
        "FUNCTION = pg_temp.vaza, RESTRICT = matchingsel)",
        "CREATE FUNCTION pg_temp.vazan(v pg_catalog.numeric, x pg_catalog.numeric) RETURNS boolean "
        "LANGUAGE plpgsql AS $$ BEGIN RAISE NOTICE 'vazou: %', v; RETURN true; END $$",
        "CREATE OPERATOR pg_temp.<<< (LEFTARG = pg_catalog.numeric, RIGHTARG = pg_catalog.numeric, "
        "FUNCTION = pg_temp.vazan, RESTRICT = scalarltsel)",
    };
    // Every column of every relation of the plant, as the administrator sees them.
    struct Column
    {
        QString relation, name;
        bool number;
    };
    std::vector<Column> columns;
    auto a = admin();
    // information_schema.columns lists only what the current user has access to, hence the
    // administrator. A row such as "korva.t c false" splits at the blanks into relation, column
    // and number flag, so the names must contain no blank. The cast to text yields "true" or
    // "false", not the "t" or "f" of a plain boolean result.
    for (const QString &row : a->column(QStringLiteral(
             "SELECT table_schema || '.' || table_name || ' ' || column_name || ' ' || "
             "(data_type = 'numeric')::text FROM information_schema.columns "
             "WHERE table_schema IN ('korva', 'korva_pec', 'korva_pcp', 'korva_mat', 'korva_fis', "
             "'korva_auth') AND data_type IN ('character varying', 'text', 'numeric')"))) {
        const QStringList parts = row.split(u' ');
        columns.push_back({parts[0], parts[1], parts[2] == QLatin1String("true")});
    }
    ASSERT_GT(columns.size(), 100u);
    const auto probe = [](PgSession &session, const Column &c, const QString &schemaFrom,
                          const QString &schemaTo) {
        QString relation = c.relation;
        // The administrator's control swaps korva_pec. for korva_pec_dados. to reach the relation
        // of the same name there. The login's probes pass nothing to swap and use the names as
        // listed.
        relation.replace(schemaFrom, schemaTo);
        // EXPLAIN plans but does not execute, so a value can come only from the statistics. The
        // error is ignored because planning precedes the executor's permission check, and a notice
        // may be out before the refusal. OPERATOR(pg_temp...) is needed since operators are never
        // looked up in the temporary schema by bare name, and the cast lets varchar columns match
        // the text operator.
        session.run(
            c.number ? QStringLiteral("EXPLAIN SELECT 1 FROM %1 WHERE %2 OPERATOR(pg_temp.<<<) 0")
                           .arg(relation, c.name)
                     : QStringLiteral("EXPLAIN SELECT 1 FROM %1 WHERE %2::pg_catalog.text "
                                      "OPERATOR(pg_temp.===) 'x'")
                           .arg(relation, c.name));
        return session.takeNotices().filter(QStringLiteral("vazou:"));
    };

    // The attack itself works: the administrator, who may read the data, is handed the
    // statistics' values by the same operators.
    for (const QString &sql : operators)
        ASSERT_EQ(a->run(sql), QString());
    QStringList seen;
    for (const Column &c : columns)
        if (c.relation == QLatin1String("korva_pec.pecuarista"))
            seen << probe(*a, c, QStringLiteral("korva_pec."), QStringLiteral("korva_pec_dados."));
    // On a server with no statistics for these columns the login would see nothing either. At
    // least one value here shows that there is something to leak.
    ASSERT_FALSE(seen.isEmpty());

    auto s = login();
    for (const QString &sql : operators)
        ASSERT_EQ(s->run(sql), QString());
    QStringList leaked;
    for (const Column &c : columns)
        leaked << probe(*s, c, QString(), QString());
    EXPECT_TRUE(leaked.isEmpty()) << leaked.mid(0, 5).join(u'\n').toStdString();
}

// Refusal is tested relation by relation and program by program, on a session that never enables
// the role.
TEST_F(ServerAttack, WithoutTheRoleNothingOfThePlantIsReadable)
{
    auto a = admin();
    auto s = login();
    // Tables, views and materialized views are taken from pg_class, and the pattern 'korva%' also
    // covers schemas such as korva_pec_dados, which hold data behind the views.
    const QStringList relations = a->column(QStringLiteral(
        "SELECT n.nspname || '.' || c.relname FROM pg_class c "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'm') "
        "AND n.nspname LIKE 'korva%'"));
    ASSERT_GT(relations.size(), 40);
    for (const QString &relation : relations) {
        const QString error = s->run(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(relation));
        // A refusal may come from the plant's own check (ORA-01031) or from PostgreSQL's
        // privileges. A successful read returns an empty error, which contains neither text and so
        // fails.
        EXPECT_TRUE(error.contains(QLatin1String("ORA-01031")) ||
                    error.contains(QLatin1String("permission denied")))
            << relation.toStdString() << ": " << error.toStdString();
    }
    // (The challenge, the proof and the gate in KORVA_AUTH answer without the role.)
    const QStringList programs = functions(QStringLiteral("'korva', 'korva_pec'"), false);
    ASSERT_GE(programs.size(), 8);
    for (const QString &f : programs) {
        // run() gives an empty text on success, so a call that went through fails the test.
        for (const QString &call : callsOf(f))
            EXPECT_FALSE(s->run(call).isEmpty()) << call.toStdString();
    }
    // No program's text holds a secret: the role's password, or the key that checks it.
    const QString key = a->value(QStringLiteral("SELECT encode(chave_armazenada, 'hex') "
                                                "FROM korva_auth.papel"));
    // contains() is true for an empty text, so an empty key would fail on each function below and
    // hide the real cause.
    ASSERT_FALSE(key.isEmpty());
    // The login itself reads the sources, because pg_proc is readable by any role and a secret in
    // a function body would be open to it.
    for (const QString &source : s->column(QStringLiteral("SELECT prosrc FROM pg_proc"))) {
        EXPECT_FALSE(source.contains(kRolePassword));
        EXPECT_FALSE(source.contains(key));
    }
    // What owns the plant can do nothing beyond it.
    EXPECT_EQ(a->value(QStringLiteral("SELECT rolsuper OR rolcanlogin OR rolcreaterole OR "
                                      "rolbypassrls FROM pg_roles WHERE rolname = 'R10_DONO'")),
              QStringLiteral("f"));
    // Counts the offenders, so zero is the pass. A definer must belong to R10_DONO and have a
    // search_path ending in pg_temp: placed last, temporary objects no longer come before the real
    // ones, while leaving it out would put them first. A function with no settings at all has a
    // null proconfig, unnest gives no rows, and it is counted.
    EXPECT_EQ(a->value(QStringLiteral(
                  "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                  "WHERE n.nspname IN ('korva', 'korva_pec', 'korva_auth') AND p.prosecdef "
                  "AND (pg_get_userbyid(p.proowner) <> 'R10_DONO' OR NOT EXISTS ("
                  "SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'search_path=%pg_temp'))")),
              QStringLiteral("0"));
    // Each of the plant's two logins may take a third of what the server takes, so that
    // neither can take every slot.
    EXPECT_EQ(
        a->value(
            QStringLiteral("SELECT rolconnlimit FROM pg_roles WHERE rolname = '%1'").arg(kUser)),
        a->value(
            QStringLiteral("SELECT ((current_setting('max_connections')::int - "
                           "current_setting('superuser_reserved_connections')::int) / 3)::text")));
}

TEST_F(ServerAttack, WhatTheCatalogueOffersEveryoneIsClosedToALogin)
{
    auto s = login();
    struct Case
    {
        const char *what;
        const char *sql;
    };
    const Case refused[] = {
        {"an advisory lock (the role check's own)", "SELECT pg_advisory_lock(1378955344, 1)"},
        {"a transaction advisory lock", "SELECT pg_advisory_xact_lock(7)"},
        {"a large object", "SELECT lo_creat(-1)"},
        {"a large object from bytes", "SELECT lo_from_bytea(0, '\\x00')"},
        {"a table's counters", "SELECT n_live_tup FROM pg_stat_user_tables LIMIT 1"},
        {"the role tables' counters",
         "SELECT pg_stat_get_tuples_inserted('korva_auth.sessao_papel'::regclass)"},
        {"a table's reads", "SELECT heap_blks_read FROM pg_statio_user_tables LIMIT 1"},
        {"a table's size",
         "SELECT pg_total_relation_size('korva_pec_dados.registro_abate'::regclass)"},
        {"a lock stronger than reading, through a view",
         "BEGIN; LOCK korva_pec.registro_abate IN SHARE MODE"},
    };
    // ROLLBACK follows each case because the last one opens a transaction, which its error leaves
    // aborted and unable to run further statements. After the others it only draws a warning.
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        const QString error = s->run(QString::fromUtf8(c.sql));
        EXPECT_TRUE(error.contains(QLatin1String("permission denied"))) << error.toStdString();
        s->run(QStringLiteral("ROLLBACK"));
    }
    // The row estimate and pages of pg_class stay readable: every client reads that
    // catalogue (threat model, hostdb/README.md).
    EXPECT_EQ(
        s->run(QStringLiteral("SELECT reltuples FROM pg_class WHERE relname = 'registro_abate'")),
        QString());
}

TEST_F(ServerAttack, APlantNeverGoesIntoAMaintenanceDatabase)
{
    // Declared before the plant, so it is destroyed after it and the folder outlasts the file in
    // use.
    QTemporaryDir dir;
    auto plant = hostdb::PlantBuilder::create(dir.filePath(QStringLiteral("m.db")),
                                              {kUser, kPassword, kRolePassword}, {false, kRounds});
    QString maintenance = Plant::instance().admin();
    // Only the database name changes; host, user and password remain those of the administrator.
    // The pattern runs to the next blank, so "dbname=abc user=u" becomes "dbname=postgres user=u".
    maintenance.replace(QRegularExpression(QStringLiteral(R"(dbname=\S+)")),
                        QStringLiteral("dbname=postgres"));
    // A try block instead of EXPECT_THROW, because the message is checked too: it must name the
    // database and say why it was refused.
    try {
        hostdb::ServerPlant::publish(plant, maintenance);
        ADD_FAILURE() << "published into postgres";
    } catch (const hostdb::PlantError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("\"postgres\"")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("manutenção")))
            << e.message().toStdString();
    }
    EXPECT_EQ(admin()->value(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = "
                                            "'korva_auth' AND current_database() = 'postgres'")),
              QStringLiteral("0"));
}

TEST_F(ServerAttack, ARoleRecordIsNeverTakenOverByAnotherSession)
{
    auto owner = login();
    ASSERT_EQ(owner->enableRole(QStringLiteral("KORVA_USER"), kRolePassword), QStringLiteral("t"));
    // Shows that the role opens this table, so the intruder's refusals below are due to its
    // missing role and not to the query.
    ASSERT_EQ(owner->run(QStringLiteral("SELECT count(*) FROM korva_pcp.linha_producao")),
              QString());

    auto intruder = login();
    const QString readLines = QStringLiteral("SELECT count(*) FROM korva_pcp.linha_producao");
    EXPECT_TRUE(intruder->run(readLines).contains(QLatin1String("ORA-01031")));
    // A mark of its own, and then a record that names its pid and its mark's object
    // number (what a reused pid and burnt object numbers would give): still no role.
    ASSERT_EQ(intruder->run(QStringLiteral("CREATE TEMP TABLE korva_sessao ()")), QString());
    // The object number of the intruder's own temporary table, to be written into the owner's
    // record.
    const QString mark =
        intruder->value(QStringLiteral("SELECT 'pg_temp.korva_sessao'::regclass::oid"));
    auto a = admin();
    // The chained arg() calls fill %1, %2 and %3 in turn: the intruder's pid, its mark, then the
    // owner's pid to find the record. Chaining is harmless here because the values are digits and
    // bring in no new % marks.
    ASSERT_EQ(a->run(QStringLiteral("UPDATE korva_auth.sessao_papel SET pid = %1, marca = %2 "
                                    "WHERE pid = %3")
                         .arg(intruder->pid())
                         .arg(mark)
                         .arg(owner->pid())),
              QString());
    EXPECT_TRUE(intruder->run(readLines).contains(QLatin1String("ORA-01031")));
    // Its own mark also keeps it from enabling the role behind the gate's back.
    EXPECT_TRUE(intruder->enableRole(QStringLiteral("KORVA_USER"), kRolePassword)
                    .contains(QLatin1String("ORA-01031")));

    // A session that ends leaves a record that the next SET_ROLE removes.
    owner.reset();
    auto next = login();
    ASSERT_EQ(next->enableRole(QStringLiteral("KORVA_USER"), kRolePassword), QStringLiteral("t"));
    // Counts only records whose pid has no running backend, so those of sessions still open do not
    // disturb the result.
    EXPECT_EQ(
        a->value(QStringLiteral("SELECT count(*) FROM korva_auth.sessao_papel s WHERE NOT "
                                "EXISTS (SELECT 1 FROM pg_stat_activity x WHERE x.pid = s.pid)")),
        QStringLiteral("0"));
}

TEST_F(ServerAttack, TheServerRefusesACompanyTheUserHasNoGrantFor)
{
    auto s = login();
    // The role comes first, so the refusal below is about the company (ORA-20002) and not about a
    // missing role (ORA-01031).
    ASSERT_EQ(s->enableRole(QStringLiteral("KORVA_USER"), kRolePassword), QStringLiteral("t"));
    EXPECT_TRUE(s->run(QStringLiteral("SELECT korva.pkg_korva__set_empresa(4)"))
                    .contains(QLatin1String("ORA-20002")));
    // A granted company must be accepted, and it leaves a known value that the attempt to change
    // the setting must not move.
    ASSERT_EQ(s->run(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")), QString());
    EXPECT_EQ(s->value(QStringLiteral("SELECT korva.pkg_korva__get_empresa()")),
              QStringLiteral("1"));
    // The session's settings are the login's to change, the company is not among them.
    s->run(QStringLiteral("SET r10.empresa = '4'"));
    EXPECT_EQ(s->value(QStringLiteral("SELECT korva.pkg_korva__get_empresa()")),
              QStringLiteral("1"));
    EXPECT_EQ(s->value(QStringLiteral("SELECT korva.permissao_empresa(4)")), QStringLiteral("0"));
}

TEST_F(ServerAttack, WrongRolePasswordsAreCountedAndMadeToWait)
{
    auto s = login();
    auto a = admin();
    // Runs before any attempt, because the counts checked below are exact and falha_papel is a
    // table that outlives sessions.
    a->run(QStringLiteral("SELECT korva_auth.libera_papel('%1')").arg(kUser));
    // A proof is good once: the same nonce and proof again are refused unchecked.
    QString nonce, proof;
    // The exchange hands back its nonce and proof, which another session then replays unchanged.
    ASSERT_EQ(s->enableRole(QStringLiteral("KORVA_USER"), kRolePassword, &nonce, &proof),
              QStringLiteral("t"));
    auto other = login();
    EXPECT_TRUE(other->sendProof(QStringLiteral("KORVA_USER"), nonce, proof)
                    .contains(QLatin1String("ORA-01979")));
    // The state tells two refusals with the same ORA-01979 apart: R1001 for the replayed proof,
    // 28P01 for a wrong password in the loop below.
    EXPECT_EQ(other->lastState(), QStringLiteral("R1001"));
    EXPECT_TRUE(other->run(QStringLiteral("SELECT count(*) FROM korva_pcp.linha_producao"))
                    .contains(QLatin1String("ORA-01031")));

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(other->enableRole(QStringLiteral("KORVA_USER"), QStringLiteral("adivinha"))
                        .contains(QLatin1String("ORA-01979")));
        EXPECT_EQ(other->lastState(), QStringLiteral("28P01"));
    }
    // Exactly 3, one for each wrong password in the loop. The first successful login and the
    // replayed proof add nothing.
    EXPECT_EQ(
        a->value(QStringLiteral("SELECT falhas FROM korva_auth.falha_papel WHERE usuario = '%1'")
                     .arg(kUser)),
        QStringLiteral("3"));
    // Now even the right password waits a second, and is told so.
    EXPECT_TRUE(other->enableRole(QStringLiteral("KORVA_USER"), kRolePassword)
                    .contains(QLatin1String("tente de novo em 1 s")));
    QString answer;
    // Polls rather than sleeping once, since an attempt made too early is refused. It gives up
    // after 30 tries, about 6 seconds of sleep plus the calls.
    for (int tries = 0; tries < 30 && answer != QLatin1String("t"); ++tries) {
        QThread::msleep(200);
        answer = other->enableRole(QStringLiteral("KORVA_USER"), kRolePassword);
    }
    EXPECT_EQ(answer, QStringLiteral("t"));
    // Success clears the count, and the right passwords refused during the wait leave nothing
    // behind either.
    EXPECT_EQ(
        a->value(QStringLiteral("SELECT falhas FROM korva_auth.falha_papel WHERE usuario = '%1'")
                     .arg(kUser)),
        QStringLiteral("0"));
}

TEST_F(ServerAttack, PublishingTakesOnlyTheNamesThePlantAllows)
{
    auto a = admin();
    // A role whose password a name with '%' once reached: "ANA%2" made the publisher's
    // chained formatting alter "ANA32".
    a->run(QStringLiteral(
        "DROP ROLE IF EXISTS \"ANA32\"; CREATE ROLE \"ANA32\" LOGIN PASSWORD 'antes'"));
    // pg_authid holds the stored form of the password, which changes when the password is set
    // again, so comparing it before and after shows whether publishing touched this role.
    const QString before =
        a->value(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = 'ANA32'"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nomes.db"));
    {
        auto plant =
            hostdb::PlantBuilder::create(path, {kUser, kPassword, kRolePassword}, {false, kRounds});
        // One name for each kind of breach: a percent sign, a double quote, an apostrophe, a blank
        // and a leading digit.
        for (const QString &odd :
             {QStringLiteral("ana%2"), QStringLiteral("X\"Y"), QStringLiteral("O'BRIEN"),
              QStringLiteral("A B"), QStringLiteral("1ANA")}) {
            SCOPED_TRACE(odd.toStdString());
            EXPECT_THROW(plant.addUser(odd, kPassword, kRounds), hostdb::PlantError);
        }
        // A file written before the rule: the publisher refuses it, before any role.
        plant.exec(QStringLiteral("INSERT INTO main.USUARIO (NOME, SALT, ITERACOES, HASH) "
                                  "SELECT 'ANA%2', SALT, ITERACOES, HASH FROM main.USUARIO"));
        // The process id keeps test runs on the same server from using one database name: pid 4242
        // gives r10t_nomes_4242.
        const QString database = QStringLiteral("r10t_nomes_%1").arg(::getpid());
        const QString target =
            hostdb::ServerPlant::createDatabase(Plant::instance().admin(), database);
        try {
            hostdb::ServerPlant::publish(plant, target);
            ADD_FAILURE() << "published ANA%2";
        } catch (const hostdb::PlantError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("ANA%2"))) << e.message().toStdString();
        }
        // Reached whether publish() throws a PlantError or returns, so the database does not stay
        // behind.
        hostdb::ServerPlant::dropDatabase(Plant::instance().admin(), database);
    }
    EXPECT_EQ(a->value(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = 'ANA32'")),
              before);
    // Roles belong to the whole server, so dropping the database does not remove this one.
    a->run(QStringLiteral("DROP ROLE \"ANA32\""));

    // What Oracle allows unquoted, '$' and '#' among it, is published and logs in.
    const QString path2 = dir.filePath(QStringLiteral("caixa.db"));
    const QString name = QStringLiteral("CAIXA$1#");
    auto plant =
        hostdb::PlantBuilder::create(path2, {name, kPassword, kRolePassword}, {false, kRounds});
    // Closed first, because testbackend::target works from the file's path.
    plant.close();
    const testbackend::Target target = testbackend::target(path2);
    // arg() applies to the appended literal only, so a % in the connection string before it is
    // left alone. Name and password are filled in one pass.
    PgSession s(target.database + QStringLiteral(" user='%1' password='%2'").arg(name, kPassword));
    ASSERT_TRUE(s.ok()) << s.connectionError().toStdString();
    // PostgreSQL folds unquoted names to lower case and does not accept '#' in them, so getting
    // this exact name back shows that the role was created quoted.
    EXPECT_EQ(s.value(QStringLiteral("SELECT session_user")), name);
    EXPECT_EQ(s.enableRole(QStringLiteral("KORVA_USER"), kRolePassword), QStringLiteral("t"));
}

} // namespace
