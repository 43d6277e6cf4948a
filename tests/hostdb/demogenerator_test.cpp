/*
 * Generates a small demo plant in a temporary SQLite database and checks that it is repeatable,
 * holds the odd cases a report has to cope with, and answers through its stored programs.
 * SmallDemo builds a fresh plant for each of its tests and keeps the generator's summary, which is
 * compared with what the tables really hold. The remaining tests cover the connection files
 * written beside the database: their exact content, their permissions, and their removal when
 * writing fails. For that last case FileSizeLimit makes writes fail for the whole process.
 */
#include "plantfixture.h"

#include "hostdb/demogenerator.h"

#include <QFile>
#include <QImage>
#include <QSettings>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace hostdb;
using namespace hostdb::test;

namespace {

// Options not set here keep their defaults, the seed among them. Two calls therefore describe the
// same plant, which the comparison of two runs relies on.
DemoOptions smallDemo()
{
    DemoOptions options;
    options.headPerLineDay = 40;
    options.openingsPerLineDay = 4;
    options.days = 3;
    return options;
}

class SmallDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("demo.db"));
        m_plant = std::make_unique<PlantBuilder>(
            PlantBuilder::create(m_path, {kUser, kPassword, kRolePassword}, {false, 1000}));
        m_summary = generateDemo(*m_plant, smallDemo());
    }
    QVariant scalar(const char *sql) { return m_plant->scalar(QString::fromUtf8(sql)); }

    // Declared first so that it is destroyed last: the plant goes away before its directory is
    // removed.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<PlantBuilder> m_plant;
    DemoSummary m_summary;
};

// A digest of every table, so that two runs can be compared row for row.
QString digest(PlantBuilder &plant)
{
    QStringList parts;
    // Only these nine tables enter the digest, so a difference in another table does not show up
    // in the comparison.
    const char *tables[] = {"KORVA_FIS.EMPRESA", "KORVA_PCP.LINHA_PRODUCAO", "KORVA_MAT.CAMARA",
                            "KORVA_PEC.LOTE_ABATE", "KORVA_PEC.REGISTRO_ABATE", "KORVA_PEC.CARCACA_PESAGEM",
                            "KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM", "KORVA_PEC.HISTORICO_ANOMALIA",
                            "KORVA_PEC.DIA"};
    // The column list is read from the database, so a new column joins the digest by itself. The
    // name is split at the dot: KORVA_PEC.DIA asks for table DIA in schema KORVA_PEC.
    for (const char *table : tables) {
        // Every column folded into one text per table, in id order.
        const QVariant columns = plant.scalar(QStringLiteral(
            "SELECT GROUP_CONCAT('quote(' || name || ')', ' || ''|'' || ') FROM pragma_table_info(?1, ?2)"),
            {QString::fromLatin1(table).section(QLatin1Char('.'), 1), QString::fromLatin1(table).section(QLatin1Char('.'), 0, 0)});
        // For columns A and B the inserted expression reads quote(A) || '|' || quote(B). quote()
        // turns NULL into the text NULL; without it one NULL would make the whole row NULL, and
        // GROUP_CONCAT would skip that row. It also keeps the number 1 apart from the text '1'.
        parts << plant.scalar(QStringLiteral("SELECT GROUP_CONCAT(%1, ';') FROM (SELECT * FROM %2 ORDER BY 1)")
                                  .arg(columns.toString(), QLatin1String(table)))
                     .toString();
    }
    return parts.join(QLatin1Char('\n'));
}

TEST_F(SmallDemo, IsDeterministic)
{
    QTemporaryDir other;
    PlantBuilder again = PlantBuilder::create(other.filePath(QStringLiteral("demo.db")),
                                              {kUser, kPassword, kRolePassword}, {false, 1000});
    generateDemo(again, smallDemo());
    EXPECT_EQ(digest(again), digest(*m_plant));

    DemoOptions reseeded = smallDemo();
    // Only the seed differs here. Without this second half, a generator that ignored its seed
    // would pass the test.
    reseeded.seed = 1;
    QTemporaryDir third;
    PlantBuilder different = PlantBuilder::create(third.filePath(QStringLiteral("demo.db")),
                                                  {kUser, kPassword, kRolePassword}, {false, 1000});
    generateDemo(different, reseeded);
    EXPECT_NE(digest(different), digest(*m_plant));
}

