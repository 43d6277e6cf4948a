/*
 * Builds a plant database as one catalogue file plus one file per schema, and opens or edits an
 * existing one through a single SQLite handle. Creation fills each schema file through its own
 * short-lived handle, then writes the catalogue in one transaction, and last attaches the schemas
 * to the catalogue's handle, on which the SQL and account methods work afterwards. User names are
 * put into one canonical form before they are stored or looked up, and password hashes are all
 * written by one upsert. A failure during creation removes the files again.
 */
#include "hostdb/plantbuilder.h"

#include "hostdb/passwordhash.h"
#include "hostdb/plantfiles.h"
#include "hostdb/schema.h"
#include "hostdb/sqlitestatement.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace hostdb {

namespace {

constexpr auto kRoleName = "KORVA_USER";

// The catalogue comes first, then the schema files in attach order. Creation uses this one list
// for its existence check, for replacing and for cleaning up, so a new schema is covered by all
// three.
QStringList allFiles(const QString &path)
{
    QStringList files{path};
    for (const QString &name : schemaNames())
        files << schemaFilePath(path, name);
    return files;
}

void removeWithSideFiles(const QString &file)
{
    // A journal or WAL left behind could be taken by SQLite as belonging to the next database at
    // the same path, so the side files go with it. Files that don't exist are passed over.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

// Made empty and private before SQLite writes a byte: the catalogue holds password
// hashes and the schema files the plant's data.
void createPrivateFile(const QString &file)
{
    // NewOnly makes the open fail if the file already exists. SQLite later accepts the zero-length
    // file as an empty database.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw PlantError(QStringLiteral("Não foi possível criar '%1': %2").arg(file, out.errorString()));
}

sqlite3 *openFile(const QString &file, int flags)
{
    sqlite3 *handle = nullptr;
    // The callers pass READWRITE without CREATE, so a missing file is an error and is not created
    // with default permissions.
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle and has to be copied before the handle is closed.
        // SQLite usually returns a handle even when opening fails, and closing null does nothing.
        const QString message = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close(handle);
        throw PlantError(QStringLiteral("Não foi possível abrir '%1': %2").arg(file, message));
    }
    // A statement waits up to 5 seconds for another connection's lock before it fails as busy.
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_extended_result_codes(handle, 1);
    return handle;
}

void writeSchemaFile(const QString &file, const QStringList &ddl)
{
    createPrivateFile(file);
    sqlite3 *handle = openFile(file, SQLITE_OPEN_READWRITE);
    try {
        execSql(handle, QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2")
                            .arg(schema::kApplicationId)
                            .arg(schema::kVersion));
        // One transaction for the whole DDL avoids a separate commit for each statement.
        execSql(handle, QStringLiteral("BEGIN"));
        for (const QString &statement : ddl)
            execSql(handle, statement);
        execSql(handle, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_close(handle);
        throw;
    }
    sqlite3_close(handle);
}

QString canonicalUser(const QString &userName)
{
    // Storing and looking up must both use this form: " demo " and "Demo" both become "DEMO".
    return userName.trimmed().toUpper();
}

} // namespace

void checkUserName(const QString &userName)
{
    const QString name = canonicalUser(userName);
    // The emptiness test comes first because front() needs at least one character. "LINHA_1"
    // passes, while "1LINHA" fails on its first character and "A B" on the space.
    bool valid = !name.isEmpty() && name.size() <= 30 && name.front().isLetter();
    for (const QChar c : name)
        valid = valid && (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#');
    if (!valid)
        throw PlantError(
            QStringLiteral("O nome de usuário \"%1\" não é aceito: um usuário da planta começa "
                           "por uma letra e tem só letras, algarismos, '_', '$' ou '#', até 30 "
                           "caracteres, como um usuário do Oracle sem aspas")
                .arg(userName));
}

struct PlantBuilder::Private
{
    QString path;
    sqlite3 *handle = nullptr;
    // A builder from open() keeps this default of 120000, since only create() overrides it. The
    // rounds already stored in the file are not consulted.
    int kdfIterations = CreateOptions().kdfIterations;

    ~Private()
    {
        if (handle)
            sqlite3_close(handle);
    }

    void writeHash(const QString &table, const QString &name, const QString &secret, int rounds)
    {
        if (secret.isEmpty())
            throw PlantError(QStringLiteral("Uma senha vazia não é aceita"));
        // Zero or negative rounds mean the builder's own count, which is how the default argument
        // 0 of the account methods works.
        const PasswordHash hash = PasswordHash::make(secret, rounds > 0 ? rounds : kdfIterations);
        // The table name is pasted into the SQL because names can't be bound, so it must stay one
        // of the fixed names passed in this file. The upsert needs NOME to be unique; adding and
        // changing a password share it.
        SqliteStatement upsert(handle,
                               QStringLiteral("INSERT INTO main.%1 (NOME, SALT, ITERACOES, HASH) "
                                              "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (NOME) DO UPDATE "
                                              "SET SALT = ?2, ITERACOES = ?3, HASH = ?4")
                                   .arg(table));
        upsert.bindText(1, name);
        upsert.bind(2, hash.salt);
        upsert.bindInt(3, hash.iterations);
        upsert.bind(4, hash.hash);
        upsert.run();
    }
};

PlantBuilder::PlantBuilder() : d(std::make_unique<Private>()) {}
// A moved-from builder has a null d. It may still be closed, assigned to or destroyed, but the
// other methods would dereference null.
PlantBuilder::PlantBuilder(PlantBuilder &&other) noexcept = default;
PlantBuilder &PlantBuilder::operator=(PlantBuilder &&other) noexcept = default;
PlantBuilder::~PlantBuilder() = default;

PlantBuilder PlantBuilder::create(const QString &path, const PlantAccount &account,
                                  const CreateOptions &options)
{
    if (path.trimmed().isEmpty())
        throw PlantError(QStringLiteral("Nenhum caminho dado para o banco da planta"));
    if (account.userName.trimmed().isEmpty())
        throw PlantError(QStringLiteral("Nenhum nome de usuário dado para o banco da planta"));
    const QFileInfo info(path);
    if (!info.dir().exists())
        throw PlantError(QStringLiteral("A pasta '%1' não existe").arg(info.absolutePath()));
    // The absolute path is kept, so a later change of working directory doesn't affect path() or
    // the schema files.
    const QString mainPath = info.absoluteFilePath();

    const QStringList files = allFiles(mainPath);
    const bool anyExists = std::any_of(files.begin(), files.end(),
                                       [](const QString &f) { return QFileInfo::exists(f); });
    if (anyExists) {
        if (!options.overwrite)
            throw PlantError(QStringLiteral("'%1' já existe").arg(mainPath));
        // Replacing is for plant databases only, so a mistyped path cannot wipe a stranger.
        if (QFileInfo::exists(mainPath) && !isPlantFile(mainPath))
            throw PlantError(QStringLiteral("'%1' não é um banco da planta; não será substituído")
                                 .arg(mainPath));
        for (const QString &file : files)
            removeWithSideFiles(file);
    }

    PlantBuilder builder;
    builder.d->path = mainPath;
    builder.d->kdfIterations = options.kdfIterations;
    try {
        for (const QString &name : schemaNames())
            writeSchemaFile(schemaFilePath(mainPath, name), schema::schemaDdl(name));
        // The catalogue comes last: a database without it is never taken for a plant one.
        createPrivateFile(mainPath);
        builder.d->handle = openFile(mainPath, SQLITE_OPEN_READWRITE);
        sqlite3 *handle = builder.d->handle;
        execSql(handle, QStringLiteral("BEGIN"));
        for (const QString &statement : schema::catalogueDdl())
            execSql(handle, statement);
        SqliteStatement mark(handle, QStringLiteral("INSERT INTO CATALOGO (NOME, VALOR) VALUES (?1, ?2)"));
        mark.bindAll({QStringLiteral("FORMATO"), QStringLiteral("R10 PLANT DATABASE")});
        mark.run();
        mark.bindAll({QStringLiteral("VERSAO"), schema::kVersion});
        mark.run();
        builder.d->writeHash(QStringLiteral("PAPEL"), QLatin1String(kRoleName), account.rolePassword,
                             options.kdfIterations);
        // addUser works before the schemas are attached because it touches only tables in main,
        // and its writes join the transaction opened above.
        builder.addUser(account.userName, account.password, options.kdfIterations);
        // Setting the marks before COMMIT makes them appear together with the catalogue's rows.
        execSql(handle, QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2")
                            .arg(schema::kApplicationId)
                            .arg(schema::kVersion));
        execSql(handle, QStringLiteral("COMMIT"));
        attachPlantSchemas(handle, mainPath);
    } catch (...) {
        // The handle is closed before the files under it are deleted, which also drops an
        // unfinished transaction.
        builder.close();
        for (const QString &file : files)
            removeWithSideFiles(file);
        throw;
    }
    return builder;
}

PlantBuilder PlantBuilder::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw PlantError(QStringLiteral("Não há banco da planta em '%1'").arg(path));
    if (!info.isFile())
        throw PlantError(QStringLiteral("'%1' não é um banco da planta").arg(path));
    PlantBuilder builder;
    builder.d->path = info.absoluteFilePath();
    builder.d->handle = openFile(builder.d->path, SQLITE_OPEN_READWRITE);
    // If attaching throws, the local builder's destructor closes the handle.
    attachPlantSchemas(builder.d->handle, builder.d->path);
    return builder;
}

QString PlantBuilder::path() const
{
    return d->path;
}

sqlite3 *PlantBuilder::handle() const
{
    return d->handle;
}

void PlantBuilder::exec(const QString &sql)
{
    execSql(d->handle, sql);
}

void PlantBuilder::exec(const QString &sql, const QVariantList &values)
{
    SqliteStatement statement(d->handle, sql);
    statement.bindAll(values);
    statement.run();
}

QVariant PlantBuilder::scalar(const QString &sql, const QVariantList &values)
{
    SqliteStatement statement(d->handle, sql);
    statement.bindAll(values);
    return statement.step() ? statement.value(0) : QVariant();
}

void PlantBuilder::addUser(const QString &userName, const QString &password, int kdfIterations)
{
    const QString name = canonicalUser(userName);
    if (name.isEmpty())
        throw PlantError(QStringLiteral("Um nome de usuário vazio não é aceito"));
    checkUserName(name);
    // writeHash would silently replace the password of an existing user, so the check has to come
    // first. SELECT 1 yields a valid value only when a row is found.
    if (scalar(QStringLiteral("SELECT 1 FROM main.USUARIO WHERE NOME = ?1"), {name}).isValid())
        throw PlantError(QStringLiteral("O usuário %1 já existe").arg(name));
    d->writeHash(QStringLiteral("USUARIO"), name, password, kdfIterations);
    exec(QStringLiteral("INSERT OR IGNORE INTO main.PAPEL_USUARIO (USUARIO, PAPEL) VALUES (?1, ?2)"),
         {name, QLatin1String(kRoleName)});
}

void PlantBuilder::setPassword(const QString &userName, const QString &password, int kdfIterations)
{
    const QString name = canonicalUser(userName);
    // Without this check the upsert would create a user who lacks the role row that addUser
    // writes.
    if (!scalar(QStringLiteral("SELECT 1 FROM main.USUARIO WHERE NOME = ?1"), {name}).isValid())
        throw PlantError(QStringLiteral("Não há o usuário %1").arg(name));
    d->writeHash(QStringLiteral("USUARIO"), name, password, kdfIterations);
}

void PlantBuilder::setRolePassword(const QString &password, int kdfIterations)
{
    d->writeHash(QStringLiteral("PAPEL"), QLatin1String(kRoleName), password, kdfIterations);
}

void PlantBuilder::grantCompany(const QString &userName, double companyCode)
{
    // KORVA must be attached for this. Granting the same company twice is harmless, as the
    // duplicate row is ignored.
    exec(QStringLiteral("INSERT OR IGNORE INTO KORVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) "
                        "VALUES (?1, ?2)"),
         {canonicalUser(userName), companyCode});
}

void PlantBuilder::begin()
{
    exec(QStringLiteral("BEGIN"));
}

void PlantBuilder::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void PlantBuilder::close()
{
    // The null handle makes a second close, or the destructor after it, do nothing. The test of d
    // covers a moved-from builder.
    if (d && d->handle) {
        sqlite3_close(d->handle);
        d->handle = nullptr;
    }
}

QStringList schemaNames()
{
    return {QStringLiteral("KORVA"), QStringLiteral("KORVA_PEC"), QStringLiteral("KORVA_PCP"),
            QStringLiteral("KORVA_MAT"), QStringLiteral("KORVA_FIS")};
}

int schemaVersion()
{
    return schema::kVersion;
}

QString schemaFilePath(const QString &path, const QString &schema)
{
    // The suffix is appended and the extension kept: "plant.db" with "KORVA_PEC" gives
    // "plant.db.KORVA_PEC".
    return path + QLatin1Char('.') + schema;
}

} // namespace hostdb
