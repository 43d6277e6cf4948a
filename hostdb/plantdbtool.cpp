// r10-plantdb: creates the embedded plant database and answers questions about it.

#include "hostdb/demogenerator.h"
#include "hostdb/plantbuilder.h"
#include "hostdb/serverplant.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// One stream for the whole process keeps the buffered output in order. Text written without
// Qt::endl or Qt::flush, such as the usage, goes out at the latest when the stream is destroyed at
// exit.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// This buffer is separate from that of out(), so prompts and warnings are flushed explicitly where
// they must be seen at once.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Goes to standard output for --help and to standard error for a wrong command line. It is written
// by hand and replaces the parser's own help, so changes to the options in main(), to the defaults
// or to the exit codes have to be repeated here.
const char *const kUsage =
    "Uso:\n"
    "  r10-plantdb create CAMINHO [--demo] [--scale N] [--seed S] [--heads N] [--force]\n"
    "                             [--user NOME] [--password S] [--role-password S]\n"
    "                             [--kdf-iterations N] [--server CONNINFO]\n"
    "                             [--connection-limit N]\n"
    "  r10-plantdb demo-date CAMINHO\n"
    "  r10-plantdb attach-sql CAMINHO\n"
    "  r10-plantdb --help | --version\n"
    "\n"
    "create      cria o banco da planta CAMINHO, com um arquivo por esquema ao lado\n"
    "            (CAMINHO.KORVA, CAMINHO.KORVA_PEC, ...). Com --demo preenche a planta de\n"
    "            demonstração e grava CAMINHO.params (parâmetros de conexão) e\n"
    "            CAMINHO.settings (configurações do módulo); usuário, senha e senha do\n"
    "            papel passam a ser os da demonstração: DEMO, demo-r10 e korva-role-demo.\n"
    "            Senhas dadas como opções ficam visíveis a todos os usuários da máquina na\n"
    "            lista de processos: prefira as variáveis de ambiente R10_PLANTDB_PASSWORD\n"
    "            e R10_PLANTDB_ROLE_PASSWORD, ou omita-as e digite-as quando pedidas no\n"
    "            terminal.\n"
    "            Com --server a planta vai para esse banco PostgreSQL (uma conexão libpq\n"
    "            de um superusuário); CAMINHO nomeia então só CAMINHO.params e\n"
    "            CAMINHO.settings. --connection-limit limita as sessões simultâneas de\n"
    "            cada usuário da planta no servidor (padrão: uma parte de max_connections\n"
    "            que deixa lugar para todos os outros usuários).\n"
    "            Fora de --demo a senha do papel precisa ter ao menos 12 caracteres e não\n"
    "            conter o nome do usuário nem palavras da planta (korva, papel, senha...).\n"
    "demo-date   mostra o dia de abate com mais leituras de pH (dd/mm/aaaa).\n"
    "attach-sql  mostra os comandos ATTACH que abrem todos os esquemas no shell do sqlite3.\n"
    "\n"
    "Opções:\n"
    "  --demo                 preenche a planta de demonstração (determinística)\n"
    "  --scale N              multiplica o volume do dia por N\n"
    "  --seed S               semente dos dados de demonstração\n"
    "  --heads N              cabeças por linha de produção e dia (1500)\n"
    "  --force                substitui um banco da planta existente\n"
    "  --user NOME            nome do usuário\n"
    "  --password S           senha do usuário (visível na lista de processos)\n"
    "  --role-password S      senha do papel KORVA_USER (visível na lista de processos)\n"
    "  --kdf-iterations N     rodadas do PBKDF2 das senhas\n"
    "  --server CONNINFO      cria a planta nesse banco PostgreSQL\n"
    "  --connection-limit N   sessões simultâneas por usuário no servidor\n"
    "  --help, --version      esta ajuda; a versão\n"
    "\n"
    "Código de saída:\n"
    "  0  concluído\n"
    "  1  o banco da planta não pôde ser criado ou lido (a mensagem diz por quê)\n"
    "  2  linha de comando errada\n";