TEST_F(SmallDemo, HoldsTheCasesTheReportMustHandle)
{
    struct Check
    {
        const char *what;
        const char *sql;
    };
    // Each query returns a row only if its case exists, and one row is enough. In the query for
    // conforming and other results, GROUP BY 1 groups by the constant 1, so the whole table forms
    // one group and HAVING asks for both kinds in it. Null results add nothing to either sum.
    const Check present[] = {
        {"company without a logo", "SELECT 1 FROM KORVA_FIS.EMPRESA WHERE LOGOTIPO IS NULL"},
        {"company without a parameter row",
         "SELECT 1 FROM KORVA_FIS.EMPRESA E JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
         "JOIN KORVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO "
         "WHERE NOT EXISTS (SELECT 1 FROM KORVA_PEC.PARAMETROS P WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA)"},
        {"per-side disqualification", "SELECT 1 FROM KORVA_PEC.PARAMETROS WHERE UTILIZA_DESCLASSIFICACAO_BANDA = 1"},
        {"emission date switch", "SELECT 1 FROM KORVA_PEC.PARAMETROS WHERE DATA_EMISSAO_RELATORIO = 1"},
        {"inactive line", "SELECT 1 FROM KORVA_PCP.LINHA_PRODUCAO WHERE ATIVA = 0 AND TIPO_PROCESSO = 'M'"},
        {"line of another process", "SELECT 1 FROM KORVA_PCP.LINHA_PRODUCAO WHERE TIPO_PROCESSO <> 'M'"},
        {"opening in an inactive chamber",
         "SELECT 1 FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H JOIN KORVA_MAT.CAMARA C ON C.ID_CAMARA = H.ID_CAMARA WHERE C.ATIVO = 0"},
        {"opening in a chamber of another type",
         "SELECT 1 FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H JOIN KORVA_MAT.CAMARA C ON C.ID_CAMARA = H.ID_CAMARA WHERE C.TIPO_CAMARA <> 'C'"},
        {"lot without a weighing row",
         "SELECT 1 FROM KORVA_PEC.LOTE_ABATE L WHERE NOT EXISTS (SELECT 1 FROM KORVA_PEC.CARCACA_PESAGEM CP WHERE CP.ID_LOTE_ABATE = L.ID_LOTE_ABATE)"},
        {"side-B-only pH destination",
         "SELECT 1 FROM KORVA_PEC.REGISTRO_ABATE WHERE PROCEDENCIA_PH IS NULL AND PROCEDENCIA_PH_B IS NOT NULL"},
        {"null classification result", "SELECT 1 FROM KORVA_PEC.REGISTRO_ABATE WHERE RESULTADO_CLASSIFICACAO IS NULL"},
        {"conforming and other results",
         "SELECT 1 FROM KORVA_PEC.REGISTRO_ABATE GROUP BY 1 HAVING SUM(RESULTADO_CLASSIFICACAO = 'EX') > 0 AND SUM(RESULTADO_CLASSIFICACAO <> 'EX') > 0"},
        {"two readings of one half carcass in one opening",
         "SELECT 1 FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM GROUP BY ID_HISTORICO_ABERTURA_CAMARA, ID_REGISTRO_ABATE, BANDA HAVING COUNT(*) > 1"},
        {"carcass without D.I.A. (ear tag instead)", "SELECT 1 FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_DIA IS NULL AND NUMERO_BRINCO IS NOT NULL"},
        {"rendering typification",
         "SELECT 1 FROM KORVA_PEC.REGISTRO_ABATE R JOIN KORVA_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO WHERE T.GRAXARIA = 1 AND T.MOTIVO_DESCLASSIFICACAO IS NOT NULL"},
        {"side B not weighed", "SELECT 1 FROM KORVA_PEC.CARCACA_PESAGEM WHERE CARCACA1 = 1 AND CARCACA2 IS NULL"},
        {"inactive destination", "SELECT 1 FROM KORVA_PEC.DESTINO_ABATE WHERE ATIVO = 0 AND TIPO_DESTINO = 'P'"},
    };
    for (const Check &check : present)
        EXPECT_TRUE(scalar(check.sql).isValid()) << check.what;

    // One weighing row per carcass, naming it, except the lot left unweighed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KORVA_PEC.CARCACA_PESAGEM CP JOIN KORVA_PEC.REGISTRO_ABATE R "
                     "ON R.ID_REGISTRO_ABATE = CP.ID_REGISTRO_ABATE AND R.ID_LOTE_ABATE = CP.ID_LOTE_ABATE")
                  .toLongLong()
                  + scalar("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE R WHERE NOT EXISTS (SELECT 1 FROM "
                           "KORVA_PEC.CARCACA_PESAGEM CP WHERE CP.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE)")
                        .toLongLong(),
              m_summary.carcasses);
    // The sum above could still come out right if one carcass had two rows and another had a row
    // with the wrong lot, which the join drops: one too many and one too few. This check rules out
    // the duplicates.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT ID_REGISTRO_ABATE FROM KORVA_PEC.CARCACA_PESAGEM "
                     "GROUP BY 1 HAVING COUNT(*) > 1)").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE").toLongLong(), m_summary.carcasses);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM").toLongLong(), m_summary.readings);
    // The date follows from the generator's default options, so changing those can move it.
    EXPECT_EQ(m_summary.busiestDay, QDate(2024, 5, 8));
}

