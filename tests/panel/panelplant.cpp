/*
 * Builds a throwaway database in a temporary folder, fills it with hand-written rows or generated
 * data, and opens it through the data module so that tests can query it. Both ways of making a
 * plant end the same way: the builder is closed, then open() connects and publishes the connection
 * in Global_Library, which holds one plant at a time. For tests that run the host or load the
 * module, the same account and database are written out as a parameter file and a settings file.
 * The suite fixture shares one plant among its tests and points Global_Library back at it before
 * each one.
 */
#include "panelplant.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "hostdb/demogenerator.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/plantbuilder.h"
#include "process.h"
#include "testbackend.h"

#include <QFile>

// Lines 10 "Linha Um" and 12 "Linha Dois" (company 1, granted), 13 (company 3, not).
// Chambers: 100 code 1 and 101 code 2 (type 'C'), 102 code 3 (type 'T'), 103 code 4
// (type 'C', inactive). Producers: Ana (two purchase orders, lots on lines 10 and 12),
// Bruno, a producer whose name is blank; lot 4 has no purchase order.
// Readings counted on 06-07/05 for lines 10 and 12: items 1-6 and 9-14; item 5 has no
// pH; items 2 and 14 are exactly 5.80, item 3 exactly 6.00. Items 7 and 8 are in a
// tunnel and in an inactive chamber, item 15 on line 13, item 16 on 08/05.
const char *const kPanelRows = R"(
INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF, CIDADE, UF) VALUES
  (1, 'Frigorífico Teste', '4321', 'Campo Grande', 'MS'), (3, 'Outra Empresa', '1111', 'Cuiabá', 'MT');
INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, TIPO_PROCESSO) VALUES
  (10, 1, 'Linha Um', 1, 'M'), (12, 1, 'Linha Dois', 1, 'M'), (13, 3, 'Linha Alheia', 1, 'M');
INSERT INTO KORVA_MAT.CAMARA (ID_CAMARA, CODIGO_CAMARA, DESCRICAO, TIPO_CAMARA, ATIVO) VALUES
  (100, 1, 'Câmara 01', 'C', 1), (101, 2, 'Câmara 02', 'C', 1), (102, 3, 'Túnel 03', 'T', 1),
  (103, 4, 'Câmara 04', 'C', 0);
INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, PRIORIDADE, ATIVO, CLASSIFICACAO_RASTREABILIDADE) VALUES
  (1, 'UE', 'União Europeia', 'P', 1, 1, 'S'), (3, 'MI', 'Mercado Interno', 'P', 3, 1, 'N');
INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA) VALUES (1, 'Normal', 0);
INSERT INTO KORVA_PEC.IDADE (ID_IDADE, DESCRICAO) VALUES (1, 'Até 24 meses'), (2, 'Acima 24 meses');
INSERT INTO KORVA_PEC.PECUARISTA (ID_PECUARISTA, NOME) VALUES (1, 'Ana Criadora'), (2, 'Bruno Pecuarista'), (3, ' ');
INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME, MUNICIPIO, UF) VALUES
  (1, 1, 'Fazenda Alfa', 'Campo Grande', 'MS'), (2, 2, 'Sítio Beta', 'Dourados', 'MS'), (3, 3, 'Chácara Gama', NULL, 'MT');
INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_PECUARISTA, ID_PROPRIEDADE_RURAL, DATA) VALUES
  (1, 1, 1, 1, '2024-05-01'), (2, 1, 1, 1, '2024-05-02'), (3, 1, 2, 2, '2024-05-01'), (4, 1, 3, 3, '2024-05-01');
INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, ID_DESTINO_ABATE) VALUES
  (1, 1, 1, '2024-05-06', 3), (2, 3, 2, '2024-05-06', 3), (3, 2, 1, '2024-05-07', 3),
  (4, NULL, 3, '2024-05-07', 1), (5, 4, 4, '2024-05-07', 3);
INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, ID_TIPIFICACAO, ID_IDADE, SEXO, RESULTADO_CLASSIFICACAO, PROCEDENCIA_PH, PROCEDENCIA_PH_B) VALUES
  (1, 1, 1, '2024-05-06', 1, 1, 1, 'M', 'EX', NULL, NULL),
  (2, 1, 1, '2024-05-06', 2, 1, 2, 'F', 'NC', NULL, NULL),
  (3, 2, 1, '2024-05-06', 3, 1, 1, 'M', NULL, NULL, NULL),
  (4, 3, 1, '2024-05-07', 1, 1, 1, 'M', 'EX', NULL, NULL),
  (5, 4, 1, '2024-05-07', 2, 1, 1, 'M', 'EX', NULL, 3),
  (6, 5, 1, '2024-05-07', 3, 1, 2, 'F', 'EX', NULL, NULL),
  (7, 2, 1, '2024-05-06', 4, 1, 1, 'M', 'EX', NULL, NULL);
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, ID_CAMARA, ID_LINHA_PRODUCAO, DATA_ABATE) VALUES
  (1, 100, 10, '2024-05-06'), (2, 101, 10, '2024-05-06'), (3, 102, 10, '2024-05-06'), (4, 103, 10, '2024-05-06'),
  (5, 100, 12, '2024-05-07'), (6, 101, 10, '2024-05-07'), (7, 100, 13, '2024-05-06'), (8, 100, 10, '2024-05-08');
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM (ID_HISTORICO_ABERTURA_CAMARA_ITEM, ID_HISTORICO_ABERTURA_CAMARA, ID_REGISTRO_ABATE, BANDA, VALOR_PH) VALUES
  (1, 1, 1, 1, 5.50), (2, 1, 1, 2, 5.80), (3, 1, 2, 1, 6.00), (4, 1, 2, 2, 6.25),
  (5, 2, 3, 1, NULL), (6, 2, 3, 2, 5.79), (7, 3, 1, 1, 7.00), (8, 4, 2, 1, 7.00),
  (9, 5, 4, 1, 5.60), (10, 5, 4, 2, 5.90), (11, 6, 5, 1, 5.70), (12, 6, 5, 2, 6.10),
  (13, 6, 6, 1, 5.85), (14, 6, 6, 2, 5.80), (15, 7, 7, 1, 6.50), (16, 8, 7, 2, 6.40);
)";

namespace {
// The user name, password and role password are repeated as literals in writeHostFiles, so a
// change here must be made there too.
const hostdb::PlantAccount kAccount{QStringLiteral("TESTE"), QStringLiteral("senha"),
                                    QStringLiteral("papel")};

hostdb::PlantBuilder createPlant(const QString &path)
{
    hostdb::installEmbeddedServer();
    hostdb::CreateOptions options;
    // The same 1000 appears as roleMinRounds in open() and as min_rounds in writeHostFiles; change
    // the three together.
    options.kdfIterations = 1000;
    return hostdb::PlantBuilder::create(path, kAccount, options);
}
} // namespace

// The path initialiser relies on dir being declared before path in the struct, because members are
// initialised in declaration order.
PanelPlant::PanelPlant(const QString &sql) : path(dir.filePath(QStringLiteral("plant.db")))
{
    hostdb::PlantBuilder plant = createPlant(path);
    plant.exec(sql);
    plant.grantCompany(kAccount.userName, 1);
    plant.grantCompany(kAccount.userName, 2);
    plant.close();
    open();
}

std::unique_ptr<PanelPlant> PanelPlant::demo(int headPerLineDay, int openings, int days,
                                             const QString &sql)
{
    // std::make_unique cannot reach the private default constructor, hence the plain new. That
    // constructor leaves path empty and library null, so both are filled in below.
    std::unique_ptr<PanelPlant> p(new PanelPlant);
    p->path = p->dir.filePath(QStringLiteral("demo.db"));
    hostdb::PlantBuilder plant = createPlant(p->path);
    hostdb::DemoOptions options;
    options.headPerLineDay = headPerLineDay;
    options.openingsPerLineDay = openings;
    options.days = days;
    hostdb::generateDemo(plant, options);
    // Runs after the generator so that the statements can change or remove generated rows, and
    // before close(), while the builder still accepts them.
    if (!sql.isEmpty())
        plant.exec(sql);
    plant.close();
    p->open();
    return p;
}