// A wrong command line: exit status 2, as the usage says, not the 1 of a plant that
// could not be made.
class UsageError : public hostdb::PlantError
{
public:
    using hostdb::PlantError::PlantError;
};

// Callers pass the default already held in their options struct, so an absent option leaves it
// unchanged. "abc", "2.5" and numbers beyond int fail the conversion; "0" converts but is refused
// by the lower bound.
int positiveOption(const QCommandLineParser &parser, const QString &name, int fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 1)
        throw UsageError(QStringLiteral("--%1 pede um número inteiro de pelo menos 1, não '%2'")
                             .arg(name, parser.value(name)));
    return value;
}

// The parser's complaint in the operator's language: Qt words it in English.
QString commandLineError(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList names;
        // A one-letter name gets one dash and a longer one two: "x" is shown as "-x" and "foo" as
        // "--foo".
        for (const QString &name : unknown)
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        return QStringLiteral("opção desconhecida: %1").arg(names.join(QStringLiteral(", ")));
    }
    // With no unknown option, the only source is Qt's text, which quotes the option. In "Missing
    // value after '--user'." the quotes are at 20 and 27, so six characters from 21 give "--user".
    // Without a pair of quotes the whole text is used.
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(QLatin1Char('\''));
    const qsizetype close = text.lastIndexOf(QLatin1Char('\''));
    const QString option = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : text;
    // These tests rely on Qt's English wording. Any other wording ends in the general message
    // below, which still shows the option or the full text.
    if (text.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("falta o valor da opção '%1'").arg(option);
    if (text.startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("a opção '%1' não leva valor").arg(option);
    return QStringLiteral("não foi possível ler a linha de comando (%1)").arg(option);
}

// Reads one line from the terminal without echoing it; empty when there is no terminal.
QString askOnTerminal(const QString &question)
{
    // Piped or redirected input is not read as a password; the caller sees an empty answer and
    // reports the missing secret.
    if (!isatty(STDIN_FILENO))
        return {};
    // The prompt must be flushed, or it could stay in the buffer while getline waits.
    err() << question << Qt::flush;
    termios saved{};
    // If the terminal's settings can't be read, they are neither changed nor restored, and the
    // line is read with echo as it stands.
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input not yet read, so keys pressed before the prompt don't end
        // up in the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    // The line comes without its newline. End of input leaves it empty, which counts as no answer.
    std::getline(std::cin, line);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The operator's Enter was not echoed, so the line break is written here.
    err() << Qt::endl;
    return QString::fromLocal8Bit(line);
}

// Sources are tried in a fixed order: option, environment variable, demo default, terminal. An
// option or variable therefore wins over the default even with --demo, and a demo run never stops
// to ask.
QString secret(const QCommandLineParser &parser, const QString &option, const char *environment,
               const QString &demoDefault, bool demo)
{
    if (parser.isSet(option))
        return parser.value(option);
    const QString fromEnvironment = qEnvironmentVariable(environment);
    // A variable that is set but empty counts as absent, and the search goes on.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (demo)
        return demoDefault;
    // The option's name doubles as the prompt, for example "role-password: ".
    const QString typed = askOnTerminal(QStringLiteral("%1: ").arg(option));
    if (!typed.isEmpty())
        return typed;
    throw hostdb::PlantError(
        QStringLiteral("--%1 é obrigatória sem --demo (ou %2, ou um terminal onde "
                       "digitá-la)")
            .arg(option, QLatin1String(environment)));
}

// The role password guards every plant reading, and whoever holds the server's key (a
// DBA, a stolen backup) or a proof with its nonce can test guesses offline at the PBKDF2
// rate: a password found in a dictionary of the plant's own words falls in seconds.
void checkRolePassword(const QString &password, const QString &userName)
{
    // The length is tested before the words, so a short password gets the length message even if
    // it also contains a listed word.
    constexpr int kMinimumLength = 12;
    if (password.size() < kMinimumLength)
        throw hostdb::PlantError(
            QStringLiteral("A senha do papel KORVA_USER tem %1 caracteres e precisa de pelo menos "
                           "%2: quem obtiver a chave do servidor ou uma prova testa senhas "
                           "curtas em segundos")
                .arg(password.size())
                .arg(kMinimumLength));
    // Folding case lets "KORVA" match "korva". Accents remain, which is why the list holds both
    // "carcaca" and "carcaça". New entries must be in lower case to match at all.
    const QString folded = password.toCaseFolded();
    QStringList words = {
        QStringLiteral("korva"),    QStringLiteral("papel"),  QStringLiteral("senha"),
        QStringLiteral("password"), QStringLiteral("role"),   QStringLiteral("r10"),
        QStringLiteral("frigori"),  QStringLiteral("abate"),  QStringLiteral("carcaca"),
        QStringLiteral("carcaça"),  QStringLiteral("123456"), QStringLiteral("demo")};
    // A name of one or two letters is left out, since it would turn up by chance in many good
    // passwords.
    if (userName.trimmed().size() >= 3)
        words << userName.trimmed().toCaseFolded();
    // Words match anywhere in the password: "Frigorifico-77" is refused for "frigori", and
    // "Amor1044-azul" for the "r10" inside it.
    for (const QString &word : std::as_const(words))
        if (folded.contains(word))
            throw hostdb::PlantError(
                QStringLiteral("A senha do papel KORVA_USER contém \"%1\", uma palavra da planta "
                               "ou o nome do usuário, que um dicionário tenta primeiro: escolha "
                               "outra")
                    .arg(word));
}

// Settles the account and checks all numeric options before anything is built, so a bad number
// leaves no files behind. Then it builds the plant file, fills it for a demo, publishes it if a
// server is given, and reports. Connection files are written for a demo only.
int create(const QCommandLineParser &parser, const QString &path)
{
    const bool demo = parser.isSet(QStringLiteral("demo"));
    hostdb::PlantAccount account;
    // A given --user also replaces the demo name.
    account.userName = parser.isSet(QStringLiteral("user")) ? parser.value(QStringLiteral("user"))
                       : demo                               ? hostdb::DemoDefaults::userName()
                                                            : QString();
    if (account.userName.isEmpty())
        throw UsageError(QStringLiteral("--user é obrigatório sem --demo"));
    account.password = secret(parser, QStringLiteral("password"), "R10_PLANTDB_PASSWORD",
                              hostdb::DemoDefaults::password(), demo);
    account.rolePassword =
        secret(parser, QStringLiteral("role-password"), "R10_PLANTDB_ROLE_PASSWORD",
               hostdb::DemoDefaults::rolePassword(), demo);
    // The documented demo role password could not pass, as "korva-role-demo" contains "korva", so
    // the check is limited to plants made without --demo.
    if (!demo)
        checkRolePassword(account.rolePassword, account.userName);

    hostdb::CreateOptions options;
    options.overwrite = parser.isSet(QStringLiteral("force"));
    options.kdfIterations =
        positiveOption(parser, QStringLiteral("kdf-iterations"), options.kdfIterations);
    hostdb::PublishOptions publishOptions;
    // --force covers both backends: the files at the path and the plant on the server.
    publishOptions.replace = options.overwrite;
    publishOptions.connectionLimit =
        positiveOption(parser, QStringLiteral("connection-limit"), publishOptions.connectionLimit);
    hostdb::DemoOptions demoOptions;
    // The demo numbers are checked even without --demo, where they have no further effect.
    demoOptions.scale = positiveOption(parser, QStringLiteral("scale"), demoOptions.scale);
    demoOptions.headPerLineDay =
        positiveOption(parser, QStringLiteral("heads"), demoOptions.headPerLineDay);
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        // Zero is a valid seed, so positiveOption doesn't fit here. Negative numbers and values
        // above 4294967295 fail the conversion.
        demoOptions.seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("--seed pede um número inteiro, não '%1'")
                                 .arg(parser.value(QStringLiteral("seed"))));
    }

    QElapsedTimer timer;
    // Started after the password prompts, so the time reported at the end doesn't include typing.
    timer.start();
    const QString server = parser.value(QStringLiteral("server"));
    // A server plant is built as a file first, so that both backends get the same rows.
    QTemporaryDir scratch;
    // The scratch folder deletes itself when it goes out of scope. It is declared before the plant
    // and so is destroyed after it, when the database handle is already closed.
    const QString filePath = server.isEmpty() ? path : scratch.filePath(QStringLiteral("plant.db"));
    if (!server.isEmpty() && !scratch.isValid())
        throw hostdb::PlantError(QStringLiteral("Não foi possível criar uma pasta temporária"));
    // The lambda lets the plant be initialised directly from a try block; PlantBuilder has no
    // public default constructor to declare it with first.
    hostdb::PlantBuilder plant = [&] {
        try {
            // The scratch file may always be overwritten. Whether an existing plant on the server
            // may be replaced is decided by publishOptions.replace instead.
            return hostdb::PlantBuilder::create(
                filePath, account,
                server.isEmpty() ? options : hostdb::CreateOptions{true, options.kdfIterations});
        } catch (const hostdb::PlantError &error) {
            // The hint depends on the ending of the message thrown by PlantBuilder::create. If
            // that wording changes, the error still gets through, but without the advice about
            // --force.
            if (!options.overwrite && error.message().endsWith(QStringLiteral("já existe")))
                throw hostdb::PlantError(error.message() +
                                         QStringLiteral(" (use --force para substituí-lo)"));
            throw;
        }
    }();
    // The counts stay at zero without --demo, and that case returns before they are printed.
    hostdb::DemoSummary summary;
    if (demo)
        summary = hostdb::generateDemo(plant, demoOptions);
    if (!server.isEmpty()) {
        publishOptions.warning = [](const QString &text) {
            err() << "Aviso: " << text << Qt::endl;
        };
        if (demo)
            err() << "Aviso: a planta de demonstração vai para o servidor com as senhas "
                     "documentadas da demonstração (usuário DEMO, papel KORVA_USER): quem ler "
                     "hostdb/README.md as conhece. Não a publique onde houver dados de verdade."
                  << Qt::endl;
        // Publishing works from the open builder, so the plant is closed only afterwards.
        hostdb::ServerPlant::publish(plant, server, publishOptions);
        plant.close();
        // The rounds passed on are the ones the role's hash was created with above.
        if (demo)
            hostdb::writeServerConnectionFiles(path, hostdb::ServerPlant::clientConnInfo(server),
                                               account, hostdb::DemoDefaults::defaultCompany(),
                                               options.kdfIterations);
    }
    if (!demo) {
        out() << "Banco da planta criado "
              << (server.isEmpty() ? plant.path() : QStringLiteral("no servidor"))
              << " para o usuário " << account.userName.toUpper() << Qt::endl;
        return 0;
    }
    // A server plant was already closed and given its connection files above. For a file plant,
    // the database is closed before its connection files are written.
    if (server.isEmpty()) {
        plant.close();
        hostdb::writeConnectionFiles(path, account, hostdb::DemoDefaults::defaultCompany());
    }
    // The elapsed milliseconds are shown as seconds with two decimals: 1500 becomes "1.50".
    out() << "Planta de demonstração criada "
          << (server.isEmpty() ? QFileInfo(path).absoluteFilePath() : QStringLiteral("no servidor"))
          << ": " << summary.companies << " empresas, " << summary.lines << " linhas de produção, "
          << summary.openings << " aberturas de câmara, " << summary.carcasses << " carcaças, "
          << summary.readings << " leituras de pH; dia de maior abate "
          << summary.busiestDay.toString(QStringLiteral("dd/MM/yyyy")) << " ("
          << QString::number(double(timer.elapsed()) / 1000.0, 'f', 2) << " s)" << Qt::endl;
    return 0;
}