TEST_F(SmallDemo, LogosAreABitmapAndAJpeg)
{
    const QByteArray bmp = scalar("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toByteArray();
    const QByteArray jpeg = scalar("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2").toByteArray();
    // Naming the format makes Qt decode the bytes as a bitmap only. The JPEG must fail the same
    // call, which shows that the two logos really need different decoders.
    EXPECT_EQ(QImage::fromData(bmp, "BMP").size(), QSize(160, 64));
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    EXPECT_TRUE(QImage::fromData(jpeg, "BMP").isNull());
}

TEST_F(SmallDemo, StoredProgramsGiveTheLongAnomalyListAndDestinations)
{
    // The builder lets go of the file before a plain user session opens it. That session then
    // takes on the role with its password, ahead of the queries that follow.
    m_plant->close();
    RawSession s(m_path, kUser, kPassword);
    s.exec(QStringLiteral("SELECT SET_ROLE('KORVA_USER', '%1')").arg(kRolePassword));
    // The quotes make the dotted name a single identifier, because SQLite has no packages and the
    // whole text is the function's name.
    const QString longest = s.scalar(QStringLiteral(
        "SELECT MAX(LENGTH(\"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(ID_REGISTRO_ABATE, 'PH', 0, 0, 'AB'))) "
        "FROM KORVA_PEC.REGISTRO_ABATE")).toString();
    EXPECT_GT(longest.toInt(), 40);
    // With answers of 0 or 1, a sum of 1 means that exactly one of the two companies is permitted.
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT \"KORVA.PERMISSAO_EMPRESA\"(1) + \"KORVA.PERMISSAO_EMPRESA\"(4)")).toInt(), 1);
    EXPECT_GT(s.scalar(QStringLiteral(
                  "SELECT COUNT(DISTINCT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(ID_REGISTRO_ABATE)) "
                  "FROM KORVA_PEC.REGISTRO_ABATE")).toInt(), 2);
    EXPECT_FALSE(s.scalar(QStringLiteral(
                     "SELECT \"KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE\"(1)")).toString().isEmpty());
}

TEST(DemoFiles, ParamsAndSettingsArePrivateAndComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    // The passwords contain characters that mean something in such files. In .params the password
    // is expected as it stands, with '=' and ';' inside and CRLF after each line.
    writeConnectionFiles(path, {QStringLiteral("DEMO"), QStringLiteral("p=w,d;x"), QStringLiteral("r,o;le")}, 1);
    QFile params(path + QStringLiteral(".params"));
    ASSERT_TRUE(params.open(QIODevice::ReadOnly));
    EXPECT_EQ(params.readAll(), QStringLiteral("SERVER NAME=%1\r\nUSER NAME=DEMO\r\nPASSWORD=p=w,d;x\r\n"
                                               "DEFAULT COMPANY=1\r\n").arg(path).toLocal8Bit());
    QSettings settings(path + QStringLiteral(".settings"), QSettings::IniFormat);
    // In an INI file a bare comma separates list items and a bare semicolon starts a comment, so
    // this value survives only if it was written with quoting.
    EXPECT_EQ(settings.value(QStringLiteral("role/password")).toString(), QStringLiteral("r,o;le"));
    EXPECT_EQ(settings.value(QStringLiteral("format/locale")).toString(), QStringLiteral("pt_BR"));
    for (const char *suffix : {".params", ".settings"})
        EXPECT_EQ(QFileInfo(path + QLatin1String(suffix)).permissions()
                      & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                  0);
    // A line break would end the PASSWORD line early and turn the rest into a line of its own, so
    // such a value is refused.
    EXPECT_THROW(writeConnectionFiles(path, {QStringLiteral("DEMO"), QStringLiteral("a\r\nb"), QStringLiteral("r")}, 1),
                 PlantError);
}

// A full disk, as far as this process can tell: no file may grow beyond a few bytes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. Once ignored, a write beyond the limit fails with
        // an error that the code under test can handle, so this has to come before the limit is
        // lowered.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, because a process without
        // privileges could not raise it again.
        const rlimit limit{bytes, m_saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, while the signal is still ignored, so no write can meet the
        // low limit with the old handler in place.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(ConnectionFiles, AreRemovedWhenTheyCannotBeWrittenCompletely)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    const PlantAccount account{QStringLiteral("DEMO"), QStringLiteral("demo-r10"),
                               QStringLiteral("korva-role-demo")};
    // Leaves complete files behind, so the test also shows that a failed rewrite removes the old
    // ones instead of keeping them.
    writeConnectionFiles(path, account, 1); // an earlier run's files
    {
        // 24 bytes cannot hold the .params file: "SERVER NAME=" and "USER NAME=DEMO" with their
        // line ends already take 30 without the path. The block ends the limit before the checks
        // below.
        FileSizeLimit full(24);
        EXPECT_THROW(writeConnectionFiles(path, account, 1), PlantError);
    }
    for (const char *suffix : {".params", ".settings", ".settings.new"})
        EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(suffix))) << suffix;
}

} // namespace
