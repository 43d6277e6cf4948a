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

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

const char *const kUsage =
    "Usage:\n"
    "  r10-plantdb create PATH [--demo] [--scale N] [--seed S] [--heads N] [--force]\n"
    "                          [--user NAME] [--password P] [--role-password P]\n"
    "                          [--kdf-iterations N] [--server CONNINFO]\n"
    "                          [--connection-limit N]\n"
    "  r10-plantdb demo-date PATH\n"
    "  r10-plantdb attach-sql PATH\n"
    "  r10-plantdb --help | --version\n"
    "\n"
    "create      creates the plant database PATH with one file per schema beside it\n"
    "            (PATH.KORVA, PATH.KORVA_PEC, ...). With --demo it fills the demo plant and\n"
    "            writes PATH.params (connection parameters) and PATH.settings (module\n"
    "            settings); user, password and role password then default to the demo\n"
    "            values DEMO, demo-r10 and korva-role-demo.\n"
    "            Passwords given as options are visible to every user of the machine in\n"
    "            the process list: prefer the environment variables R10_PLANTDB_PASSWORD\n"
    "            and R10_PLANTDB_ROLE_PASSWORD, or leave them out and type them when\n"
    "            asked on the terminal.\n"
    "            With --server the plant goes into that PostgreSQL database instead (a\n"
    "            libpq connection string naming a role that may create roles and\n"
    "            schemas); PATH then names only PATH.params and PATH.settings.\n"
    "            --connection-limit caps the sessions each plant login may hold at once\n"
    "            on the server (default 32).\n"
    "demo-date   prints the slaughter day with the most pH readings (dd/mm/yyyy).\n"
    "attach-sql  prints the ATTACH statements that open every schema in the sqlite3 shell.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  the plant database could not be created or read (the message says why)\n"
    "  2  wrong command line\n";

int positiveOption(const QCommandLineParser &parser, const QString &name, int fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 1)
        throw hostdb::PlantError(
            QStringLiteral("--%1 needs a whole number of at least 1").arg(name));
    return value;
}

// Reads one line from the terminal without echoing it; empty when there is no terminal.
QString askOnTerminal(const QString &question)
{
    if (!isatty(STDIN_FILENO))
        return {};
    err() << question << Qt::flush;
    termios saved{};
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    std::getline(std::cin, line);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    err() << Qt::endl;
    return QString::fromLocal8Bit(line);
}

QString secret(const QCommandLineParser &parser, const QString &option, const char *environment,
               const QString &demoDefault, bool demo)
{
    if (parser.isSet(option))
        return parser.value(option);
    const QString fromEnvironment = qEnvironmentVariable(environment);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (demo)
        return demoDefault;
    const QString typed = askOnTerminal(QStringLiteral("%1: ").arg(option));
    if (!typed.isEmpty())
        return typed;
    throw hostdb::PlantError(
        QStringLiteral("--%1 is required without --demo (or %2, or a terminal to "
                       "type it on)")
            .arg(option, QLatin1String(environment)));
}

