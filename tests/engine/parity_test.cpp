// A page drawn on the screen (the viewer's picture, the painter the preview uses) and the
// same page of the engine's PDF (rendered by poppler's pdftoppm) agree to the pixel, but
// for the edges of anti-aliased glyphs: the two renderers share only the page's items,
// so a misplaced or missing item, a wrong size or a lost fill shows here.
//
// Both pictures are compared after a light blur, which evens out how two rasterisers
// draw the same edges but keeps anything a reader would see: a word of 10 pt is about
// 13 pixels high at 100 %. A page against its neighbour, or moved by 1 mm, must fail the
// same bounds.
#include "testreports.h"
#include "tests/common/modal.h"
#include "tests/common/process.h"
#include "tests/common/screenshots.h"

#include "engine/engine.h"
#include "hostdb/demogenerator.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/plantbuilder.h"
#include "module/r10report.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Mean absolute difference of the blurred grey levels (0-255), and the share of pixels
// whose blurred levels differ by more than 64, a quarter of the scale. The blur is a 5x5
// box (1.3 mm at 100 %): poppler draws a thin rule (0.2 mm) 1 pixel wide and snaps it to
// whole pixels, up to half a pixel from its place, where Qt spreads it over the two
// pixels it straddles, and two frames meeting on one edge darken each other. Measured:
// the engine's pages 1.2 and 0.00 %, R10's page 1 (a grid of framed cells) 6.6 and
// 0.04 %; a page against its neighbour 6.2-15 and 2.7-5.4 %, a page moved by 1 mm at
// least 0.7 % of far pixels.
constexpr double kMeanBound = 8.0;
constexpr double kFarShareBound = 0.005;
constexpr int kBlurRadius = 2;

struct Difference
{
    double mean = 0;
    double farShare = 0;
};

std::vector<int> blurred(const QImage &gray)
{
    const int w = gray.width();
    const int h = gray.height();
    std::vector<int> out(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            int count = 0;
            for (int dy = -kBlurRadius; dy <= kBlurRadius; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h)
                    continue;
                const uchar *line = gray.constScanLine(yy);
                for (int dx = -kBlurRadius; dx <= kBlurRadius; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= w)
                        continue;
                    sum += line[xx];
                    ++count;
                }
            }
            out[std::size_t(y) * w + x] = sum / count;
        }
    }
    return out;
}

Difference difference(const QImage &a, const QImage &b)
{
    const std::vector<int> pa = blurred(a);
    const std::vector<int> pb = blurred(b);
    double total = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        const int d = std::abs(pa[i] - pb[i]);
        total += d;
        far += d > 64 ? 1 : 0;
    }
    return {total / double(pa.size()), double(far) / double(pa.size())};
}

// Page `page` of the PDF as pdftoppm renders it, at exactly `size` pixels, in grey as the
// screen's picture is made grey: poppler's own grey (-gray) weighs red otherwise than Qt,
// and would make the report's red cells differ where nothing does.
QImage pdfPage(const QString &pdf, int page, const QSize &size)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    int code = -1;
    const QString out = runProcess(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), QStringLiteral("-thinlinemode"), QStringLiteral("shape"),
         QStringLiteral("-scale-to-x"), QString::number(size.width()),
         QStringLiteral("-scale-to-y"), QString::number(size.height()), pdf, prefix},
        &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    return QImage(prefix + QStringLiteral(".ppm")).convertToFormat(QImage::Format_Grayscale8);
}

// The screen picture against page `pdfPageNumber` of the PDF; the numbers are printed.
Difference compareWithPdf(const QImage &screen, const QString &pdf, int pdfPageNumber,
                          const QString &name)
{
    const QImage onScreen = screen.convertToFormat(QImage::Format_Grayscale8);
    const QImage printed = pdfPage(pdf, pdfPageNumber, onScreen.size());
    EXPECT_EQ(printed.size(), onScreen.size());
    if (printed.size() != onScreen.size())
        return {255, 1};
    const Difference d = difference(onScreen, printed);
    std::printf("%s: %dx%d px, mean |difference| %.2f, pixels off by > 64: %.3f %%\n",
                qPrintable(name), onScreen.width(), onScreen.height(), d.mean, 100.0 * d.farShare);
    if (const QString dir = r10test::screenshotFolder(); !dir.isEmpty()) {
        onScreen.save(QDir(dir).filePath(name + QStringLiteral("_tela.png")));
        printed.save(QDir(dir).filePath(name + QStringLiteral("_pdf.png")));
    }
    return d;
}

