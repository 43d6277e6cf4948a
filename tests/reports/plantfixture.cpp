/*
 * Builds a throwaway plant database in a temporary folder and opens it through the module's own
 * library object, as an ordinary user. The constructor creates the plant, loads the rows and
 * grants companies, closes the builder, and only then connects a TGlobal_Library to the same path
 * and publishes it through Global_Library. The destructor takes the library down and clears that
 * pointer. Once built, the plant can be reached in two ways: exec works on the path as
 * administrator, while countClausulaIn queries through the library's connection.
 */
#include "plantfixture.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "db/query.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/plantbuilder.h"
#include "testbackend.h"

namespace {

// Rows are listed parents first, so each insert finds the ids it refers to already there. BANDA 1
// and 2 are the sides that the tests expect as -A and -B. Expected values in the tests are worked
// out from these rows, such as 120.5 + 119.5 = 240 for carcass 1, so a number changed here has to
// be carried into them.
const char *const kRows = R"(
INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF, CIDADE, UF) VALUES
  (1, 'Frigorífico Teste', '4321', 'Campo Grande', 'MS'),
  (2, 'Filial Sem Parâmetros', '9999', 'Dourados', 'MS'),
  (3, 'Outra Empresa', '1111', 'Cuiabá', 'MT'),
  (4, 'Filial Sem Emissão', '5555', 'Três Lagoas', 'MS');
INSERT INTO KORVA_PEC.PARAMETROS (CODIGO_EMPRESA, UTILIZA_DESCLASSIFICACAO_BANDA, DATA_EMISSAO_RELATORIO)
  VALUES (1, 0, 1), (4, 0, 0);
INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, TIPO_PROCESSO, SIF, LOCAL_PRODUCAO) VALUES
  (10, 1, 'Linha Bovinos', 1, 'M', '1234', 'Fábrica Norte'),
  (11, 1, 'Linha Desativada', 0, 'M', NULL, NULL),
  (12, 1, 'Abate Auxiliar', 1, 'M', NULL, NULL),
  (13, 3, 'Linha Outra', 1, 'M', NULL, NULL),
  (14, 4, 'Linha Filial', 1, 'M', NULL, NULL);
INSERT INTO KORVA_MAT.CAMARA (ID_CAMARA, CODIGO_CAMARA, DESCRICAO, TIPO_CAMARA, ATIVO) VALUES
  (100, 1, 'Câmara 01', 'C', 1), (101, 2, 'Câmara 02', 'C', 1), (102, 3, 'Túnel 03', 'T', 1);
INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 1, 'Frios');
INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, ID_CAMARA) VALUES
  (1, 1, 100), (2, 1, 101);
INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, PRIORIDADE, ATIVO, CLASSIFICACAO_RASTREABILIDADE) VALUES
  (1, 'UE', 'União Europeia', 'P', 1, 1, 'S'), (2, 'CHN', 'China', 'P', 2, 1, 'N'), (3, 'MI', 'Mercado Interno', 'P', 3, 1, 'N');
INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA, MOTIVO_DESCLASSIFICACAO) VALUES
  (1, 'Normal', 0, NULL);
INSERT INTO KORVA_PEC.IDADE (ID_IDADE, DESCRICAO) VALUES (1, 'Até 24 meses'), (2, 'Acima 24 meses');
INSERT INTO KORVA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (1, 'Mediana'), (2, 'Uniforme');
INSERT INTO KORVA_PEC.PONTO_CONTROLE (ID_PONTO_CONTROLE, SIGLA, DESCRICAO) VALUES (1, 'PH', 'Controle de pH');
INSERT INTO KORVA_PEC.MOTIVO_DESCLASSIFICACAO (ID_MOTIVO_DESCLASSIFICACAO, CODIGO, DESCRICAO) VALUES
  (1, 101, 'pH elevado'), (2, 1002, 'Hematoma'), (3, 1003, 'Contusão'), (4, 1004, 'Abscesso'),
  (5, 1005, 'Fratura'), (6, 1006, 'Contaminação'), (7, 1007, 'Cisticercose'), (8, 1008, 'Tuberculose'),
  (9, 1009, 'Outros');
INSERT INTO KORVA_PEC.DIA (ID_DIA, NUMERO_DIA) VALUES (1, '105000123456789');
INSERT INTO KORVA_PEC.PECUARISTA (ID_PECUARISTA, NOME) VALUES (1, 'João Pecuarista');
INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME) VALUES (1, 1, 'Fazenda Boa Vista');
INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_PECUARISTA, ID_PROPRIEDADE_RURAL, DATA) VALUES
  (1, 1, 1, 1, '2024-05-06');
INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, ID_DESTINO_ABATE) VALUES
  (1, 1, 1, '2024-05-06', 3), (2, 1, 2, '2024-05-06', 3);
INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, ID_TIPIFICACAO, ID_DIA, NUMERO_BRINCO, ID_IDADE, SEXO, ID_QUALIDADE, ID_QUALIDADE_B, RESULTADO_CLASSIFICACAO, PROCEDENCIA_PH, PROCEDENCIA_PH_B) VALUES
  (1, 1, 1, '2024-05-06', 101, 1, 1, 'BR-1', 1, 'M', 1, 2, 'EX', 1, NULL),
  (2, 1, 1, '2024-05-06', 102, 1, NULL, 'BR-2', 2, 'F', 1, 1, 'NC', NULL, NULL),
  (3, 2, 1, '2024-05-06', 201, 1, NULL, 'BR-3', 1, 'M', 1, 1, NULL, NULL, NULL),
  (4, 1, 2, '2024-05-06', 103, 1, NULL, 'BR-4', 1, 'M', 1, 1, 'EX', NULL, NULL),
  (5, 2, 1, '2024-05-06', 202, 1, NULL, 'BR-5', 1, 'F', 2, 2, 'EX', NULL, 2);