int create(const QCommandLineParser &parser, const QString &path)
{
    const bool demo = parser.isSet(QStringLiteral("demo"));
    hostdb::PlantAccount account;
    account.userName = parser.isSet(QStringLiteral("user")) ? parser.value(QStringLiteral("user"))
                       : demo                               ? hostdb::DemoDefaults::userName()
                                                            : QString();
    if (account.userName.isEmpty())
        throw hostdb::PlantError(QStringLiteral("--user is required without --demo"));
    account.password = secret(parser, QStringLiteral("password"), "R10_PLANTDB_PASSWORD",
                              hostdb::DemoDefaults::password(), demo);
    account.rolePassword =
        secret(parser, QStringLiteral("role-password"), "R10_PLANTDB_ROLE_PASSWORD",
               hostdb::DemoDefaults::rolePassword(), demo);

    hostdb::CreateOptions options;
    options.overwrite = parser.isSet(QStringLiteral("force"));
    options.kdfIterations =
        positiveOption(parser, QStringLiteral("kdf-iterations"), options.kdfIterations);
    hostdb::PublishOptions publishOptions;
    publishOptions.replace = options.overwrite;
    publishOptions.connectionLimit =
        positiveOption(parser, QStringLiteral("connection-limit"), publishOptions.connectionLimit);
    hostdb::DemoOptions demoOptions;
    demoOptions.scale = positiveOption(parser, QStringLiteral("scale"), demoOptions.scale);
    demoOptions.headPerLineDay =
        positiveOption(parser, QStringLiteral("heads"), demoOptions.headPerLineDay);
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        demoOptions.seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            throw hostdb::PlantError(QStringLiteral("--seed needs a whole number"));
    }

    QElapsedTimer timer;
    timer.start();
    const QString server = parser.value(QStringLiteral("server"));
    // A server plant is built as a file first, so that both backends get the same rows.
    QTemporaryDir scratch;
    const QString filePath = server.isEmpty() ? path : scratch.filePath(QStringLiteral("plant.db"));
    if (!server.isEmpty() && !scratch.isValid())
        throw hostdb::PlantError(QStringLiteral("Cannot create a temporary folder"));
    hostdb::PlantBuilder plant = [&] {
        try {
            return hostdb::PlantBuilder::create(
                filePath, account,
                server.isEmpty() ? options : hostdb::CreateOptions{true, options.kdfIterations});
        } catch (const hostdb::PlantError &error) {
            if (!options.overwrite && error.message().endsWith(QLatin1String("already exists")))
                throw hostdb::PlantError(error.message() +
                                         QStringLiteral(" (use --force to replace it)"));
            throw;
        }
    }();
    hostdb::DemoSummary summary;
    if (demo)
        summary = hostdb::generateDemo(plant, demoOptions);
    if (!server.isEmpty()) {
        hostdb::ServerPlant::publish(plant, server, publishOptions);
        plant.close();
        if (demo)
            hostdb::writeServerConnectionFiles(path, hostdb::ServerPlant::clientConnInfo(server),
                                               account, hostdb::DemoDefaults::defaultCompany());
    }
    if (!demo) {
        out() << "Created the plant database "
              << (server.isEmpty() ? plant.path() : QStringLiteral("on the server")) << " for user "
              << account.userName.toUpper() << Qt::endl;
        return 0;
    }
    if (server.isEmpty()) {
        plant.close();
        hostdb::writeConnectionFiles(path, account, hostdb::DemoDefaults::defaultCompany());
    }
    out() << "Created the demo plant "
          << (server.isEmpty() ? QFileInfo(path).absoluteFilePath()
                               : QStringLiteral("on the server"))
          << ": " << summary.companies << " companies, " << summary.lines << " production lines, "
          << summary.openings << " chamber openings, " << summary.carcasses << " carcasses, "
          << summary.readings << " pH readings; busiest day "
          << summary.busiestDay.toString(QStringLiteral("dd/MM/yyyy")) << " ("
          << QString::number(double(timer.elapsed()) / 1000.0, 'f', 2) << " s)" << Qt::endl;
    return 0;
}

int run(QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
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
        if (!day.isValid())
            throw hostdb::PlantError(QStringLiteral("'%1' holds no slaughter day").arg(path));
        out() << day.toString(QStringLiteral("dd/MM/yyyy")) << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("attach-sql")) {
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::open(path); // refuses a stranger
        for (const QString &schema : hostdb::schemaNames()) {
            QString file = hostdb::schemaFilePath(plant.path(), schema);
            file.replace(QLatin1Char('\''), QStringLiteral("''"));
            out() << "ATTACH DATABASE '" << file << "' AS " << schema << ";";
        }
        out() << Qt::endl;
        return 0;
    }
    err() << "Unknown command '" << command << "'\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("r10-plantdb"));
    QCoreApplication::setApplicationVersion(QStringLiteral(R10_VERSION));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("create, demo-date or attach-sql"));
    parser.addPositionalArgument(QStringLiteral("path"), QStringLiteral("the plant database file"));
    parser.addOptions({
        {QStringLiteral("demo"), QStringLiteral("Fill the deterministic demo plant.")},
        {QStringLiteral("scale"), QStringLiteral("Multiply the day's volume by N."),
         QStringLiteral("N")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the demo data."), QStringLiteral("S")},
        {QStringLiteral("heads"), QStringLiteral("Head per production line and day (1500)."),
         QStringLiteral("N")},
        {QStringLiteral("force"), QStringLiteral("Replace an existing plant database.")},
        {QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("NAME")},
        {QStringLiteral("password"),
         QStringLiteral("The user's password (visible in the process list)."), QStringLiteral("P")},
        {QStringLiteral("role-password"),
         QStringLiteral("Password of the role KORVA_USER (visible in the process list)."),
         QStringLiteral("P")},
        {QStringLiteral("kdf-iterations"), QStringLiteral("PBKDF2 rounds of the password hashes."),
         QStringLiteral("N")},
        {QStringLiteral("server"), QStringLiteral("Build the plant in this PostgreSQL database."),
         QStringLiteral("CONNINFO")},
        {QStringLiteral("connection-limit"),
         QStringLiteral("Sessions at once per plant login on the server (32)."),
         QStringLiteral("N")},
    });
    if (!parser.parse(app.arguments())) {
        err() << parser.errorText() << "\n" << kUsage;
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << kUsage;
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "r10-plantdb " R10_VERSION << Qt::endl;
        return 0;
    }
    int exitCode = 1;
    try {
        exitCode = run(parser);
    } catch (const hostdb::PlantError &error) {
        err() << "r10-plantdb: " << error.message() << Qt::endl;
    }
    return exitCode;
}
