#pragma once

// One small demo plant on the test server, published once for the attack suites, with a
// plant login of its own.

#include "pgsession.h"
#include "testbackend.h"

#include "hostdb/demogenerator.h"
#include "hostdb/plantbuilder.h"
#include "hostdb/serverplant.h"

#include <QTemporaryDir>

namespace attack {

inline const QString kUser = QStringLiteral("INTRUSO");
inline const QString kPassword = QStringLiteral("senha-do-intruso");
inline const QString kRolePassword = QStringLiteral("papel-secreto-7319");
/// A second login of the plant: it holds the role's grant, and guesses its password.
inline const QString kGuesser = QStringLiteral("ADIVINHO");
inline const QString kGuesserPassword = QStringLiteral("senha-do-adivinho");
/// The PBKDF2 rounds of the test plant's passwords.
inline constexpr int kRounds = 1000;

/// The plant's schemas as the server names them.
inline const QStringList kViewSchemas = {QStringLiteral("korva"), QStringLiteral("korva_pec"),
                                         QStringLiteral("korva_pcp"), QStringLiteral("korva_mat"),
                                         QStringLiteral("korva_fis")};

class Plant
{
public:
    static Plant &instance()
    {
        static auto *plant = new Plant;
        return *plant;
    }

    bool ready() const { return !m_admin.isEmpty(); }
    QString error() const { return m_error; }
    /// The administrator's connection string to the plant's database.
    QString admin() const { return m_admin; }
    QString client() const { return hostdb::ServerPlant::clientConnInfo(m_admin); }
    QString login(const QString &user = kUser, const QString &password = kPassword) const
    {
        return client() + QStringLiteral(" user='%1' password='%2'").arg(user, password);
    }
    QString folder() const { return m_dir.path(); }

private:
    Plant()
    {
        try {
            const QString path = m_dir.filePath(QStringLiteral("plant.db"));
            auto plant = hostdb::PlantBuilder::create(path, {kUser, kPassword, kRolePassword},
                                                      {false, kRounds});
            plant.addUser(kGuesser, kGuesserPassword, kRounds);
            hostdb::DemoOptions options;
            options.headPerLineDay = 60;
            options.openingsPerLineDay = 3;
            options.days = 1;
            hostdb::generateDemo(plant, options);
            plant.close();
            m_admin = testbackend::target(path).adminConnInfo;
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
        }
    }

    QTemporaryDir m_dir;
    QString m_admin;
    QString m_error;
};

} // namespace attack
