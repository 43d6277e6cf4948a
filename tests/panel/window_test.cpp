// The panel as it ships: report R10's window of the module loaded with dlopen, as r10host
// loads it, its "Painel" button and the panel window it opens, driven by mouse and keys.
// The module's classes are its own (hidden in the library): its windows are found by
// their object names and driven as Qt widgets.
#include "panelplant.h"

#include "data/globallibrary.h"
#include "module/r10report.h"
#include "screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList coluna(const QTableWidget *t, int c)
{
    QStringList v;
    for (int r = 0; r < t->rowCount(); ++r)
        v << t->item(r, c)->text();
    return v;
}

QWidget *janela(const char *nome)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(nome) && w->isVisible())
            return w;
    return nullptr;
}

template <typename T> T *filho(QWidget *janela, const char *nome)
{
    T *w = janela ? janela->findChild<T *>(QLatin1String(nome)) : nullptr;
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

// The panel window's parts the tests read.
struct Painel
{
    explicit Painel(QWidget *w)
        : janela(w), progresso(filho<QLabel>(w, "lblProgresso")),
          inicio(filho<QDateEdit>(w, "edtInicio")), fim(filho<QDateEdit>(w, "edtFim")),
          atualizar(filho<QToolButton>(w, "B_Atualizar")), dias(filho<QTableWidget>(w, "gridDias")),
          produtores(filho<QTableWidget>(w, "gridProdutores")),
          camaras(filho<QTableWidget>(w, "gridCamaras"))
    {
    }
    // Waits until the panel has read what it was asked, or said why not.
    bool esperaCarregar() const
    {
        return QTest::qWaitFor(
            [this] {
                return progresso->text().contains(QStringLiteral("meias carcaças lidas")) ||
                       progresso->styleSheet().contains(QStringLiteral("color"));
            },
            20000);
    }
    bool recusou() const { return progresso->styleSheet().contains(QStringLiteral("color")); }

    QPointer<QWidget> janela;
    QLabel *progresso;
    QDateEdit *inicio;
    QDateEdit *fim;
    QToolButton *atualizar;
    QTableWidget *dias;
    QTableWidget *produtores;
    QTableWidget *camaras;
};

// Steps one section of a date field with the arrow keys, as the user does.
void passo(QDateEdit *edit, QDateTimeEdit::Section secao, Qt::Key tecla)
{
    edit->setFocus();
    edit->setCurrentSection(secao);
    QTest::keyClick(edit, tecla);
}

// Report R10's window of the loaded module, connected to the plant, on line 10 and
// 07/05/2024.
class PanelWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plant = std::make_unique<PanelPlant>(QString::fromUtf8(kPanelRows));
        plant->library.reset();
        const HostFiles files = writeHostFiles(*plant);
        m_previousSettings = qgetenv("R10_SETTINGS");
        qputenv("R10_SETTINGS", files.settings.toLocal8Bit());
        QFile params(files.params);
        ASSERT_TRUE(params.open(QIODevice::ReadOnly));
        const QByteArray paramText = params.readAll();
        m_module = dlopen(R10_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        proc<DBSyncXEProc>("DBSyncXE")(nullptr, nullptr, paramText.constData());
        proc<Ex_F_RMapaRegistroPHV10Proc>("Ex_F_RMapaRegistroPHV10")(nullptr, 0);
        form = janela("F_RMapaRegistroPHV10");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        auto *linha = filho<QComboBox>(form, "DBLookupComboBoxLinha");
        ASSERT_NE(linha, nullptr);
        linha->setCurrentIndex(linha->findData(10.0));
        ASSERT_EQ(linha->currentData().toDouble(), 10.0);
        auto *data = filho<QLineEdit>(form, "cxDateEditDataAbate");
        ASSERT_NE(data, nullptr);
        data->clear();
        QTest::keyClicks(data, QStringLiteral("07/05/2024"));
        ASSERT_EQ(data->text(), QStringLiteral("07/05/2024"));
    }
    void TearDown() override
    {
        if (m_module) {
            if (!m_exited)
                libExit();
            dlclose(m_module);
        }
        qputenv("R10_SETTINGS", m_previousSettings);
        plant.reset();
    }
    template <typename Proc> Proc proc(const char *name)
    {
        const auto p = reinterpret_cast<Proc>(dlsym(m_module, name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    void libExit()
    {
        m_exited = true;
        proc<LibExitProc>("LibExit")();
    }
    // Opens the panel with the window's button as `usar` presses it, and waits for the
    // panel's window to show and read.
    std::unique_ptr<Painel> abrirPainel(const std::function<void(QToolButton *)> &usar)
    {
        auto *botao = filho<QToolButton>(form, "B_Painel");
        if (!botao)
            return nullptr;
        EXPECT_TRUE(botao->isVisible());
        EXPECT_EQ(botao->text(), QStringLiteral("&Painel"));
        usar(botao);
        QWidget *w = nullptr;
        if (!QTest::qWaitFor([&] { return (w = janela("F_PainelPH")) != nullptr; }, 5000))
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        auto painel = std::make_unique<Painel>(w);
        EXPECT_TRUE(painel->esperaCarregar());
        return painel;
    }

    std::unique_ptr<PanelPlant> plant;
    QWidget *form = nullptr;

private:
    void *m_module = nullptr;
    bool m_exited = false;
    QByteArray m_previousSettings;
};

TEST_F(PanelWindow, OpensFromReportR10WithItsFiltersAndReadsByKeyboard)
{
    r10test::keepScreenshot(form, QStringLiteral("r10_com_painel.png"));
    const auto painel = abrirPainel([](QToolButton *b) { QTest::mouseClick(b, Qt::LeftButton); });
    ASSERT_TRUE(painel);
    // The date field's day is the end, 30 days back the start.
    EXPECT_EQ(painel->inicio->date(), QDate(2024, 4, 7));
    EXPECT_EQ(painel->fim->date(), QDate(2024, 5, 7));
    ASSERT_FALSE(painel->recusou()) << painel->progresso->text().toStdString();
    // Line 10 only: the 07/05 opening of line 12 stays out.
    EXPECT_EQ(coluna(painel->dias, 0), (QStringList{"06/05/2024", "07/05/2024"}));
    EXPECT_EQ(coluna(painel->dias, 1), (QStringList{"6", "4"}));
    EXPECT_EQ(coluna(painel->camaras, 1), (QStringList{"Câmara 01", "Câmara 02"}));
    EXPECT_EQ(painel->produtores->rowCount(), 4);
    EXPECT_TRUE(painel->progresso->text().contains("10 meias carcaças lidas, 9 com pH"))
        << painel->progresso->text().toStdString();
    r10test::keepScreenshot(painel->janela, QStringLiteral("painel_ph.png"));

    // A start one month later, by the arrow key, and Alt+A: one day.
    painel->janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(painel->janela));
    passo(painel->inicio, QDateTimeEdit::MonthSection, Qt::Key_Up);
    EXPECT_EQ(painel->inicio->date(), QDate(2024, 5, 7));
    // The accelerator clicks the button a moment later, as a click the user sees.
    painel->progresso->clear();
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A, Qt::AltModifier); // "&Atualizar"
    ASSERT_TRUE(painel->esperaCarregar());
    EXPECT_EQ(coluna(painel->dias, 0), (QStringList{"07/05/2024"}));

    // An inverted period is said in the progress line and leaves the window empty.
    passo(painel->fim, QDateTimeEdit::DaySection, Qt::Key_Down);
    EXPECT_EQ(painel->fim->date(), QDate(2024, 5, 6));
    EXPECT_EQ(painel->inicio->date(), QDate(2024, 5, 7));
    painel->progresso->clear();
    QTest::mouseClick(painel->atualizar, Qt::LeftButton);
    ASSERT_TRUE(painel->esperaCarregar());
    EXPECT_TRUE(painel->progresso->text().startsWith("Período inválido"))
        << painel->progresso->text().toStdString();
    EXPECT_EQ(painel->dias->rowCount(), 0);

    // Esc closes it (and it goes), the report window stays.
    QTest::keyClick(painel->janela, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return painel->janela.isNull(); }, 5000));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PanelWindow, TheWindowsListsAndSituationReachThePanelByAltP)
{
    QTest::keyClicks(filho<QPlainTextEdit>(form, "edtCamara"), QStringLiteral("2"));
    QTest::keyClicks(filho<QPlainTextEdit>(form, "edtIdade"), QStringLiteral("2"));
    const QList<QRadioButton *> situacoes =
        filho<QWidget>(form, "rgSituacao")->findChildren<QRadioButton *>();
    ASSERT_EQ(situacoes.size(), 3);
    // On its round mark, "Conforme".
    QTest::mouseClick(situacoes[0], Qt::LeftButton, {}, QPoint(8, situacoes[0]->height() / 2));
    ASSERT_TRUE(situacoes[0]->isChecked()) << situacoes[0]->text().toStdString();

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    const auto painel = abrirPainel([](QToolButton *) {
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_P, Qt::AltModifier); // "&Painel"
    });
    ASSERT_TRUE(painel);
    // Chamber 2, age class 2, conforming: the carcass of the blank-named producer.
    EXPECT_EQ(coluna(painel->dias, 1), (QStringList{"2"}));
    EXPECT_EQ(coluna(painel->produtores, 1), (QStringList{"(produtor sem nome)"}));
    painel->janela->close();
}

