#pragma once

#include <QString>
#include <QVariantList>
#include <memory>
#include <stdexcept>

struct sqlite3;

namespace hostdb {

/// A failure creating, opening or filling a plant database.
class PlantError : public std::runtime_error
{
public:
    explicit PlantError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// The account a new plant database is created with: the first user (granted the role
/// KORVA_USER) and the role's password.
struct PlantAccount
{
    QString userName;
    QString password;
    QString rolePassword;
};

struct CreateOptions
{
    /// Replace an existing database at the path (all its files) instead of refusing.
    bool overwrite = false;
    /// PBKDF2 rounds for the password hashes written at creation; tests may lower it.
    int kdfIterations = 120000;
};

/// Administrative access to a plant database: the catalogue file with the schema files
/// beside it attached under their names, without the authorizer of a user session.
/// Used by r10-plantdb, the demo generator and tests to create a database and insert
/// fixture rows with plain SQL (e.g. "INSERT INTO KORVA_PEC.IDADE ...").
///
/// Layout on disk: PATH holds the catalogue (users, roles, grants, version) and each
/// schema is the file PATH.<SCHEMA> (e.g. PATH.KORVA_PEC).
/// Throws PlantError unless the name is one the plant gives a user: Oracle's unquoted user
/// name (a letter, then letters, digits, '_', '$' or '#', at most 30 characters), as
/// the module upper-cases it. Nothing else reaches the file's catalogue or the server's
/// roles (no quote, space or '%').
void checkUserName(const QString &userName);

class PlantBuilder
{
public:
    /// Creates an empty plant database (all tables, the account's user with the role
    /// and a grant of nothing). Refuses an existing PATH unless options.overwrite.
    static PlantBuilder create(const QString &path, const PlantAccount &account,
                               const CreateOptions &options = {});
    /// Opens an existing plant database; refuses files that are not a plant database
    /// or have an older schema version, leaving them untouched.
    static PlantBuilder open(const QString &path);

    PlantBuilder(PlantBuilder &&other) noexcept;
    PlantBuilder &operator=(PlantBuilder &&other) noexcept;
    ~PlantBuilder();

    QString path() const;
    sqlite3 *handle() const;

    /// Runs one or more statements separated by semicolons.
    void exec(const QString &sql);
    /// Runs one statement with positional values (?1, ?2, ... or ?); QByteArray binds a BLOB,
    /// QDate the ISO date text, an empty or null QVariant NULL.
    void exec(const QString &sql, const QVariantList &values);
    /// First column of the first row of a query, or a null QVariant.
    QVariant scalar(const QString &sql, const QVariantList &values = {});

    void addUser(const QString &userName, const QString &password, int kdfIterations = 0);
    void setPassword(const QString &userName, const QString &password, int kdfIterations = 0);
    void setRolePassword(const QString &password, int kdfIterations = 0);
    /// Lets the user work with the company (what KORVA.PERMISSAO_EMPRESA reads).
    void grantCompany(const QString &userName, double companyCode);

    /// Batches many writes into one transaction (the demo generator and big fixtures).
    void begin();
    void commit();

    void close();

private:
    PlantBuilder();
    struct Private;
    std::unique_ptr<Private> d;
};

/// The schema names in attach order.
QStringList schemaNames();
/// Version of the table layout written by this build.
int schemaVersion();
/// The file that holds one schema of the database at PATH.
QString schemaFilePath(const QString &path, const QString &schema);

} // namespace hostdb