// Expects path to be set and the builder closed. The backend of the run decides the driver and the
// database name, so neither is fixed here.
void PanelPlant::open()
{
    const testbackend::Target backend = testbackend::target(path);
    data::ModuleSettings settings;
    settings.rolePassword = kAccount.rolePassword;
    settings.roleMinRounds = 1000; // the test plant's rounds
    settings.driver = backend.driver;
    library = std::make_unique<TGlobal_Library>(settings);
    // A plain pointer that owns nothing: the library member keeps the object alive, and opening a
    // second plant redirects the global to that one.
    Global_Library = library.get();
    db::ParameterList &params = library->DBXConnection->params();
    params.setValue(QStringLiteral("Database"), backend.database);
    params.setValue(QStringLiteral("User_Name"), kAccount.userName);
    params.setValue(QStringLiteral("Password"), kAccount.password);
    params.setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    library->DBXConnection->open();
}

PanelPlant::~PanelPlant()
{
    // The connection goes first, while the temporary folder still exists; dir is destroyed only
    // after this body ends.
    library.reset();
    // Cleared even if the global pointed at another plant. A test that makes and drops its own
    // plant therefore leaves null behind, which HandMadePlantSuite::SetUp repairs for the next
    // test.
    Global_Library = nullptr;
}

// The file names are fixed within the plant's folder, so a second call for the same plant
// overwrites the first pair. Both QFile objects close on return, which flushes the text before the
// caller reads it.
HostFiles writeHostFiles(PanelPlant &plant, const QByteArray &painel)
{
    HostFiles files{plant.dir.filePath("plant.params"), plant.dir.filePath("plant.settings")};
    const testbackend::Target backend = testbackend::target(plant.path);
    QFile f(files.params);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("SERVER NAME=%1\r\nUSER NAME=TESTE\r\nPASSWORD=senha\r\nDEFAULT "
                           "COMPANY=1\r\n")
                .arg(backend.database)
                .toLocal8Bit());
    QFile s(files.settings);
    EXPECT_TRUE(s.open(QIODevice::WriteOnly));
    // The [painel] header is written only when there is content for it. The content must be whole
    // "key=value" lines: "a=1\n" gives "[painel]\na=1\n" after the driver line.
    s.write("[role]\npassword=papel\nmin_rounds=1000\n[database]\ndriver=" +
            backend.driver.toLatin1() + "\n" +
            (painel.isEmpty() ? QByteArray() : "[painel]\n" + painel));
    return files;
}

QString runHost(PanelPlant &plant, const QStringList &args, const QByteArray &painel, int *exitCode)
{
    const HostFiles files = writeHostFiles(plant, painel);
    // Works on a copy of the environment, so R10_SETTINGS and the platform choice reach the child
    // process and leave the test's own unchanged.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("R10_SETTINGS", files.settings);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return runProcess(QStringLiteral(R10HOST_PATH), QStringList{"--params", files.params} + args,
                      exitCode, env);
}

PanelPlant *HandMadePlantSuite::s_plant = nullptr;

// Runs once per suite, so rows changed by one test stay changed for the following ones.
void HandMadePlantSuite::SetUpTestSuite()
{
    s_plant = new PanelPlant(QString::fromUtf8(kPanelRows));
}

void HandMadePlantSuite::TearDownTestSuite()
{
    delete s_plant;
    // Nulling the pointer keeps a later suite on this fixture from seeing the deleted plant.
    s_plant = nullptr;
}

// Needed before each test because any other PanelPlant made meanwhile has redirected or cleared
// the global.
void HandMadePlantSuite::SetUp()
{
    Global_Library = s_plant->library.get();
}
