// The host boundary: the batch export as a C host and a host with only a
// QCoreApplication use it, what r10host refuses, LibExit with a window still open,
// hosts that never call LibExit or dlclose.
#include "faultplant.h"

#include "module/r10report.h"
#include "tests/common/modal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using faults::FaultPlant;

/// The module loaded into this process with its settings pointing at the plant.
class LoadedModule
{
public:
    explicit LoadedModule(const FaultPlant &plant)
    {
        m_previousSettings = qgetenv("R10_SETTINGS");
        // Set before dlopen, so that code run while the module loads already finds the plant's
        // settings.
        qputenv("R10_SETTINGS", plant.settingsPath().toLocal8Bit());
        m_handle = dlopen(R10_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        // ASSERT cannot be used in a constructor, as it returns from the function. A failed load
        // leaves the handle null, which the destructor allows for.
        EXPECT_NE(m_handle, nullptr) << dlerror();
    }
    ~LoadedModule()
    {
        if (m_handle)
            dlclose(m_handle);
        // Put back only after dlclose, so code run while the module unloads still sees the plant's
        // settings.
        qputenv("R10_SETTINGS", m_previousSettings);
    }
    // The caller supplies the function type, and nothing checks it against the symbol. A name the
    // module does not export gives null.
    template <typename Proc> Proc get(const char *name) const
    {
        return reinterpret_cast<Proc>(dlsym(m_handle, name));
    }

private:
    void *m_handle = nullptr;
    QByteArray m_previousSettings;
};

/// The plant for a host of its own: its data module closed, the host's files written.
struct HostPlant
{
    HostPlant()
    {
        plant.library.reset();
        // params is the path of the parameter file and paramText its content: programs started by
        // the tests are given the path, while functions called in this process take the text.
        params = plant.writeHostFiles();
        paramText = faults::fileBytes(params);
    }
    FaultPlant plant;
    QString params;
    QByteArray paramText;
};

QWidget *reportWindow()
{
    // allWidgets() also lists hidden widgets, so a window that was created but never shown is
    // found too. One test relies on that to prove that none is left.
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("F_RMapaRegistroPHV10"))
            return w;
    return nullptr;
}

TEST(HostBoundary, AWindowLeftOpenAfterLibExitFailsEachDatabaseActionWithAMessage)
{
    HostPlant p;
    // Declared after the plant, so the module is unloaded before the plant goes away.
    LoadedModule module(p.plant);
    p.plant.writeHostFiles();
    module.get<DBSyncXEProc>("DBSyncXE")(nullptr, nullptr, p.paramText.constData());
    module.get<Ex_F_RMapaRegistroPHV10Proc>("Ex_F_RMapaRegistroPHV10")(nullptr, 0);
    QWidget *window = reportWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    module.get<LibExitProc>("LibExit")();

    std::vector<QString> messages;
    // Makes a new watch for each action. Its handler answers one dialog and returns true, and the
    // callers wait for done(). A dialog other than a message box is recorded as a failure and
    // closed, so it cannot hold up the test.
    auto answer = [&] {
        return std::make_unique<r10test::ModalWatch>([&](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                messages.push_back(box->text());
                box->button(QMessageBox::Ok)->click();
            } else {
                ADD_FAILURE() << "unexpected " << modal->metaObject()->className();
                modal->close();
            }
            return true;
        });
    };
    auto *combo = window->findChild<QComboBox *>(QStringLiteral("DBLookupComboBoxLinha"));
    ASSERT_NE(combo, nullptr);
    {
        // The watch must exist before the action, because a modal box can keep the call from
        // returning until someone answers it.
        const auto watch = answer();
        combo->showPopup();
        QTest::keyClick(combo->view(), Qt::Key_Escape); // the drop-down closes
        QTRY_VERIFY_WITH_TIMEOUT(watch->done(), 30000);
    }
    for (const char *button : {"B_Visualiza", "b_pesquisaDestino"}) {
        const auto watch = answer();
        auto *tool = window->findChild<QToolButton *>(QLatin1String(button));
        ASSERT_NE(tool, nullptr) << button;
        tool->click();
        QTRY_VERIFY_WITH_TIMEOUT(watch->done(), 30000);
    }
    // One message from the drop-down list and one from each of the two buttons.
    ASSERT_EQ(messages.size(), 3u);
    for (const QString &message : messages)
        EXPECT_TRUE(message.contains(QLatin1String("LibExit"))) << message.toStdString();
    EXPECT_TRUE(window->isVisible()) << "the window stays until unload";
}

