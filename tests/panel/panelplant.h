#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TGlobal_Library;

/// A plant in a temporary folder, opened through the module's data module as user TESTE
/// (companies 1 and 2 granted) on the backend of the run. `sql` fills it.
struct PanelPlant
{
    explicit PanelPlant(const QString &sql);
    /// The demo plant, small: `days` days from 06/05/2024; `sql` (the plant file's
    /// dialect) changes it before it is opened.
    static std::unique_ptr<PanelPlant> demo(int headPerLineDay, int openings, int days,
                                            const QString &sql = {});
    ~PanelPlant();

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TGlobal_Library> library;

private:
    PanelPlant() = default;
    void open();
};

/// The host's files for the plant: its connection parameters and its settings (the
/// settings' [painel] section is `painel`).
struct HostFiles
{
    QString params;
    QString settings;
};
HostFiles writeHostFiles(PanelPlant &plant, const QByteArray &painel = {});

/// Runs r10host with `args` on the plant's connection parameter and settings files (the
/// settings' [painel] section is `painel`), without a display; returns what it printed.
QString runHost(PanelPlant &plant, const QStringList &args, const QByteArray &painel,
                int *exitCode);

/// A test suite on the hand-made plant (kPanelRows), made once for the suite; each test
/// runs with the plant's data module as the module's.
class HandMadePlantSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static PanelPlant *s_plant;
};

/// Hand-made edge cases on 06 and 07/05/2024 (see panelplant.cpp for every row).
extern const char *const kPanelRows;