INSERT INTO KORVA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_REGISTRO_ABATE, CARCACA1, CARCACA2, PESO1, PESO2, ID_QUALIDADE_CARCACA, ID_QUALIDADE_CARCACA_B) VALUES
  (1, 1, 1, 1, 2, 120.5, 119.5, 1, 2),
  (2, 1, 2, 1, 2, 1100.25, 101, 1, 1),
  (4, 1, 4, 1, 2, 130, 131, 1, 1),
  (5, 2, 5, 1, 2, 90, 91, 2, 2);
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, ID_CAMARA, ID_LINHA_PRODUCAO, DATA_ABATE) VALUES
  (1, 100, 10, '2024-05-06'), (2, 101, 10, '2024-05-06'), (3, 102, 10, '2024-05-06');
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM (ID_HISTORICO_ABERTURA_CAMARA_ITEM, ID_HISTORICO_ABERTURA_CAMARA, ID_REGISTRO_ABATE, BANDA, VALOR_PH, RESULTADO_CLASSIFICACAO) VALUES
  (1, 1, 1, 1, 5.6, 'EX'), (2, 1, 1, 2, 5.7, 'EX'), (3, 1, 1, 1, 5.6, 'EX'),
  (4, 1, 2, 1, 6.1, 'NC'), (5, 1, 2, 2, 6.2, 'NC'),
  (6, 1, 3, 1, 5.8, NULL), (7, 1, 3, 2, 5.8, NULL),
  (8, 1, 4, 1, 5.5, 'EX'), (9, 1, 4, 2, 5.5, 'EX'),
  (10, 2, 5, 1, 5.6, 'EX'), (11, 2, 5, 2, 5.6, 'EX'),
  (12, 3, 1, 1, 5.6, 'EX');
INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, ID_PONTO_CONTROLE, ID_MOTIVO_DESCLASSIFICACAO, BANDA) VALUES
  (1, 2, 1, 1, NULL), (2, 2, 1, 2, NULL), (3, 2, 1, 3, NULL), (4, 2, 1, 4, NULL), (5, 2, 1, 5, NULL),
  (6, 2, 1, 6, NULL), (7, 2, 1, 7, NULL), (8, 2, 1, 8, NULL), (9, 2, 1, 9, NULL),
  (10, 4, 1, 1, NULL);
)";

} // namespace

// path can use dir because dir is declared before it and members are initialised in declaration
// order. When the constructor returns, the connection is open and Global_Library is set, which
// lets a test class initialise its later members from it.
PlantFixture::PlantFixture() : path(dir.filePath(QStringLiteral("plant.db")))
{
    hostdb::installEmbeddedServer();
    hostdb::CreateOptions options;
    // Kept equal to settings.roleMinRounds further down; change the two together.
    options.kdfIterations = 1000;
    // The same three strings come back below, TESTE and senha as connection parameters and papel
    // as settings.rolePassword, so a change here has to be made there too.
    hostdb::PlantBuilder plant =
        hostdb::PlantBuilder::create(path, {QStringLiteral("TESTE"), QStringLiteral("senha"), QStringLiteral("papel")},
                                     options);
    // The literal holds accented names, hence the decoding as UTF-8; any other would garble texts
    // the tests compare, such as Fábrica Norte.
    plant.exec(QString::fromUtf8(kRows));
    plant.grantCompany(QStringLiteral("TESTE"), 1);
    plant.grantCompany(QStringLiteral("TESTE"), 2);
    plant.grantCompany(QStringLiteral("TESTE"), 4);
    // The builder lets go of the plant before the library opens the same path.
    plant.close();

    // Driver and database name belong together: one goes into the settings, the other into the
    // connection parameters, and both must come from this one target.
    const testbackend::Target backend = testbackend::target(path);
    data::ModuleSettings settings;
    settings.rolePassword = QStringLiteral("papel");
    settings.roleMinRounds = 1000; // the test plant's rounds
    settings.driver = backend.driver;
    library = std::make_unique<TGlobal_Library>(settings);
    // A plain pointer to an object that library goes on owning; the tests reach the connection
    // through it.
    Global_Library = library.get();
    db::ParameterList &params = library->DBXConnection->params();
    params.setValue(QStringLiteral("Database"), backend.database);
    params.setValue(QStringLiteral("User_Name"), QStringLiteral("TESTE"));
    params.setValue(QStringLiteral("Password"), QStringLiteral("senha"));
    params.setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    library->DBXConnection->open();
}

PlantFixture::~PlantFixture()
{
    // The library is destroyed while Global_Library still holds its address, and the pointer is
    // cleared afterwards so that it does not dangle. Doing it here also puts it ahead of dir,
    // which removes the folder with the database only after this body has run.
    library.reset();
    Global_Library = nullptr;
}

void PlantFixture::exec(const QString &sql)
{
    // Goes by path and not through library. Tests call it while the library's connection is open
    // and expect that connection's next query to see the change.
    testbackend::execAsAdministrator(path, sql);
}

int PlantFixture::countClausulaIn(int chave) const
{
    // COUNT yields one row even when nothing matches, so field 0 is read without testing eof and
    // an unused key gives 0.
    db::Query query(*library->DBXConnection);
    query.setSql(QStringLiteral("SELECT COUNT(*) N FROM KORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"));
    query.param(QStringLiteral("CHAVE")).setInteger(chave);
    query.open();
    return int(query.field(0).asInteger());
}