TEST(HostBoundary, AModelessWindowWhoseClockReadFailsIsNotLeftBehind)
{
    HostPlant p;
    LoadedModule module(p.plant);
    // Not connected: the server's clock cannot be read.
    std::string failure;
    try {
        module.get<Ex_F_RMapaRegistroPHV10Proc>("Ex_F_RMapaRegistroPHV10")(nullptr, 0);
    } catch (const std::exception &e) {
        // The text is copied here because what() is valid only as long as the exception, which
        // ends with this block. If nothing is thrown, the string stays empty and the check below
        // fails.
        failure = e.what();
    }
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(reportWindow(), nullptr) << "no hidden window alive until unload";
    module.get<LibExitProc>("LibExit")();
}

TEST(HostBoundary, HostsThatSkipLibExitOrDlcloseEndCleanly)
{
    HostPlant p;
    const QStringList env{QStringLiteral("R10_SETTINGS=") + p.plant.settingsPath()};
    // Each of the four combinations runs in a process of its own, since a crash during exit can
    // only be seen from outside. The line printed on leaving main shows that the host got that
    // far, and the exit code covers what happens after it.
    for (const char *mode : {"no-libexit", "no-dlclose"}) {
        for (const bool qtHost : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (qtHost ? " with the host's QApplication" : ""));
            QStringList args{QLatin1String(mode), QStringLiteral(R10_MODULE_PATH), p.params};
            if (qtHost)
                args << QStringLiteral("qt");
            const faults::Run run = faults::runProgram(QStringLiteral(R10_FAULTS_HOST), args, env);
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QLatin1String("status=0"))) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QLatin1String("returning from main")))
                << run.output.toStdString();
            // Reports from AddressSanitizer and LeakSanitizer carry this word.
            EXPECT_FALSE(run.output.contains(QLatin1String("Sanitizer")))
                << run.output.toStdString();
        }
    }
}

