// The module's set-up and release, run inside this (Qt) test process.

#include "data/formatsettings.h"
#include "data/globallibrary.h"
#include "db/connection.h"
#include "integration/mapeamentodadosparajson.h"
#include "lookup/pesquisaglobal7.h"
#include "lookup/pesquisaglobal7report.h"
#include "module/modulelifecycle.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

namespace lifecycle = module::lifecycle;

TEST(ModuleLifecycle, SetsUpOnTheHostsApplicationAndReleasesInOrder)
{
    lifecycle::load();
    ASSERT_NE(MapeamentoEscalaAbate, nullptr);
    EXPECT_EQ(Global_Library, nullptr); // nothing but the field map before the first call

    FormatSettings().ShortDateFormat = QStringLiteral("d/m/yy");
    lifecycle::ensureReady();
    EXPECT_FALSE(lifecycle::ownsApplication());
    ASSERT_NE(Global_Library, nullptr);
    EXPECT_FALSE(Global_Library->DBXConnection->connected());
    ASSERT_NE(F_PesquisaGlobal7, nullptr);
    ASSERT_NE(F_PesquisaGlobal7Report, nullptr);
    EXPECT_FALSE(F_PesquisaGlobal7->isVisible());
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));

    // Only the module's main thread may call.
    std::string fromOtherThread;
    std::thread([&] {
        try {
            lifecycle::ensureReady();
        } catch (const std::exception &e) {
            fromOtherThread = e.what();
        }
    }).join();
    EXPECT_NE(fromOtherThread.find("thread"), std::string::npos);

    // A modeless report window still open at release stays until unload.
    QPointer<QWidget> report = new QWidget(lifecycle::applicationWindow(), Qt::Window);
    report->show();
    QPointer<TF_PesquisaGlobal7Report> dialog = F_PesquisaGlobal7Report;
    lifecycle::exit();
    EXPECT_EQ(F_PesquisaGlobal7, nullptr);
    EXPECT_EQ(F_PesquisaGlobal7Report, nullptr);
    EXPECT_EQ(Global_Library, nullptr);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(report.isNull());
    EXPECT_THROW(lifecycle::ensureReady(), std::runtime_error);

    lifecycle::unload();
    EXPECT_TRUE(report.isNull());
    EXPECT_EQ(MapeamentoEscalaAbate, nullptr);
}

} // namespace
