#include "panelplant.h"

#include "panel/painelbotao.h"
#include "panel/painelwindow.h"
#include "reports/nullabledateedit.h"
#include "reports/rmaparegistrophv10.h"
#include "screenshots.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QStringList coluna(const QTableWidget *t, int c)
{
    QStringList v;
    for (int r = 0; r < t->rowCount(); ++r)
        v << t->item(r, c)->text();
    return v;
}

// Waits until the panel has read what it was asked, or said why not.
bool esperaCarregar(TF_PainelPH *painel)
{
    return QTest::qWaitFor(
        [painel] {
            const QString t = painel->lblProgresso->text();
            return t.contains(QStringLiteral("meias carcaças lidas")) ||
                   painel->lblProgresso->styleSheet().contains(QStringLiteral("color"));
        },
        20000);
}

// Steps one section of a date field with the arrow keys, as the user does.
void passo(QDateEdit *edit, QDateTimeEdit::Section secao, Qt::Key tecla)
{
    edit->setFocus();
    edit->setCurrentSection(secao);
    QTest::keyClick(edit, tecla);
}

// Report R10's window with the panel's button, on line 10 and 07/05/2024 of the plant.
class PanelWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel::instalarPainelNaJanelaR10();
        plant = std::make_unique<PanelPlant>(QString::fromUtf8(kPanelRows));
        form = std::make_unique<TF_RMapaRegistroPHV10>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->SelectLinha(10));
        form->cxDateEditDataAbate->setDate(QDate(2024, 5, 7));
    }
    void TearDown() override
    {
        form.reset();
        plant.reset();
    }

    std::unique_ptr<PanelPlant> plant;
    std::unique_ptr<TF_RMapaRegistroPHV10> form;
};

TEST_F(PanelWindow, OpensFromReportR10WithItsFiltersAndReadsByKeyboard)
{
    ASSERT_NE(form->B_Painel, nullptr);

    r10test::keepScreenshot(form.get(), QStringLiteral("r10_com_painel.png"));
    QTest::mouseClick(form->B_Painel, Qt::LeftButton);
    QPointer<TF_PainelPH> painel = form->findChild<TF_PainelPH *>();
    ASSERT_TRUE(painel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(painel.data()));
    painel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(painel.data()));
    // The date field's day is the end, 30 days back the start.
    EXPECT_EQ(painel->edtInicio->date(), QDate(2024, 4, 7));
    EXPECT_EQ(painel->edtFim->date(), QDate(2024, 5, 7));
    ASSERT_TRUE(esperaCarregar(painel));
    ASSERT_TRUE(painel->painel()) << painel->lblProgresso->text().toStdString();
    // Line 10 only: the 07/05 opening of line 12 stays out.
    EXPECT_EQ(coluna(painel->gridDias, 0), (QStringList{"06/05/2024", "07/05/2024"}));
    EXPECT_EQ(coluna(painel->gridDias, 1), (QStringList{"6", "4"}));
    EXPECT_EQ(coluna(painel->gridCamaras, 1), (QStringList{"Câmara 01", "Câmara 02"}));
    EXPECT_EQ(painel->gridProdutores->rowCount(), 4);
    EXPECT_TRUE(painel->lblProgresso->text().contains("10 meias carcaças lidas, 9 com pH"))
        << painel->lblProgresso->text().toStdString();
    r10test::keepScreenshot(painel, QStringLiteral("painel_ph.png"));

    // A start one month later, by the arrow key, and Alt+A: one day.
    passo(painel->edtInicio, QDateTimeEdit::MonthSection, Qt::Key_Up);
    EXPECT_EQ(painel->edtInicio->date(), QDate(2024, 5, 7));
    // The accelerator clicks the button a moment later, as a click the user sees.
    painel->lblProgresso->clear();
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A, Qt::AltModifier); // "&Atualizar"
    ASSERT_TRUE(esperaCarregar(painel));
    EXPECT_EQ(coluna(painel->gridDias, 0), (QStringList{"07/05/2024"}));

    // An inverted period is said in the progress line and leaves the window empty.
    passo(painel->edtFim, QDateTimeEdit::DaySection, Qt::Key_Down);
    EXPECT_EQ(painel->edtFim->date(), QDate(2024, 5, 6));
    EXPECT_EQ(painel->edtInicio->date(), QDate(2024, 5, 7));
    QTest::mouseClick(painel->B_Atualizar, Qt::LeftButton);
    ASSERT_TRUE(esperaCarregar(painel));
    EXPECT_TRUE(painel->lblProgresso->text().startsWith("Período inválido"))
        << painel->lblProgresso->text().toStdString();
    EXPECT_EQ(painel->gridDias->rowCount(), 0);
    EXPECT_FALSE(painel->painel());

    // Esc closes it (and it goes), the report window stays.
    QTest::keyClick(painel, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return painel.isNull(); }, 5000));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PanelWindow, TheWindowsListsAndSituationReachThePanel)
{
    form->edtCamara->setPlainText(QStringLiteral("2"));
    form->edtIdade->setPlainText(QStringLiteral("2"));
    form->SetSituacaoIndex(0);
    const panel::PainelPedido pedido = panel::pedidoDaJanela(*form);
    EXPECT_EQ(pedido.linhas, (QVector<double>{10}));
    EXPECT_EQ(pedido.camaras, (QStringList{"2"}));
    EXPECT_EQ(pedido.idades, (QStringList{"2"}));
    EXPECT_EQ(pedido.situacao, 0);

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_P, Qt::AltModifier); // "&Painel"
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->findChild<TF_PainelPH *>() != nullptr; }, 5000));
    QPointer<TF_PainelPH> painel = form->findChild<TF_PainelPH *>();
    ASSERT_TRUE(esperaCarregar(painel));
    // Chamber 2, age class 2, conforming: the carcass of the blank-named producer.
    EXPECT_EQ(coluna(painel->gridDias, 1), (QStringList{"2"}));
    EXPECT_EQ(coluna(painel->gridProdutores, 1), (QStringList{"(produtor sem nome)"}));
    painel->close();
}

} // namespace