TEST(BatchExport, AHostWithOnlyQCoreApplicationGetsAClearError)
{
    HostPlant p;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("r.pdf"));
    const faults::Run run = faults::runProgram(
        QStringLiteral(R10_FAULTS_HOST),
        {QStringLiteral("core-pdf"), QStringLiteral(R10_MODULE_PATH), p.params, pdf},
        {QStringLiteral("R10_SETTINGS=") + p.plant.settingsPath()});
    // The host program exits with 0 even though the export is refused; the module's status is read
    // from the output instead.
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("status=%1").arg(R10_PDF_NOT_READY)))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("QGuiApplication"))) << run.output.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(BatchExport, RequestsItRefusesAndTheErrorBuffer)
{
    HostPlant p;
    LoadedModule module(p.plant);
    const auto generate = module.get<Ex_R10GerarPdfProc>("Ex_R10GerarPdf");
    ASSERT_NE(generate, nullptr);
    QTemporaryDir out;
    const QByteArray pdf = out.filePath(QStringLiteral("r.pdf")).toUtf8();
    // These arrays live outside the cases because a request holds only pointers to them, and they
    // must last until the call is over.
    const char *withBreak[] = {"UE\nMI"};
    const char *withNull[] = {nullptr};
    struct Case
    {
        const char *name;
        std::function<void(R10PdfRequest &)> change;
        int status;
        const char *messagePart;
    };
    // Each entry changes one part of a request that is otherwise complete. The untouched request
    // must stay last: it is the one that writes the file, and a refusal tried after it would find
    // that file and fail the check that none exists.
    const Case cases[] = {
        {"no output file", [](R10PdfRequest &r) { r.outputPath = nullptr; }, R10_PDF_BAD_REQUEST,
         "arquivo"},
        {"a list value with a line break",
         [&](R10PdfRequest &r) {
             r.habilitations = withBreak;
             r.habilitationCount = 1;
         },
         R10_PDF_BAD_REQUEST, "controle"},
        {"a path with a line break",
         [](R10PdfRequest &r) { r.outputPath = "a.pdf\npdf=elsewhere.pdf"; }, R10_PDF_BAD_REQUEST,
         "controle"},
        {"a null list value",
         [&](R10PdfRequest &r) {
             r.lots = withNull;
             r.lotCount = 1;
         },
         R10_PDF_BAD_REQUEST, "nulo"},
        {"a count without values", [](R10PdfRequest &r) { r.ageCount = 2; }, R10_PDF_BAD_REQUEST,
         "nulo"},
        {"an unknown situation", [](R10PdfRequest &r) { r.situation = 7; }, R10_PDF_BAD_REQUEST,
         "situação"},
        {"a date that is none", [](R10PdfRequest &r) { r.date = "31/02/2024"; },
         R10_PDF_BAD_REQUEST, "data válida"},
        {"a line not offered", [](R10PdfRequest &r) { r.line = 13; }, R10_PDF_BAD_REQUEST,
         "não está disponível"},
        {"a wrong password",
         [&](R10PdfRequest &r) { r.connectionParams = "SERVER NAME=/nao/existe.db"; },
         R10_PDF_CONNECT_ERROR, ""},
        {"a request without its size", [](R10PdfRequest &r) { r.structSize = 0; },
         R10_PDF_BAD_REQUEST, "structSize"},
        {"a request of a newer header than the module's",
         [](R10PdfRequest &r) { r.structSize = sizeof(R10PdfRequest) + sizeof(void *); },
         R10_PDF_BAD_REQUEST, "structSize"},
        {"a complete request", [](R10PdfRequest &) {}, R10_PDF_OK, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The braces zero the structure, so lists that a case does not set are null with a count
        // of 0.
        R10PdfRequest request{};
        request.structSize = sizeof request;
        request.connectionParams = p.paramText.constData();
        request.outputPath = pdf.constData();
        request.line = 10;
        request.date = "06/05/2024";
        c.change(request);
        // Starting values that a successful call must replace: the text shows in a failure message
        // if nothing was written, and a page count above 0 can only come from the call.
        char message[512] = "untouched";
        int pages = -1;
        EXPECT_EQ(generate(&request, &pages, message, sizeof message), c.status) << message;
        EXPECT_NE(QString::fromUtf8(message).indexOf(QString::fromUtf8(c.messagePart)), -1)
            << message;
        EXPECT_EQ(pages > 0, c.status == R10_PDF_OK) << pages;
        EXPECT_EQ(QFile::exists(QString::fromUtf8(pdf)), c.status == R10_PDF_OK);
    }
    // The page count and the message buffer may be null as well; the status alone tells of the
    // refusal.
    EXPECT_EQ(generate(nullptr, nullptr, nullptr, 0), R10_PDF_BAD_REQUEST);

    // A short buffer gets the start of the message, cut between characters, terminated.
    R10PdfRequest request{};
    request.structSize = sizeof request;
    request.outputPath = pdf.constData();
    request.situation = 7;
    char small[20];
    std::memset(small, '#', sizeof small);
    // The buffer has 20 bytes but only 12 are declared, so index 12 is the first byte that must
    // keep its filler.
    EXPECT_EQ(generate(&request, nullptr, small, 12), R10_PDF_BAD_REQUEST);
    // Reads up to the first zero byte. A terminated message has at most 11 bytes before it, while
    // a missing terminator would let the filler be counted too.
    const QByteArray cut(small);
    EXPECT_LT(cut.size(), 12);
    // A character cut in half would decode to the replacement character and encode back to other
    // bytes, so an equal round trip shows that the cut fell between characters.
    EXPECT_EQ(QString::fromUtf8(cut).toUtf8(), cut) << "valid UTF-8";
    EXPECT_EQ(small[12], '#') << "nothing written past the size given";
    module.get<LibExitProc>("LibExit")();
}

TEST(BatchExport, R10HostRefusesControlCharactersInEveryValue)
{
    HostPlant p;
    QTemporaryDir out;
    const QString a = out.filePath(QStringLiteral("a.pdf"));
    const QString elsewhere = out.filePath(QStringLiteral("elsewhere.pdf"));
    // Read as name=value lines, this single value would turn into three entries: the first path, a
    // second pdf and a line number.
    const QString injected = a + QStringLiteral("\npdf=") + elsewhere + QStringLiteral("\nline=12");
    // The cases spread line feed, carriage return, tab and escape over different options, so a
    // check on one option or one character is not enough.
    const QStringList cases[] = {
        {QStringLiteral("--pdf"), injected},
        {QStringLiteral("--pdf"), a, QStringLiteral("--date"),
         QStringLiteral("06/05/2024\npdf=") + elsewhere},
        {QStringLiteral("--pdf"), a, QStringLiteral("--habilitation"), QStringLiteral("UE\rMI")},
        {QStringLiteral("--pdf"), a, QStringLiteral("--lot"), QStringLiteral("1\t2")},
        {QStringLiteral("--pdf"), a, QStringLiteral("--chamber"), QStringLiteral("1\x1b")},
        {QStringLiteral("--pdf"), a, QStringLiteral("--age"), QStringLiteral("1\n2")},
        {QStringLiteral("--pdf"), a, QStringLiteral("--module"),
         QStringLiteral(R10_MODULE_PATH "\n")},
    };
    for (const QStringList &extra : cases) {
        SCOPED_TRACE(extra.join(QLatin1Char(' ')).toStdString());
        const faults::Run run = faults::runProgram(
            QStringLiteral(R10HOST_PATH), QStringList{QStringLiteral("--params"), p.params} + extra,
            {QStringLiteral("R10_SETTINGS=") + p.plant.settingsPath()});
        EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("caracteres de controle")))
            << run.output.toStdString();
        // Lists the whole folder, which covers both the file asked for and the one named after the
        // line break.
        EXPECT_EQ(faults::folderEntries(out.path()), QStringList()) << "nothing written anywhere";
    }
}