struct ParityCase
{
    const char *name;
    int screenPage;
    int pdfPage;
    int shiftPixels; ///< the screen's picture moved right by this much
    bool agree;
};

QImage shifted(const QImage &image, int pixels)
{
    if (pixels == 0)
        return image;
    QImage moved(image.size(), image.format());
    moved.fill(Qt::white);
    QPainter(&moved).drawImage(pixels, 0, image);
    return moved;
}

void expectParity(const ParityCase &c, const Difference &d)
{
    if (c.agree) {
        EXPECT_LT(d.mean, kMeanBound);
        EXPECT_LT(d.farShare, kFarShareBound);
    } else {
        EXPECT_TRUE(d.mean >= kMeanBound || d.farShare >= kFarShareBound)
            << "the bounds cannot tell two pages apart";
    }
}

// A logo-like picture: a gradient, a dark disc, a white bar.
QImage logo()
{
    QImage image(240, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 240, 120);
    gradient.setColorAt(0, QColor(30, 60, 160));
    gradient.setColorAt(1, QColor(230, 200, 40));
    p.fillRect(image.rect(), gradient);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QPoint(60, 60), 40, 40);
    p.fillRect(130, 50, 90, 20, Qt::white);
    return image;
}

// The orders report with every kind of item: framed and word-wrapped cells, a filled
// rounded box, a picture, rules of two widths.
struct DrawingReport : OrdersReport
{
    DrawingReport()
    {
        Band *header = report.band(BandKind::PageHeader);
        auto *box = header->add<Shape>("shpBox");
        box->setGeometry(110, 2, 80, 14);
        box->setShapeType(ShapeType::RoundedRectangle);
        box->setCornerRadius(3);
        box->setBrushColor(QColor(200, 200, 200));
        box->setPenWidth(0.5);
        auto *caption = header->add<Label>("lblTitle");
        caption->setGeometry(112, 5, 76, 8);
        caption->setCaption("Pedidos e itens");
        caption->setFont("Arial", 14, true);
        caption->setAlignment(Qt::AlignHCenter);
        auto *picture = header->add<Image>("imgLogo");
        picture->setGeometry(0, 0, 40, 18);
        picture->setImage(logo());
        picture->setStretch(true);
        picture->setKeepAspectRatio(true);
        auto *rule = header->add<Line>("linRule");
        rule->setGeometry(0, 19, 190, 0);
        rule->setPenWidth(0.8);
        Band *detail = report.band(BandKind::Detail);
        auto *under = detail->add<Line>("linUnder");
        under->setGeometry(0, 7, 100, 0);
        under->setPenWidth(0.2);
        for (int id = 1; id <= 12; ++id)
            addOrder(id, 6, id % 2 == 1);
    }
};

TEST(RenderParity, EngineReportOnScreenAndInThePdf)
{
    DrawingReport r;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("drawing.pdf"));
    ASSERT_GE(PdfDevice(pdf).write(r.report), 3);

    Viewer viewer;
    viewer.resize(1000, 800);
    viewer.setBackgroundGeneration(false);
    viewer.setReport(&r.report);
    viewer.setZoomPercentage(100);
    viewer.generate();
    const ParityCase cases[] = {
        {"first page", 1, 1, 0, true},
        {"second page", 2, 2, 0, true},
        {"first page against the second", 1, 2, 0, false},
        {"first page moved by 1 mm", 1, 1, 4, false},
    };
    for (const ParityCase &c : cases) {
        SCOPED_TRACE(c.name);
        viewer.gotoPage(c.screenPage);
        ASSERT_EQ(viewer.absolutePageNo(), c.screenPage);
        const QString name = QStringLiteral("paridade_pedidos_%1_%2_%3")
                                 .arg(c.screenPage)
                                 .arg(c.pdfPage)
                                 .arg(c.shiftPixels);
        expectParity(
            c, compareWithPdf(shifted(viewer.pageImage(), c.shiftPixels), pdf, c.pdfPage, name));
    }
}

