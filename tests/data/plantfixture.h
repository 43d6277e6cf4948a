#pragma once

#include "hostdb/plantbuilder.h"
#include "testbackend.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testplant {

inline const QString kUser = QStringLiteral("ANA");
inline const QString kPassword = QStringLiteral("ana-secret");
inline const QString kRolePassword = QStringLiteral("role-secret-7");

/// A picture of `format` ("BMP", "JPG") as the bytes of its file.
inline QByteArray pictureFile(const char *format)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 36, 106));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

/// A small plant database in a temporary folder: the user ANA with the role; companies
/// 1 (BMP logo), 2 (no logo), 3 (bytes that only begin like a BMP), 12 (JPEG logo),
/// granted to her; and a module settings file with the role's password and the driver.
/// On the server backend (testbackend.h) the plant is copied there and the parameter
/// text and settings name the server.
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
        const QString insert = QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, "
                                              "RAZAO_SOCIAL, LOGOTIPO) VALUES (?, ?, ?)");
        plant.exec(insert, {1, QStringLiteral("Frigorifico Um"), pictureFile("BMP")});
        plant.exec(insert, {2, QStringLiteral("Frigorifico Dois"), QVariant()});
        plant.exec(insert,
                   {3, QStringLiteral("Frigorifico Tres"), QByteArray("BM") + QByteArray(60, 'x')});
        plant.exec(insert, {12, QStringLiteral("Frigorifico Doze"), pictureFile("JPG")});
        // 77 is granted but has no row: a company of the user without a logo.
        for (double company : {1.0, 2.0, 3.0, 12.0, 77.0})
            plant.grantCompany(kUser, company);
        plant.close();
        m_backend = testbackend::target(m_db);
        writeSettings(kRolePassword);
    }

    QString dir() const { return m_dir.path(); }
    /// The plant file (on the server backend: the file its copy was made from).
    QString databasePath() const { return m_db; }
    /// The connection's "Database" parameter for this run's backend.
    QString database() const { return m_backend.database; }
    /// The Qt driver of this run's backend.
    QString driver() const { return m_backend.driver; }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("r10report.ini")); }

    /// Rewrites the module settings with another role password.
    void writeSettings(const QString &rolePassword) const
    {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[role]\npassword=\"" + rolePassword.toUtf8() +
                "\"\nmin_rounds=1000\n[database]\ndriver=" + driver().toLatin1() + "\n");
    }

    /// The host's parameter text for ANA, with a company line unless `company` is null.
    QByteArray parameterText(const char *company = "12", const QString &password = kPassword) const
    {
        QByteArray text = "SERVER NAME=" + database().toLocal8Bit() +
                          "\r\nUSER NAME=" + kUser.toLocal8Bit() +
                          "\r\nPASSWORD=" + password.toLocal8Bit();
        if (company)
            text += QByteArray("\r\nDEFAULT COMPANY=") + company;
        return text;
    }

    QString writeParameterFile(const QByteArray &text,
                               const QString &name = QStringLiteral("p.params")) const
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
    testbackend::Target m_backend;
};

} // namespace testplant