// The panel is read on a thread of its own: "Cancelar" (and Esc while reading) stops the
// read and the panel read before stays on show; Esc then closes the window.
TEST_F(PanelWindow, ACancelledReadKeepsThePanelShownBefore)
{
    const auto painel = abrirPainel([](QToolButton *b) { QTest::mouseClick(b, Qt::LeftButton); });
    ASSERT_TRUE(painel);
    ASSERT_FALSE(painel->recusou()) << painel->progresso->text().toStdString();
    const QStringList antes = coluna(painel->dias, 0);
    ASSERT_EQ(antes, (QStringList{"06/05/2024", "07/05/2024"}));
    auto *cancelar = filho<QToolButton>(painel->janela, "B_Cancelar");
    ASSERT_NE(cancelar, nullptr);
    EXPECT_FALSE(cancelar->isEnabled());

    const auto esperaCancelar = [&] {
        return QTest::qWaitFor(
            [&] {
                return painel->progresso->text().startsWith(QStringLiteral("Leitura cancelada"));
            },
            20000);
    };
    // A whole year, cancelled with the button as soon as it starts.
    painel->inicio->setDate(QDate(2023, 5, 8));
    QTest::mouseClick(painel->atualizar, Qt::LeftButton);
    ASSERT_TRUE(cancelar->isEnabled());
    QTest::mouseClick(cancelar, Qt::LeftButton);
    ASSERT_TRUE(esperaCancelar()) << painel->progresso->text().toStdString();
    EXPECT_TRUE(painel->progresso->text().contains(QStringLiteral("07/04/2024 a 07/05/2024")))
        << painel->progresso->text().toStdString();
    EXPECT_EQ(coluna(painel->dias, 0), antes);
    EXPECT_FALSE(cancelar->isEnabled());

    // Esc while reading cancels and leaves the window open; Esc again closes it.
    painel->progresso->clear();
    QTest::mouseClick(painel->atualizar, Qt::LeftButton);
    QTest::keyClick(painel->janela, Qt::Key_Escape);
    ASSERT_TRUE(esperaCancelar()) << painel->progresso->text().toStdString();
    EXPECT_TRUE(painel->janela->isVisible());
    EXPECT_EQ(coluna(painel->dias, 0), antes);

    // Read to its end, the year replaces what was shown.
    painel->progresso->clear();
    QTest::mouseClick(painel->atualizar, Qt::LeftButton);
    ASSERT_TRUE(painel->esperaCarregar());
    EXPECT_FALSE(painel->recusou()) << painel->progresso->text().toStdString();
    EXPECT_EQ(painel->dias->rowCount(), 2);
    QTest::keyClick(painel->janela, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return painel->janela.isNull(); }, 5000));
}

// LibExit with a panel window open: the window stays until unload and "Atualizar" says the
// module is gone, instead of reaching the released connection (the sanitizer build
// catches the latter).
TEST_F(PanelWindow, APanelLeftOpenAfterLibExitSaysSoOnAtualizar)
{
    const auto painel = abrirPainel([](QToolButton *b) { QTest::mouseClick(b, Qt::LeftButton); });
    ASSERT_TRUE(painel);
    ASSERT_FALSE(painel->recusou()) << painel->progresso->text().toStdString();
    libExit();
    ASSERT_TRUE(painel->janela);
    painel->progresso->clear();
    QTest::mouseClick(painel->atualizar, Qt::LeftButton);
    ASSERT_TRUE(painel->esperaCarregar());
    EXPECT_TRUE(painel->recusou());
    EXPECT_TRUE(painel->progresso->text().contains(QLatin1String("LibExit")))
        << painel->progresso->text().toStdString();
    // What it read before stays on show.
    EXPECT_EQ(coluna(painel->dias, 0), (QStringList{"06/05/2024", "07/05/2024"}));
}

} // namespace