int run(QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    // Each command takes exactly one path, so anything but two positional arguments gets the usage
    // and status 2.
    if (args.size() != 2) {
        err() << kUsage;
        return 2;
    }
    const QString command = args.at(0);
    const QString path = args.at(1);
    if (command == QLatin1String("create"))
        return create(parser, path);
    if (command == QLatin1String("demo-date")) {
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::open(path);
        const QDate day = hostdb::busiestSlaughterDay(plant);
        // An invalid date means there is no day to show. It is reported as a plant error with
        // status 1, so scripts don't receive an empty line as a date.
        if (!day.isValid())
            throw hostdb::PlantError(QStringLiteral("'%1' não tem dia de abate").arg(path));
        out() << day.toString(QStringLiteral("dd/MM/yyyy")) << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("attach-sql")) {
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::open(path); // refuses a stranger
        for (const QString &schema : hostdb::schemaNames()) {
            // The builder's path is absolute, so the printed commands work from any directory.
            QString file = hostdb::schemaFilePath(plant.path(), schema);
            // SQL writes a quote inside a string as two: "/tmp/d'oeste.KORVA" becomes
            // "/tmp/d''oeste.KORVA".
            file.replace(QLatin1Char('\''), QStringLiteral("''"));
            // All the statements go on one line, which is ended after the loop. The catalogue
            // itself is not among them; it is the file to open first in the shell.
            out() << "ATTACH DATABASE '" << file << "' AS " << schema << ";";
        }
        out() << Qt::endl;
        return 0;
    }
    err() << "Comando desconhecido '" << command << "'\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("r10-plantdb"));
    // R10_VERSION must be a string literal: it is wrapped here and joined to another literal in
    // the version output below.
    QCoreApplication::setApplicationVersion(QStringLiteral(R10_VERSION));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("create, demo-date ou attach-sql"));
    parser.addPositionalArgument(QStringLiteral("path"),
                                 QStringLiteral("o arquivo do banco da planta"));
    // Entries with a value name as their last string expect a value; the others are plain
    // switches. The names must match the strings that create() passes to isSet and value.
    parser.addOptions({
        {QStringLiteral("demo"), QStringLiteral("Preenche a planta de demonstração.")},
        {QStringLiteral("scale"), QStringLiteral("Multiplica o volume do dia por N."),
         QStringLiteral("N")},
        {QStringLiteral("seed"), QStringLiteral("Semente dos dados de demonstração."),
         QStringLiteral("S")},
        {QStringLiteral("heads"), QStringLiteral("Cabeças por linha e dia (1500)."),
         QStringLiteral("N")},
        {QStringLiteral("force"), QStringLiteral("Substitui um banco da planta existente.")},
        {QStringLiteral("user"), QStringLiteral("Nome do usuário."), QStringLiteral("NAME")},
        {QStringLiteral("password"),
         QStringLiteral("Senha do usuário (visível na lista de processos)."), QStringLiteral("P")},
        {QStringLiteral("role-password"),
         QStringLiteral("Senha do papel KORVA_USER (visível na lista de processos)."),
         QStringLiteral("P")},
        {QStringLiteral("kdf-iterations"), QStringLiteral("Rodadas do PBKDF2 das senhas."),
         QStringLiteral("N")},
        {QStringLiteral("server"), QStringLiteral("Cria a planta nesse banco PostgreSQL."),
         QStringLiteral("CONNINFO")},
        {QStringLiteral("connection-limit"),
         QStringLiteral("Sessões simultâneas por usuário no servidor (32)."), QStringLiteral("N")},
    });
    // parse() only reports its result, whereas process() would print Qt's own text and exit. That
    // leaves the wording and the exit status to this function, along with --help and --version.
    if (!parser.parse(app.arguments())) {
        err() << "r10-plantdb: linha de comando inválida: " << commandLineError(parser) << "\n"
              << kUsage;
        return 2;
    }
    // Answered before run(), which would reject a command line without a command and a path.
    if (parser.isSet(QStringLiteral("help"))) {
        out() << kUsage;
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "r10-plantdb " R10_VERSION << Qt::endl;
        return 0;
    }
    // Status 1 stands unless run() returns or a usage error changes it, so the PlantError handler
    // only prints.
    int exitCode = 1;
    try {
        exitCode = run(parser);
    } catch (const UsageError &error) {
        err() << "r10-plantdb: " << error.message() << Qt::endl;
        exitCode = 2;
    } catch (const hostdb::PlantError &error) {
        err() << "r10-plantdb: " << error.message() << Qt::endl;
    }
    return exitCode;
}
