#pragma once

#include "hostdb/plantbuilder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testplant {

inline const QString kUser = QStringLiteral("ANA");
inline const QString kPassword = QStringLiteral("ana-secret");
inline const QString kRolePassword = QStringLiteral("role-secret-7");

/// A small plant database in a temporary folder: the user ANA with the role, three
/// companies granted to her (1, 2, 12), and a module settings file with the role's
/// password.
class TestPlant
{
public:
    TestPlant()
    {
        EXPECT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(QStringLiteral("plant.db"));
        hostdb::CreateOptions options;
        options.kdfIterations = 1000;
        auto plant = hostdb::PlantBuilder::create(m_db, {kUser, kPassword, kRolePassword}, options);
        plant.exec(QStringLiteral(
            "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES "
            "(1, 'Frigorifico Um'), (2, 'Frigorifico Dois'), (12, 'Frigorifico Doze')"));
        for (double company : {1.0, 2.0, 12.0})
            plant.grantCompany(kUser, company);
        plant.close();
        writeSettings(kRolePassword);
    }

    QString dir() const { return m_dir.path(); }
    QString databasePath() const { return m_db; }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("r10report.ini")); }

    /// Rewrites the module settings with another role password.
    void writeSettings(const QString &rolePassword) const
    {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[role]\npassword=\"" + rolePassword.toUtf8() + "\"\n");
    }

    /// The host's parameter text for ANA, with a company line unless `company` is null.
    QByteArray parameterText(const char *company = "12", const QString &password = kPassword) const
    {
        QByteArray text = "SERVER NAME=" + m_db.toLocal8Bit() + "\r\nUSER NAME=" +
                          kUser.toLocal8Bit() + "\r\nPASSWORD=" + password.toLocal8Bit();
        if (company)
            text += QByteArray("\r\nDEFAULT COMPANY=") + company;
        return text;
    }

    QString writeParameterFile(const QByteArray &text, const QString &name = QStringLiteral("p.params")) const
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }

private:
    QTemporaryDir m_dir;
    QString m_db;
};

} // namespace testplant
