#pragma once

#include "hostdb/plantbuilder.h"
#include "hostdb/plantsession.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

struct sqlite3;

namespace hostdb::test {

inline const QString kUser = QStringLiteral("ana");
inline const QString kPassword = QStringLiteral("ana-secret");
inline const QString kRolePassword = QStringLiteral("role-secret");

/// A small plant database in a temporary folder: user ANA (granted company 1), the
/// role's password, and a handful of reference and slaughter rows.
class PlantFixture
{
public:
    PlantFixture();
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    PlantBuilder &builder() { return *m_builder; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<PlantBuilder> m_builder;
};

/// A raw SQLite handle on a plant file with a user session on it.
class RawSession
{
public:
    /// Throws PlantError when the login is refused.
    RawSession(const QString &path, const QString &user, const QString &password);
    ~RawSession();
    RawSession(const RawSession &) = delete;
    RawSession &operator=(const RawSession &) = delete;

    PlantSession &session() { return *m_session; }
    sqlite3 *handle() const { return m_handle; }

    /// First column of the first row; throws std::runtime_error with SQLite's message.
    QVariant scalar(const QString &sql);
    void exec(const QString &sql);
    /// SQLite's message for a statement expected to fail, or empty when it succeeds.
    QString errorOf(const QString &sql);

private:
    sqlite3 *m_handle = nullptr;
    std::shared_ptr<PlantSession> m_session;
};

/// The whole content of a file, to prove a refused file was left as it was.
QByteArray fileBytes(const QString &path);

} // namespace hostdb::test
