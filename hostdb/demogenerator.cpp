/*
 * Fills an empty plant database with made-up slaughter days and writes the two side files that
 * describe a connection. generateDemo hands over to Generator::run, which opens a transaction,
 * inserts reference rows, chambers and owners in that order, then goes day by day and line by line
 * through slaughterDay. Later steps lean on earlier ones through members: chamber ids per line,
 * owner and property counts, running ids, and one random generator, so moving a draw changes the
 * data that follows it. The connection functions are independent of this and end in one overload
 * of writeConnectionFiles, which leaves both files or neither.
 */
#include "hostdb/demogenerator.h"

#include "hostdb/demologo.h"
#include "hostdb/sqlitestatement.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <array>
#include <cmath>
#include <random>
#include <unistd.h>

namespace hostdb {

namespace {

// Ids of the fixed reference rows the carcasses point at.
enum Destination { UE = 1, CHN = 2, EUA = 3, CHL = 4, RUS = 5, MI = 6, GRX = 7 };
// PointPh is the one that counts for classification: sideConforms in slaughterDay ignores
// anomalies recorded at the other two points.
enum ControlPoint { PointPh = 1, PointToilette = 2, PointFinal = 3 };
// Random reasons are drawn from 2 upwards, so this one is recorded just for a side whose pH is
// above 5.8.
constexpr int kReasonHighPh = 1; // CODIGO 101
// Must equal the number of MOTIVO_DESCLASSIFICACAO rows, whose ids run from 1 without gaps: a
// random reason is 2 + below(12), which gives 2 to 13.
constexpr int kReasonCount = 13;
// Must stay the id of the TIPIFICACAO_GADO row that referenceData inserts with GRAXARIA set to 1.
constexpr int kRenderingTypification = 5;

// The name, trade name and city are read as UTF-8. The cnpj, sif and state are read as Latin-1, so
// they have to stay plain ASCII.
struct Company
{
    // Other numbers derive from this code: warehouses are code * 10 + 1 and + 2, chamber numbers
    // start at code * 100 + 1, and a drawn logo has code + 2 bars.
    int code;
    const char *name;
    const char *tradeName;
    const char *cnpj;
    const char *sif;
    const char *city;
    const char *state;
    const char *logo; // "BMP", "JPG" or none
};

const Company kCompanies[] = {
    {1, "Frigorífico Korva S.A.", "Korva Campo Grande", "12.345.678/0001-90", "1234",
     "Campo Grande", "MS", "BMP"},
    {2, "Korva Alimentos Ltda.", "Korva Araguaína", "12.345.678/0002-71", "2345", "Araguaína",
     "TO", "JPG"},
    {3, "Korva Carnes do Cerrado Ltda.", "Korva Rondonópolis", "12.345.678/0003-52", "3456",
     "Rondonópolis", "MT", nullptr},
    {4, "Korva Distribuidora Ltda.", "Korva Distribuidora", "12.345.678/0004-33", "4567",
     "São Paulo", "SP", nullptr},
};

// A null sif or place is stored as SQL NULL. The description and process go in as Latin-1, which
// is why their texts carry no accents, while place is read as UTF-8.
struct Line
{
    int id;
    int company;
    const char *description;
    int active;
    const char *process;
    const char *sif;
    const char *place;
    bool slaughters; // has the demo week's slaughter data
};

const Line kLines[] = {
    {1, 1, "ABATE BOVINOS - LINHA 1", 1, "M", "1234", "Campo Grande - MS", true},
    {2, 1, "ABATE BOVINOS - LINHA 2", 1, "M", nullptr, nullptr, true},
    {3, 1, "DESOSSA", 1, "D", "1234", "Campo Grande - MS", false},
    {4, 1, "ABATE BOVINOS - LINHA ANTIGA", 0, "M", "1234", "Campo Grande - MS", false},
    {5, 2, "ABATE BOVINOS ARAGUAINA", 1, "M", nullptr, "Araguaína - TO", true},
    {6, 3, "ABATE BOVINOS RONDONOPOLIS", 1, "M", "3456", "Rondonópolis - MT", true},
    {7, 4, "ABATE DISTRIBUIDORA", 1, "M", "4567", "São Paulo - SP", false},
};

// Day volume relative to the nominal one, Monday to Saturday: Friday is the busiest.
constexpr std::array<double, 7> kDayFactor = {0.96, 1.00, 1.03, 0.98, 1.08, 0.72, 0.9};

const char *const kFirstNames[] = {"José", "Antônio", "João", "Francisco", "Carlos", "Paulo",
                                   "Pedro", "Lucas", "Luiz", "Marcos", "Maria", "Ana",
                                   "Francisca", "Adriana", "Juliana", "Márcia"};
const char *const kLastNames[] = {"da Silva", "dos Santos", "Oliveira", "Souza", "Rodrigues",
                                  "Ferreira", "Alves", "Pereira", "Lima", "Gomes", "Ribeiro",
                                  "Carvalho", "Martins", "Rocha", "Barbosa"};
const char *const kFarmNames[] = {"Boa Vista", "Santa Fé", "São João", "Esperança", "Três Irmãos",
                                  "Água Limpa", "Bela Vista", "Santa Rita", "Primavera",
                                  "Recanto", "Pontal", "Cabeceira", "Buriti", "Aroeira"};
const char *const kTowns[][2] = {{"Campo Grande", "MS"}, {"Aquidauana", "MS"},
                                 {"Coxim", "MS"},        {"Araguaína", "TO"},
                                 {"Gurupi", "TO"},       {"Rondonópolis", "MT"},
                                 {"Cáceres", "MT"},      {"Barra do Garças", "MT"}};

/// Deterministic across compilers: only the engine's raw output is used.
class Random
{
public:
    explicit Random(quint32 seed) : m_engine(seed) {}
    // Gives 0 to n - 1. n must be positive, because zero would divide by zero.
    int below(int n) { return int(m_engine() % quint32(n)); }
    // The engine yields 32-bit values, so dividing by 2^32 gives a number from 0 up to but not
    // including 1. chance(0) is therefore always false and chance(1) always true.
    double unit() { return double(m_engine()) / 4294967296.0; }
    bool chance(double p) { return unit() < p; }
    // Box-Muller transform: two uniform draws become one normally distributed value. The draws are
    // separate statements so that their order is fixed.
    double normal(double mean, double deviation)
    {
        // unit() can return 0, whose logarithm is minus infinity, hence the small lower limit.
        const double u1 = std::max(unit(), 1e-12);
        const double u2 = unit();
        return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::mt19937 m_engine;
};

// A 24-bit Windows bitmap file of the image, written here so that no image plugin is
// loaded for it.
QByteArray bitmapFile(const QImage &source)
{
    // RGB888 gives three bytes per pixel in the order red, green, blue, which the loop below
    // relies on.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    // Bitmap rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and gets 16;
    // the 160 pixel logo needs 480 and gets no padding.
    const int rowBytes = (image.width() * 3 + 3) & ~3;
    const quint32 pixelBytes = quint32(rowBytes * image.height());
    QByteArray bytes;
    // Both helpers write the low byte first, as the bitmap format requires, whatever the byte
    // order of the machine.
    auto put16 = [&](quint16 v) { bytes.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    bytes.append("BM");
    // The file size: a 14-byte file header, a 40-byte info header and the pixels. For the 160 by
    // 64 logo that is 54 + 30720 = 30774.
    put32(54 + pixelBytes);
    put32(0);
    // The offset of the pixel data, which follows the two headers directly because a 24-bit image
    // has no palette.
    put32(54);
    put32(40);
    put32(quint32(image.width()));
    // A positive height declares that the rows are stored from the bottom up, so it has to agree
    // with the direction of the loop below.
    put32(quint32(image.height()));
    put16(1);
    put16(24);
    put32(0);
    put32(pixelBytes);
    put32(3780); // 96 dpi
    put32(3780);
    put32(0);
    put32(0);
    for (int y = image.height() - 1; y >= 0; --y) { // bottom-up, BGR
        const uchar *line = image.constScanLine(y);
        // Zero-filled to the padded width, so the padding bytes have a defined value.
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < image.width(); ++x) {
            row[x * 3] = char(line[x * 3 + 2]);
            row[x * 3 + 1] = char(line[x * 3 + 1]);
            row[x * 3 + 2] = char(line[x * 3]);
        }
        bytes.append(row);
    }
    return bytes;
}

// Returns an empty array for a company without a logo, which referenceData stores as NULL. Any
// format name other than JPG gets the drawn bitmap.
QByteArray logo(const Company &company)
{
    if (!company.logo)
        return {};
    if (qstrcmp(company.logo, "JPG") == 0)
        return demoJpegLogo();
    QImage image(160, 64, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    {
        // The painter lives in its own block so that it has finished with the image before
        // bitmapFile reads it.
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 128));
        painter.drawRect(0, 0, 160, 14);
        painter.setBrush(QColor(178, 34, 34));
        painter.drawEllipse(8, 20, 36, 36);
        painter.setBrush(QColor(0, 0, 128));
        // The bars tell the companies apart: code 1 gets three, at x 56, 72 and 88. Six bars are
        // the most that fit in the 160 pixels, which is reached at code 4.
        for (int i = 0; i < company.code + 2; ++i)
            painter.drawRect(56 + i * 16, 28, 10, 24);
    }
    return bitmapFile(image);
}

// Minutes count from midnight of the day and may exceed 1440, in which case the result falls on a
// later day: 1830 is 06:30 on the next day.
QString dateTime(const QDate &day, int minutes)
{
    return QDateTime(day, QTime(0, 0)).addSecs(qint64(minutes) * 60).toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// pH values are rounded before they are compared with 5.8, so the stored value and the verdict
// agree: 5.804 becomes 5.8 and is not high, 5.806 becomes 5.81 and is.
double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

double round3(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

// Holds the state of one generation. The id counters start at 1, so it can work just on a plant
// without data, which run() checks first. The plant is held by reference and must outlive the
// object.
class Generator
{
public:
    Generator(PlantBuilder &plant, const DemoOptions &options)
        : m_plant(plant), m_options(options), m_random(options.seed)
    {
    }

    DemoSummary run();

private:
    void referenceData();
    void chambers();
    void owners();
    void slaughterDay(const Line &line, int dayIndex, const QDate &day, bool busiestLineDay);
    SqliteStatement prepare(const char *sql) { return SqliteStatement(m_plant.handle(), QString::fromUtf8(sql)); }
    // Feeds one row to a prepared statement that is reused for many rows. The values must follow
    // the order of the ?1, ?2 placeholders in its SQL.
    void insert(SqliteStatement &statement, const QVariantList &values)
    {
        statement.bindAll(values);
        statement.run();
    }

    PlantBuilder &m_plant;
    DemoOptions m_options;
    Random m_random;
    DemoSummary m_summary;

    // The chambers made for one line, kept by kind so that slaughterDay can choose between a
    // chamber that counts and one that does not.
    struct Chambers
    {
        QList<int> active;  // type 'C', active
        int inactive = 0;   // type 'C', inactive
        int otherType = 0;  // type 'E'
    };
    // Keyed by line id, filled by chambers() and read by slaughterDay(); lines that do not
    // slaughter have no entry.
    QHash<int, Chambers> m_lineChambers;
    // Both counts are set by owners(). slaughterDay uses them to draw an owner and to work out
    // that owner's second property.
    int m_owners = 0;
    int m_properties = 0;

    // The ids are handed out here rather than by the database, so a child row can name its parent
    // without a query.
    qint64 m_nextOrder = 1, m_nextLot = 1, m_nextRecord = 1, m_nextDia = 1, m_nextWeighing = 1;
    qint64 m_nextOpening = 1, m_nextItem = 1, m_nextAnomaly = 1;
    QHash<QString, int> m_lotSequence;      // per company and day
    QHash<QString, int> m_slaughterSequence; // per company and day

    // Prepared once in run() and reused by slaughterDay for the whole run. They must be finalized
    // before the transaction ends.
    SqliteStatement m_order, m_lot, m_record, m_dia, m_weighing, m_opening, m_item, m_anomaly;
};

// Inserts the rows with fixed ids that the enums and random ranges of this code count on. Changing
// an id here means changing the matching enum or draw, for instance ages and carcass qualities,
// which are drawn as 1 to 5.
void Generator::referenceData()
{
    SqliteStatement company = prepare(
        "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, SIF, "
        "CIDADE, UF, LOGOTIPO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (const Company &c : kCompanies) {
        // The blob is kept in a local so that it can be tested for emptiness and bound without
        // being drawn twice.
        const QByteArray image = logo(c);
        insert(company, {c.code, QString::fromUtf8(c.name), QString::fromUtf8(c.tradeName),
                         QLatin1String(c.cnpj), QLatin1String(c.sif), QString::fromUtf8(c.city),
                         QLatin1String(c.state), image.isEmpty() ? QVariant() : QVariant(image)});
    }
    // Company 1 disqualifies per side, company 2 prints the emission date, company 3 has
    // no parameter row at all.
    m_plant.exec(QStringLiteral(
        "INSERT INTO KORVA_PEC.PARAMETROS (CODIGO_EMPRESA, UTILIZA_DESCLASSIFICACAO_BANDA, "
        "DATA_EMISSAO_RELATORIO) VALUES (1, 1, 0), (2, 0, 1), (4, 0, 0)"));

    SqliteStatement line = prepare(
        "INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, "
        "TIPO_PROCESSO, SIF, LOCAL_PRODUCAO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (const Line &l : kLines)
        insert(line, {l.id, l.company, QLatin1String(l.description), l.active, QLatin1String(l.process),
                      l.sif ? QVariant(QLatin1String(l.sif)) : QVariant(),
                      l.place ? QVariant(QString::fromUtf8(l.place)) : QVariant()});

    // One call carries a whole script of inserts. The seven destinations and three control points
    // must keep the numbers of the Destination and ControlPoint enums.
    m_plant.exec(QStringLiteral(
        "INSERT INTO KORVA_PEC.IDADE (ID_IDADE, DESCRICAO) VALUES (1, 'DENTE DE LEITE'), "
        "(2, '2 DENTES'), (3, '4 DENTES'), (4, '6 DENTES'), (5, '8 DENTES');"
        "INSERT INTO KORVA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES "
        "(1, 'AUSENTE'), (2, 'ESCASSA'), (3, 'MEDIANA'), (4, 'UNIFORME'), (5, 'EXCESSIVA');"
        "INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA, "
        "MOTIVO_DESCLASSIFICACAO) VALUES (1, 'BOI', 0, NULL), (2, 'VACA', 0, NULL), "
        "(3, 'NOVILHA', 0, NULL), (4, 'TOURO', 0, NULL), "
        "(5, 'CONDENADO GRAXARIA', 1, 'CONDENADO - DESTINADO À GRAXARIA');"
        "INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, "
        "PRIORIDADE, ATIVO, CLASSIFICACAO_RASTREABILIDADE) VALUES "
        "(1, 'UE', 'UNIÃO EUROPEIA', 'P', 1, 1, 'S'), (2, 'CHN', 'CHINA', 'P', 2, 1, 'N'), "
        "(3, 'EUA', 'ESTADOS UNIDOS', 'P', 3, 1, 'N'), (4, 'CHL', 'CHILE', 'P', 4, 1, 'N'), "
        "(5, 'RUS', 'RÚSSIA', 'P', 5, 0, 'N'), (6, 'MI', 'MERCADO INTERNO', 'P', 9, 1, 'N'), "
        "(7, 'GRX', 'GRAXARIA', 'G', 99, 1, 'N');"
        "INSERT INTO KORVA_PEC.PONTO_CONTROLE (ID_PONTO_CONTROLE, SIGLA, DESCRICAO) VALUES "
        "(1, 'PH', 'MEDIÇÃO DE PH'), (2, 'TOI', 'TOALETE'), (3, 'INS', 'INSPEÇÃO FINAL');"
        "INSERT INTO KORVA_PEC.MOTIVO_DESCLASSIFICACAO (ID_MOTIVO_DESCLASSIFICACAO, CODIGO, "
        "DESCRICAO, ATIVO) VALUES (1, 101, 'PH ACIMA DE 5,8', 1), (2, 102, 'HEMATOMA', 1), "
        "(3, 103, 'CONTAMINAÇÃO GASTROINTESTINAL', 1), (4, 104, 'CONTUSÃO', 1), "
        "(5, 105, 'ABSCESSO', 1), (6, 106, 'FRATURA', 1), (7, 107, 'CONTAMINAÇÃO POR PELOS', 1), "
        "(8, 108, 'ESCORIAÇÃO', 1), (9, 109, 'TEMPERATURA ELEVADA', 1), "
        "(10, 110, 'CISTICERCOSE', 1), (11, 111, 'MIÍASE', 1), (12, 112, 'LESÃO VACINAL', 1), "
        "(13, 113, 'ARTRITE', 0);"
        "INSERT INTO KORVA_PEC.MOTIVO_DESCLASSIFICACAO_DESTINO (ID_MOTIVO_DESCLASSIFICACAO, "
        "ID_DESTINO_ABATE) VALUES (1, 1), (1, 2), (1, 3), (1, 4), (2, 1), (2, 3), (3, 1), (3, 2), "
        "(3, 3), (3, 4), (4, 1), (5, 1), (5, 2), (6, 3), (7, 2), (8, 1), (9, 4), (10, 1), (10, 2), "
        "(10, 3), (10, 4), (11, 1), (12, 1), (12, 3), (13, 2)"));
}

// Creates two warehouses per company, and for each slaughtering line its active chambers followed
// by one inactive and one of type E. Their ids are remembered in m_lineChambers for the openings.
void Generator::chambers()
{
    SqliteStatement warehouse = prepare(
        "INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) "
        "VALUES (?1, ?2, ?3)");
    SqliteStatement chamber = prepare(
        "INSERT INTO KORVA_MAT.CAMARA (ID_CAMARA, CODIGO_CAMARA, DESCRICAO, TIPO_CAMARA, ATIVO, "
        "CAPACIDADE) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    SqliteStatement address = prepare(
        "INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, "
        "CODIGO_ALMOXARIFADO, ID_CAMARA, DESCRICAO) VALUES (?1, ?2, ?3, ?4)");
    for (const Company &c : kCompanies) {
        insert(warehouse, {c.code * 10 + 1, c.code, QStringLiteral("CÂMARAS FRIAS")});
        insert(warehouse, {c.code * 10 + 2, c.code, QStringLiteral("EXPEDIÇÃO")});
    }
    // At least two more active chambers than openings in a day, so within a day no active chamber
    // is opened twice by the same line. Six openings give 8 chambers, ten give 12.
    const int perLine = std::max(m_options.openingsPerLineDay + 2, 8);
    int nextId = 1;
    int nextAddress = 1;
    QHash<int, int> nextCode;
    for (const Line &line : kLines) {
        if (!line.slaughters)
            continue;
        Chambers &set = m_lineChambers[line.id];
        int &code = nextCode[line.company];
        // The two extra rounds after the active chambers make the inactive one (k == perLine) and
        // the type E one (k == perLine + 1).
        for (int k = 0; k < perLine + 2; ++k) {
            const int id = nextId++;
            const int number = line.company * 100 + ++code;
            QString type = QStringLiteral("C");
            int active = 1;
            if (k == perLine) {
                active = 0;
                set.inactive = id;
            } else if (k == perLine + 1) {
                type = QStringLiteral("E");
                set.otherType = id;
            } else {
                set.active << id;
            }
            insert(chamber, {id, number, QStringLiteral("CÂMARA %1").arg(number), type, active,
                             type == QLatin1String("C") ? 180 : 400});
            // The last cooling chamber of each line has no warehouse address.
            if (k != perLine - 1)
                insert(address, {nextAddress++, line.company * 10 + (type == QLatin1String("E") ? 2 : 1),
                                 id, QStringLiteral("ENDEREÇO CÂMARA %1").arg(number)});
        }
    }
}

// Draws the cattle owners and their properties. It has to run before the first slaughterDay, which
// draws from 1 to m_owners and would otherwise divide by zero.
void Generator::owners()
{
    SqliteStatement owner = prepare(
        "INSERT INTO KORVA_PEC.PECUARISTA (ID_PECUARISTA, NOME, CPF_CNPJ) VALUES (?1, ?2, ?3)");
    SqliteStatement property = prepare(
        "INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME, "
        "MUNICIPIO, UF) VALUES (?1, ?2, ?3, ?4, ?5)");
    m_owners = 40;
    for (int i = 1; i <= m_owners; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(
            QString::fromUtf8(kFirstNames[m_random.below(int(std::size(kFirstNames)))]),
            QString::fromUtf8(kLastNames[m_random.below(int(std::size(kLastNames)))]));
        insert(owner, {i, name, QStringLiteral("%1.%2.%3-%4")
                                    .arg(100 + m_random.below(900))
                                    .arg(100 + m_random.below(900))
                                    .arg(100 + m_random.below(900))
                                    .arg(10 + m_random.below(90))});
    }
    m_properties = 60;
    for (int i = 1; i <= m_properties; ++i) {
        const auto &town = kTowns[m_random.below(int(std::size(kTowns)))];
        // Properties are dealt out in turn: 1 to 40 go to the owner of the same number, and 41 to
        // 60 to owners 1 to 20. slaughterDay depends on this rule to find a property that belongs
        // to the owner.
        insert(property, {i, (i - 1) % m_owners + 1,
                          QStringLiteral("FAZENDA %1").arg(QString::fromUtf8(
                              kFarmNames[m_random.below(int(std::size(kFarmNames)))]).toUpper()),
                          QString::fromUtf8(town[0]), QLatin1String(town[1])});
    }
}

// Produces one line's day from openings down to single pH readings. Parents are inserted before
// the rows that point at them: order, lot, DIA, record, then anomalies, weighing and readings.
void Generator::slaughterDay(const Line &line, int dayIndex, const QDate &day, bool busiestLineDay)
{
    // value() returns a copy, which the const reference keeps alive until the end of the method.
    const Chambers &chambers = m_lineChambers.value(line.id);
    // The key for both sequences. Lines of the same company share it, so the second line of a day
    // continues the numbers of the first.
    const QString companyDay = QStringLiteral("%1/%2").arg(line.company).arg(day.toString(Qt::ISODate));
    // The factor is chosen by the position in the run, not by the weekday, so it fits the weekdays
    // when the first day is a Monday. With 100 head and scale 2, index 4 gives 200 * 1.08 = 216.
    // At least one animal is made.
    const int head = std::max(1, int(std::lround(m_options.headPerLineDay * m_options.scale
                                                 * kDayFactor[size_t(dayIndex) % kDayFactor.size()])));
    const int openingCount = std::max(1, m_options.openingsPerLineDay);

    // Openings: the last of the day goes to a chamber the report leaves out (inactive on
    // even days, of another type on odd ones).
    QList<qint64> openings;
    for (int k = 0; k < openingCount; ++k) {
        int chamber = chambers.active.at(k % chambers.active.size());
        // With one or two openings the swap is skipped, so that a small run keeps its readings in
        // active chambers.
        if (k == openingCount - 1 && openingCount > 2)
            chamber = dayIndex % 2 == 0 ? chambers.inactive : chambers.otherType;
        const qint64 id = m_nextOpening++;
        // Minute 360 is 06:00. Openings start 25 minutes apart and close 20 hours later, so the
        // first one closes at 02:00 on the next day.
        insert(m_opening, {id, chamber, line.id, day, dateTime(day, 360 + k * 25),
                           dateTime(day, 360 + k * 25 + 20 * 60)});
        openings << id;
    }
    m_summary.openings += openingCount;

    int carcass = 0;
    int lotOfDay = 0;
    // The inner loop advances carcass, and a lot has at least one animal, so the loop ends exactly
    // at head.
    while (carcass < head) {
        ++lotOfDay;
        // A lot has 15 to 60 animals, capped by what is left and by a third of the day. The cap
        // makes sure that a day of two or more head has a second lot, which the unweighed case
        // needs: 100 head are capped at 33 a lot.
        const int lotSize = std::min({head - carcass, 15 + m_random.below(46), std::max(1, head / 3)});
        const qint64 order = m_nextOrder++;
        const int owner = 1 + m_random.below(m_owners);
        // Owners 1 to 20 have a second property.
        const int property = owner + m_owners <= m_properties && m_random.chance(0.5) ? owner + m_owners : owner;
        insert(m_order, {order, line.company, owner, property, day.addDays(-3)});
        const double pick = m_random.unit();
        // Lots go to UE in 60 percent of cases, to CHN in 25 and to MI in 15.
        const int destination = pick < 0.6 ? UE : pick < 0.85 ? CHN : MI;
        const qint64 lot = m_nextLot++;
        const int lotSequence = ++m_lotSequence[companyDay];
        insert(m_lot, {lot, order, lotSequence, day, destination, lotSize});
        // One lot of the busiest line-day was never weighed.
        const bool weighed = !(busiestLineDay && lotOfDay == 2);

        for (int inLot = 0; inLot < lotSize; ++inLot, ++carcass) {
            const qint64 record = m_nextRecord++;
            const int sequence = ++m_slaughterSequence[companyDay];
            // Counts within this line's day, unlike the sequence above, which is shared by the
            // company. Indexes 5, 7, 9 and 11 are fixed special cases, so a day needs 12 head to
            // show them all.
            const int indexOfDay = carcass;
            const double sexPick = m_random.unit();
            // About one animal in a hundred has no sex recorded. Its typification is then drawn
            // like that of a male.
            const QVariant sex = sexPick < 0.55 ? QVariant(QStringLiteral("M"))
                               : sexPick < 0.99 ? QVariant(QStringLiteral("F")) : QVariant();
            int typification = sex.toString() == QLatin1String("F") ? (m_random.chance(0.6) ? 2 : 3)
                                                                     : (m_random.chance(0.9) ? 1 : 4);
            if (m_random.chance(0.004))
                typification = kRenderingTypification;
            const QVariant age = m_random.chance(0.03) ? QVariant() : QVariant(1 + m_random.below(5));
            QVariant dia;
            if (m_random.chance(destination == UE ? 0.95 : 0.2)) {
                const qint64 diaId = m_nextDia++;
                // The number has 15 digits: the fixed 105 and two random groups of six,
                // zero-padded so that the length does not vary.
                insert(m_dia, {diaId, QStringLiteral("105%1%2")
                                          .arg(qint64(m_random.below(1000000)), 6, 10, QLatin1Char('0'))
                                          .arg(qint64(m_random.below(1000000)), 6, 10, QLatin1Char('0'))});
                dia = diaId;
            }
            // Built from the record id, so a tag repeats only after a million records. Record 42
            // becomes BR000042.
            const QString earTag = QStringLiteral("BR%1").arg(qint64(record % 1000000), 6, 10, QLatin1Char('0'));

            // pH of both sides of one animal move together.
            double phA = round2(std::clamp(m_random.normal(5.62, 0.13), 5.30, 6.60));
            double phB = round2(std::clamp(phA + m_random.normal(0.0, 0.04), 5.30, 6.60));
            // The values are overwritten after the draws, so this case takes the same number of
            // random values as an ordinary carcass.
            if (indexOfDay == 11) { // a carcass whose side B alone has a pH destination
                phA = 5.58;
                phB = 6.05;
            }
            const bool highA = phA > 5.8;
            const bool highB = phB > 5.8;

            struct Anomaly { int point; int reason; QVariant side; };
            QList<Anomaly> anomalies;
            if (highA)
                anomalies.append({PointPh, kReasonHighPh, QStringLiteral("A")});
            // Side B gets a row of its own, so an animal with both sides high has two anomalies
            // with the same reason.
            if (highB)
                anomalies.append({PointPh, kReasonHighPh, QStringLiteral("B")});
            // Records reasons 2 to 13, twelve rows without a side, which count against both halves
            // of the carcass.
            if (indexOfDay == 7) { // a list longer than the report's column
                for (int reason = 2; reason <= kReasonCount; ++reason)
                    anomalies.append({PointPh, reason, QVariant()});
            } else if (m_random.chance(0.05)) {
                const int count = 1 + m_random.below(2);
                for (int i = 0; i < count; ++i) {
                    const double s = m_random.unit();
                    // The side is A in 40 percent of cases, B in 40 and left NULL in 20. Two draws
                    // for one animal may give the same reason twice.
                    anomalies.append({PointPh, 2 + m_random.below(kReasonCount - 1),
                                      s < 0.4 ? QVariant(QStringLiteral("A"))
                                      : s < 0.8 ? QVariant(QStringLiteral("B")) : QVariant()});
                }
            }
            if (m_random.chance(0.05))
                anomalies.append({m_random.chance(0.5) ? PointToilette : PointFinal,
                                  2 + m_random.below(kReasonCount - 1), QVariant()});

            // A side conforms when its pH is not high and no pH-point anomaly names it or has a
            // NULL side. The anomaly list must be complete before this is called.
            auto sideConforms = [&](const char *side, bool high) {
                if (high)
                    return false;
                for (const Anomaly &a : anomalies)
                    if (a.point == PointPh && (a.side.isNull() || a.side.toString() == QLatin1String(side)))
                        return false;
                return true;
            };
            // An unclassified carcass keeps its pH values and anomalies, but its three results
            // stay NULL.
            const bool unclassified = indexOfDay == 9 || m_random.chance(0.008);
            const QVariant resultA = unclassified ? QVariant()
                                   : QVariant(sideConforms("A", highA) ? QStringLiteral("EX") : QStringLiteral("NC"));
            const QVariant resultB = unclassified ? QVariant()
                                   : QVariant(sideConforms("B", highB) ? QStringLiteral("EX") : QStringLiteral("NC"));
            // The carcass conforms only if both sides do: EX on side A and NC on side B give NC.
            QVariant result;
            if (!unclassified)
                result = (resultA.toString() == QLatin1String("EX") && resultB.toString() == QLatin1String("EX"))
                             ? QStringLiteral("EX") : QStringLiteral("NC");
            // Called once per side, so the two sides draw their quality independently, and either
            // can be NULL.
            auto finish = [&]() { return m_random.chance(0.02) ? QVariant() : QVariant(1 + m_random.below(5)); };
            // The two last values give a high side the destination MI whatever the destination of
            // its lot; a normal side has NULL there.
            insert(m_record, {record, lot, line.company, day, sequence, typification, dia, earTag, age,
                              sex, finish(), finish(), result,
                              highA ? QVariant(int(MI)) : QVariant(),
                              highB ? QVariant(int(MI)) : QVariant()});
            ++m_summary.carcasses;

            // Spreads the animals evenly from 06:00 to just before 16:00. Of 100 head, number 50
            // falls at 360 + 300 minutes, which is 11:00.
            const int minute = 360 + carcass * 600 / head;
            qint64 anomalyMinute = minute;
            // Anomalies are dated 24 hours after slaughter and one minute apart, so they keep the
            // order of the list when sorted by time.
            for (const Anomaly &a : anomalies)
                insert(m_anomaly, {m_nextAnomaly++, record, a.point, a.reason, a.side,
                                   dateTime(day, int(++anomalyMinute) + 24 * 60)});

            if (weighed) {
                const double weightA = round3(110.0 + m_random.unit() * 60.0);
                // In about one carcass of a hundred side B has no weighing, and then its number,
                // weight and quality are all NULL together.
                const bool sideBWeighed = !m_random.chance(0.01);
                const double weightB = round3(weightA + m_random.normal(0.0, 2.5));
                insert(m_weighing, {m_nextWeighing++, lot, record, 1, sideBWeighed ? QVariant(2) : QVariant(),
                                    weightA, sideBWeighed ? QVariant(weightB) : QVariant(),
                                    1 + m_random.below(5), sideBWeighed ? QVariant(1 + m_random.below(5)) : QVariant(),
                                    dateTime(day, minute + 40)});
            }

            // Shares the carcasses out over the openings in order. As carcass is below head, the
            // index stays below openingCount: of 100 head with 6 openings, number 50 goes to index
            // 3 and number 99 to index 5. The product is 64-bit so that large runs do not
            // overflow.
            const qint64 opening = openings.at(int(qint64(carcass) * openingCount / head));
            const int readMinute = 24 * 60 + minute;
            // Here the side is a number, 1 for A and 2 for B, whereas anomalies store the letters.
            insert(m_item, {m_nextItem++, opening, record, 1, phA, resultA, dateTime(day, readMinute)});
            insert(m_item, {m_nextItem++, opening, record, 2, phB, resultB, dateTime(day, readMinute + 1)});
            m_summary.readings += 2;
            // Two readings of one half carcass in one opening.
            if (indexOfDay == 5 || m_random.chance(0.003)) {
                // The repeated reading differs by 0.03 in pH and carries the result of the first
                // one, and it is counted in the summary as well.
                insert(m_item, {m_nextItem++, opening, record, 1, round2(phA + 0.03), resultA,
                                dateTime(day, readMinute + 2)});
                ++m_summary.readings;
            }
        }
    }
}

// Checks the options and the plant before the transaction starts, so a refusal leaves the database
// untouched. From begin() to commit() an error rolls everything back and is passed on to the
// caller.
DemoSummary Generator::run()
{
    if (m_options.scale < 1 || m_options.headPerLineDay < 1 || m_options.openingsPerLineDay < 1
        || m_options.days < 1)
        throw PlantError(QStringLiteral("Escala, cabeças, aberturas e dias devem ser ao menos 1"));
    // Any company row means the plant is in use, and the ids counted from 1 would collide with its
    // rows.
    if (m_plant.scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.EMPRESA")).toLongLong() > 0)
        throw PlantError(QStringLiteral("'%1' já tem dados de planta").arg(m_plant.path()));

    m_plant.begin();
    try {
        referenceData();
        chambers();
        owners();
        m_order = prepare("INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, "
                          "ID_PECUARISTA, ID_PROPRIEDADE_RURAL, DATA) VALUES (?1, ?2, ?3, ?4, ?5)");
        m_lot = prepare("INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, "
                        "DATA, ID_DESTINO_ABATE, QUANTIDADE) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        m_record = prepare("INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, "
                           "CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, ID_TIPIFICACAO, ID_DIA, "
                           "NUMERO_BRINCO, ID_IDADE, SEXO, ID_QUALIDADE, ID_QUALIDADE_B, "
                           "RESULTADO_CLASSIFICACAO, PROCEDENCIA_PH, PROCEDENCIA_PH_B) VALUES "
                           "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
        m_dia = prepare("INSERT INTO KORVA_PEC.DIA (ID_DIA, NUMERO_DIA) VALUES (?1, ?2)");
        m_weighing = prepare("INSERT INTO KORVA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, "
                             "ID_REGISTRO_ABATE, CARCACA1, CARCACA2, PESO1, PESO2, ID_QUALIDADE_CARCACA, "
                             "ID_QUALIDADE_CARCACA_B, DATA_HORA) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        m_opening = prepare("INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, "
                            "ID_CAMARA, ID_LINHA_PRODUCAO, DATA_ABATE, DATA_HORA_ABERTURA, "
                            "DATA_HORA_FECHAMENTO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        m_item = prepare("INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM "
                         "(ID_HISTORICO_ABERTURA_CAMARA_ITEM, ID_HISTORICO_ABERTURA_CAMARA, "
                         "ID_REGISTRO_ABATE, BANDA, VALOR_PH, RESULTADO_CLASSIFICACAO, DATA_HORA_LEITURA) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        m_anomaly = prepare("INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, "
                            "ID_REGISTRO_ABATE, ID_PONTO_CONTROLE, ID_MOTIVO_DESCLASSIFICACAO, BANDA, "
                            "DATA_HORA) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");

        // The busiest day is the one with the largest day factor among the days made.
        int busiestIndex = 0;
        // The strict comparison keeps the earliest day on a tie: in a run of 14 days indexes 4 and
        // 11 have the same factor, and 4 wins.
        for (int i = 0; i < m_options.days; ++i)
            if (kDayFactor[size_t(i) % kDayFactor.size()] > kDayFactor[size_t(busiestIndex) % kDayFactor.size()])
                busiestIndex = i;
        // Days are the outer loop, so running ids grow with the date across the lines.
        for (int i = 0; i < m_options.days; ++i) {
            const QDate day = m_options.firstDay.addDays(i);
            for (const Line &line : kLines)
                if (line.slaughters)
                    slaughterDay(line, i, day, i == busiestIndex && line.id == 1);
        }

        // Gives each user already in the table access to companies 1, 2 and 3. Company 4 is left
        // out, so it has data these grants do not open.
        SqliteStatement users = prepare("SELECT NOME FROM main.USUARIO ORDER BY NOME");
        while (users.step())
            for (int code : {1, 2, 3})
                m_plant.grantCompany(users.textValue(0), code);

        // Done before the commit so that no insert is still pending on the connection when the
        // transaction ends.
        for (SqliteStatement *statement : {&m_order, &m_lot, &m_record, &m_dia, &m_weighing,
                                           &m_opening, &m_item, &m_anomaly})
            statement->finalize();
        users.finalize();
        m_plant.commit();
        // Statistics for the planner: the report joins eight tables per chamber opening.
        m_plant.exec(QStringLiteral("ANALYZE"));
    } catch (...) {
        // If an early step threw, some of these were not prepared yet, so finalize() is also
        // called on empty statements here.
        for (SqliteStatement *statement : {&m_order, &m_lot, &m_record, &m_dia, &m_weighing,
                                           &m_opening, &m_item, &m_anomaly})
            statement->finalize();
        m_plant.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // These two count the whole tables, including the inactive line and lines without slaughter
    // data.
    m_summary.companies = int(std::size(kCompanies));
    m_summary.lines = int(std::size(kLines));
    // Read back from the stored rows, so it needs the inserts to be finished.
    m_summary.busiestDay = busiestSlaughterDay(m_plant);
    return m_summary;
}

} // namespace

DemoSummary generateDemo(PlantBuilder &plant, const DemoOptions &options)
{
    return Generator(plant, options).run();
}

// Counts readings per slaughter date over all companies and lines; on a tie the earliest date
// wins. A plant without readings leaves no date to parse, and the result is an invalid QDate.
QDate busiestSlaughterDay(PlantBuilder &plant)
{
    const QVariant day = plant.scalar(QStringLiteral(
        "SELECT H.DATA_ABATE FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H "
        "JOIN KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM I "
        "ON I.ID_HISTORICO_ABERTURA_CAMARA = H.ID_HISTORICO_ABERTURA_CAMARA "
        "GROUP BY H.DATA_ABATE ORDER BY COUNT(*) DESC, H.DATA_ABATE LIMIT 1"));
    // The first ten characters are the yyyy-MM-dd part, so a time after the date does no harm.
    return QDate::fromString(day.toString().left(10), Qt::ISODate);
}

namespace {

const auto kPrivateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A side file cut short on a full disk would hand the module a cut password, so each is
// written, flushed and synced completely or not at all.
void writePrivateFile(const QString &path, const QByteArray &bytes)
{
    // NewOnly refuses an existing file, so an old one is removed first. The new file is thus
    // created with the owner-only mode instead of keeping the permissions of the old one.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateMode))
        throw PlantError(QStringLiteral("Não foi possível gravar '%1': %2").arg(path, file.errorString()));
    // The order matters: flush() hands Qt's buffer to the system, and only then can fsync push it
    // to the disk. The handle is valid just while the file is open.
    const bool written =
        file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    // The message is taken before close(), which can change the error state of the file.
    const QString error = written ? QString() : file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // Removes the partial file, so a reader finds either the full content or no file.
        QFile::remove(path);
        throw PlantError(QStringLiteral("Não foi possível gravar '%1' por inteiro: %2")
                             .arg(path, error.isEmpty() ? file.errorString() : error));
    }
}

// The module settings as QSettings writes them (escaping the values), saved through
// writePrivateFile.
QByteArray settingsText(const QList<std::pair<QString, QString>> &values,
                        const QString &scratchPath)
{
    // QSettings writes to a path and not to memory, so the text takes a detour through a scratch
    // file that is read back and deleted.
    QFile::remove(scratchPath);
    {
        // Creates the empty file with owner-only permissions before QSettings puts passwords in
        // it. The block closes it again before QSettings opens the path.
        QFile scratch(scratchPath);
        if (!scratch.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateMode))
            throw PlantError(
                QStringLiteral("Não foi possível gravar '%1': %2").arg(scratchPath, scratch.errorString()));
    }
    QByteArray text;
    {
        // The settings object is gone before the scratch file is removed, so its destructor cannot
        // write to the path afterwards.
        QSettings settings(scratchPath, QSettings::IniFormat);
        for (const auto &[key, value] : values)
            settings.setValue(key, value);
        // Without this the values might still be in memory when the file is read below. It also
        // brings status() up to date.
        settings.sync();
        if (settings.status() == QSettings::NoError) {
            QFile scratch(scratchPath);
            if (scratch.open(QIODevice::ReadOnly))
                text = scratch.readAll();
        }
    }
    QFile::remove(scratchPath);
    // An empty text covers each failure above, whether in writing or in reading back.
    if (text.isEmpty())
        throw PlantError(QStringLiteral("Não foi possível gravar '%1'").arg(scratchPath));
    return text;
}

} // namespace

// For a local SQLite plant the server name is the absolute path of the database file, so the
// result does not depend on the working directory of the reader.
void writeConnectionFiles(const QString &path, const PlantAccount &account, double defaultCompany)
{
    writeConnectionFiles(path, QFileInfo(path).absoluteFilePath(), QStringLiteral("QSQLITE"), account, defaultCompany);
}

// For a PostgreSQL plant the path just names the side files, and the connection string takes the
// place of the server name.
void writeServerConnectionFiles(const QString &path, const QString &clientConnInfo,
                                const PlantAccount &account, double defaultCompany, int roleRounds)
{
    writeConnectionFiles(path, clientConnInfo, QStringLiteral("QPSQL"), account, defaultCompany,
                         roleRounds);
}

void writeConnectionFiles(const QString &path, const QString &serverName, const QString &driver,
                          const PlantAccount &account, double defaultCompany, int roleRounds)
{
    // The params file holds one key per line, so a line break in a value would start a new entry.
    // The check comes before any file is touched. The role password is not checked because
    // QSettings escapes it.
    for (const QString &value : {account.userName, account.password, serverName})
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
            throw PlantError(QStringLiteral("Um nome de usuário ou senha não pode ter quebra de linha"));
    const QString mainPath = QFileInfo(path).absoluteFilePath();
    const QString paramsPath = mainPath + QStringLiteral(".params");
    const QString settingsPath = mainPath + QStringLiteral(".settings");
    // The four texts go into a single arg() call, which replaces the markers in one pass. Chained
    // calls would also replace a %2 that happens to be part of a password.
    const QString params =
        QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\n"
                       "DEFAULT COMPANY=%4\r\n")
            .arg(serverName, account.userName, account.password, QString::number(defaultCompany));
    // One key per line of the module settings; new settings are further rows.
    QList<std::pair<QString, QString>> settings = {
        {QStringLiteral("role/password"), account.rolePassword},
        {QStringLiteral("database/driver"), driver},
        // The demo plant is Brazilian: its reports read the same from a cron job.
        {QStringLiteral("format/locale"), QStringLiteral("pt_BR")},
    };
    // The fewest PBKDF2 rounds the module accepts from a server for the role: the plant's
    // own, so that an impostor asking for fewer gets no proof to test guesses against.
    if (roleRounds > 0)
        settings.append({QStringLiteral("role/min_rounds"), QString::number(roleRounds)});
    try {
        writePrivateFile(paramsPath, params.toLocal8Bit());
        // The settings text is built in full before writePrivateFile removes the old file.
        writePrivateFile(settingsPath,
                         settingsText(settings, settingsPath + QStringLiteral(".new")));
    } catch (...) {
        // The two files belong together, so if either fails both are removed, and a pair from an
        // earlier call is not kept.
        QFile::remove(paramsPath);
        QFile::remove(settingsPath);
        throw;
    }
}

} // namespace hostdb