/// The C example of the README, as a reader would copy it.
QString readmeExample()
{
    const QString readme =
        QString::fromUtf8(faults::fileBytes(QStringLiteral(R10_SOURCE_DIR "/README.md")));
    // The lazy group stops at the first closing fence, and the dot has to match line breaks for a
    // block of several lines. The line break after the c keeps a block marked cpp from matching.
    static const QRegularExpression block(QStringLiteral("```c\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = block.match(readme);
    return match.hasMatch() ? match.captured(1) : QString();
}

TEST(BatchExport, TheReadmesCExampleCompilesAndWritesTheReport)
{
    const QString source = readmeExample();
    ASSERT_FALSE(source.isEmpty()) << "README.md has a ```c block";
    QTemporaryDir build;
    const QString file = build.filePath(QStringLiteral("r10pdf.c"));
    {
        // The inner scope closes the file, and so flushes it, before the compiler reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source.toUtf8());
    }
    const QString program = build.filePath(QStringLiteral("r10pdf"));
    // Plain C11 with warnings as errors also proves that the module's header can be included from
    // C. The example loads the module at run time, hence -ldl and no link to the module itself.
    QStringList compile{QStringLiteral("-std=c11"),
                        QStringLiteral("-Wall"),
                        QStringLiteral("-Werror"),
                        QStringLiteral("-I" R10_SOURCE_DIR "/src/module"),
                        file,
                        QStringLiteral("-o"),
                        program,
                        QStringLiteral("-ldl")};
    // Left out when empty, as the compiler would take an empty argument for an input file.
    if (!QStringLiteral(R10_C_SANITIZE).isEmpty())
        compile.prepend(QStringLiteral(R10_C_SANITIZE));
    const faults::Run compiled = faults::runProgram(QStringLiteral(R10_C_COMPILER), compile);
    ASSERT_EQ(compiled.exitCode, 0) << compiled.output.toStdString();

    HostPlant p;
    const QString pdf = build.filePath(QStringLiteral("R10.pdf"));
    const faults::Run run =
        faults::runProgram(program,
                           {QStringLiteral(R10_MODULE_PATH), p.params, pdf,
                            QStringLiteral("06/05/2024"), QStringLiteral("10")},
                           {QStringLiteral("R10_SETTINGS=") + p.plant.settingsPath()});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("pages written"))) << run.output.toStdString();
    EXPECT_TRUE(faults::pdfText(pdf).contains(QStringLiteral("Registro de pH em Meias Carcaças")));

    // A failure comes back as a status and a message, and the example exits non-zero.
    const faults::Run failed = faults::runProgram(
        program,
        {QStringLiteral(R10_MODULE_PATH), p.params, build.filePath(QStringLiteral("x/R10.pdf")),
         QStringLiteral("06/05/2024"), QStringLiteral("10")},
        {QStringLiteral("R10_SETTINGS=") + p.plant.settingsPath()});
    // The folder x is never created in the temporary directory, so the report cannot be written
    // there.
    EXPECT_NE(failed.exitCode, 0) << failed.output.toStdString();
    EXPECT_TRUE(failed.output.contains(QStringLiteral("Não foi possível gravar")))
        << failed.output.toStdString();
}

} // namespace