// Report R10 of the demo plant, as the module shows it in its preview and as it writes
// it for a batch run.
class R10Parity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("demo.db"));
        hostdb::installEmbeddedServer();
        hostdb::CreateOptions create;
        create.kdfIterations = 1000;
        const hostdb::PlantAccount account{QStringLiteral("TESTE"), QStringLiteral("senha"),
                                           QStringLiteral("papel")};
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::create(path, account, create);
        hostdb::DemoOptions options;
        options.headPerLineDay = 60;
        options.openingsPerLineDay = 3;
        options.days = 1;
        m_day = hostdb::generateDemo(plant, options).busiestDay;
        plant.close();
        hostdb::writeConnectionFiles(path, path, QStringLiteral("QSQLITE"), account, 1, 1000);

        m_previousSettings = qgetenv("R10_SETTINGS");
        qputenv("R10_SETTINGS", QFile::encodeName(path + QStringLiteral(".settings")));
        QFile params(path + QStringLiteral(".params"));
        ASSERT_TRUE(params.open(QIODevice::ReadOnly));
        const QByteArray paramText = params.readAll();
        m_module = dlopen(R10_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        proc<DBSyncXEProc>("DBSyncXE")(nullptr, nullptr, paramText.constData());
    }
    void TearDown() override
    {
        if (m_module) {
            proc<LibExitProc>("LibExit")();
            dlclose(m_module);
        }
        qputenv("R10_SETTINGS", m_previousSettings);
    }
    template <typename Proc> Proc proc(const char *name)
    {
        const auto p = reinterpret_cast<Proc>(dlsym(m_module, name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }

    QTemporaryDir m_dir;
    QDate m_day;
    void *m_module = nullptr;
    QByteArray m_previousSettings;
};

QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return w;
    }
    return nullptr;
}

TEST_F(R10Parity, PageOneInThePreviewAndInThePdf)
{
    // The window on the demo's busiest day, its first line; the preview's page 1 at 100 %.
    proc<Ex_F_RMapaRegistroPHV10Proc>("Ex_F_RMapaRegistroPHV10")(nullptr, 0);
    QWidget *form = topLevel(QStringLiteral("F_RMapaRegistroPHV10"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    auto *line = form->findChild<QComboBox *>(QStringLiteral("DBLookupComboBoxLinha"));
    auto *date = form->findChild<QLineEdit *>(QStringLiteral("cxDateEditDataAbate"));
    auto *show = form->findChild<QToolButton *>(QStringLiteral("B_Visualiza"));
    ASSERT_TRUE(line && date && show);
    int first = -1;
    for (int i = 0; i < line->count() && first < 0; ++i) {
        if (line->itemData(i).toDouble() > 0)
            first = i;
    }
    ASSERT_GE(first, 0);
    line->setCurrentIndex(first);
    const double lineId = line->currentData().toDouble();
    date->clear();
    QTest::keyClicks(date, m_day.toString(QStringLiteral("dd/MM/yyyy")));

    QImage screen;
    r10test::ModalWatch watch([&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("CF_Preview7"))
            return false;
        auto *area = modal->findChild<QAbstractScrollArea *>(QStringLiteral("ppViewer1"));
        EXPECT_TRUE(area && area->inherits("engine::Viewer"));
        if (area) {
            // The module's own viewer: its slots through its meta-object, its picture
            // through the class it shares with the engine built here.
            QMetaObject::invokeMethod(area, "setZoomPercentage", Q_ARG(int, 100));
            screen = static_cast<Viewer *>(area)->pageImage();
        }
        modal->close();
        return true;
    });
    QTest::mouseClick(show, Qt::LeftButton);
    ASSERT_FALSE(screen.isNull()) << "the preview showed no page";

    const QString pdf = m_dir.filePath(QStringLiteral("r10.pdf"));
    const QByteArray pdfPath = QFile::encodeName(pdf);
    const QByteArray day = m_day.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    ::R10PdfRequest request{};
    request.structSize = sizeof request;
    request.outputPath = pdfPath.constData();
    request.line = lineId;
    request.date = day.constData();
    char text[1024] = "";
    int pages = 0;
    ASSERT_EQ(proc<Ex_R10GerarPdfProc>("Ex_R10GerarPdf")(&request, &pages, text, sizeof text),
              R10_PDF_OK)
        << text;
    ASSERT_GE(pages, 2);

    const ParityCase cases[] = {
        {"page 1", 1, 1, 0, true},
        {"page 1 against page 2", 1, 2, 0, false},
        {"page 1 moved by 1 mm", 1, 1, 4, false},
    };
    for (const ParityCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("paridade_r10_%1_%2_%3")
                                 .arg(c.screenPage)
                                 .arg(c.pdfPage)
                                 .arg(c.shiftPixels);
        expectParity(c, compareWithPdf(shifted(screen, c.shiftPixels), pdf, c.pdfPage, name));
    }
}

} // namespace
