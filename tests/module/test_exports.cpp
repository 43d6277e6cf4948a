// The library as the host sees it: loaded with dlopen, driven through its exports.

#include "../data/plantfixture.h"
#include "module/r10report.h"

#include <QProcess>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using testplant::TestPlant;

/// The module loaded into this process for one test.
class LoadedModule
{
public:
    LoadedModule()
    {
        // RTLD_NOW resolves the library's undefined symbols during loading, so a missing
        // dependency fails here and not at a later call. RTLD_LOCAL keeps its symbols out of the
        // global scope, which leaves dlsym as the way to reach them.
        m_handle = dlopen(R10_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            throw std::runtime_error(dlerror());
        // dlsym gives a null pointer for a name it cannot find, and the constructor does not check
        // for it; a test that wants a clear message asserts on the pointer before calling.
        dbSyncXE = reinterpret_cast<DBSyncXEProc>(dlsym(m_handle, "DBSyncXE"));
        setEmpresa = reinterpret_cast<SetEmpresaProc>(dlsym(m_handle, "SetEmpresa"));
        libExit = reinterpret_cast<LibExitProc>(dlsym(m_handle, "LibExit"));
    }
    ~LoadedModule() { unload(); }

    // The handle is cleared as it is closed, so an explicit unload followed by the destructor
    // closes it once. The three function pointers keep their old addresses and must not be called
    // afterwards.
    void unload()
    {
        if (m_handle)
            dlclose(std::exchange(m_handle, nullptr));
    }

    // constData() is never null, even for an empty array. The null pointer case therefore has to
    // call dbSyncXE directly.
    void connect(const QByteArray &text) { dbSyncXE(nullptr, nullptr, text.constData()); }

    DBSyncXEProc dbSyncXE = nullptr;
    SetEmpresaProc setEmpresa = nullptr;
    LibExitProc libExit = nullptr;

private:
    void *m_handle = nullptr;
};

bool moduleInProcess()
{
    // RTLD_NOLOAD returns a handle only if the library is already resident. A successful probe
    // adds a reference, which the dlclose below gives back; otherwise the probe itself would keep
    // the library loaded.
    void *h = dlopen(R10_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

/// Runs `call` and returns the message of the std::exception it raised ("" for none).
template <typename Call> std::string failureOf(Call call)
{
    try {
        call();
    } catch (const std::exception &e) {
        // The prefix keeps the result non-empty even if what() is empty, so an empty string means
        // that nothing was raised.
        return std::string("raised: ") + e.what();
    }
    return {};
}

// Points R10_SETTINGS at the shared plant's settings file for the length of a test, then puts back
// the role password and the variable. It also checks that the test left the library unloaded.
class ModuleExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousSettings = qgetenv("R10_SETTINGS");
        qputenv("R10_SETTINGS", plant().settingsPath().toLocal8Bit());
    }
    void TearDown() override
    {
        // The plant is shared, so a test that wrote a wrong role password would otherwise break
        // the tests that run after it.
        plant().writeSettings(testplant::kRolePassword);
        qputenv("R10_SETTINGS", m_previousSettings);
        // A LoadedModule local to the test body is destroyed before TearDown runs, so a library
        // still resident here is being held by something else.
        EXPECT_FALSE(moduleInProcess()) << "the library stayed loaded";
    }

    static TestPlant &plant()
    {
        // Built at first use and kept until the process ends; whatever a test changes in it
        // carries over to the next.
        static TestPlant shared;
        return shared;
    }

private:
    QByteArray m_previousSettings;
};

TEST(ModuleSymbols, OnlyTheHostContractAndTheBatchExportAreExported)
{
    QProcess nm;
    // -D reads the dynamic symbol table, which is what dlsym searches, and --defined-only drops
    // the symbols the library merely imports.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(R10_MODULE_PATH)});
    ASSERT_TRUE(nm.waitForFinished(60000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    const std::set<std::string> contract = {
        "DBSyncXE",          "SetEmpresa",          "LibExit",        "Ex_F_RMapaRegistroPHV10",
        "Ex_R10GerarPdf",    "Ex_R10GerarPlanilha", "Ex_R10Imprimir", "Ex_R10Arquivar",
        "Ex_R10GerarPainel", "Ex_R10MesesDoArquivo"};
    std::set<std::string> defined;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        // A defined symbol is listed as address, type and name, so the name is the third part. The
        // empty piece after the last line break has fewer parts and is skipped.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 3)
            defined.insert(parts.last().toStdString());
    }
    // Comparing in both directions gives each surplus or missing name its own message, where
    // comparing the sets would give one failure for all.
    for (const std::string &name : defined)
        EXPECT_TRUE(contract.count(name)) << "exported beyond the contract: " << name;
    for (const std::string &name : contract)
        EXPECT_TRUE(defined.count(name)) << "missing export: " << name;
}

TEST_F(ModuleExports, ConnectsSwitchesCompanyReleasesAndUnloads)
{
    LoadedModule module;
    ASSERT_NE(module.dbSyncXE, nullptr);
    EXPECT_EQ(failureOf([&] { module.connect(plant().parameterText("12")); }), "");
    EXPECT_EQ(failureOf([&] { module.setEmpresa(2); }), "");
    // A second connect (the host breaking its order) reconnects with the new text.
    EXPECT_EQ(failureOf([&] { module.connect(plant().parameterText(nullptr)); }), "");
    EXPECT_EQ(failureOf([&] { module.libExit(); }), "");
    module.unload();
}

TEST_F(ModuleExports, BadParameterTextsFailWithTheDatabasesErrorNeverACrash)
{
    const QByteArray wrongPassword = plant().parameterText("1", QStringLiteral("not-her-password"));
    const struct
    {
        const char *name;
        QByteArray text;
        const char *messagePart;
    } cases[] = {
        {"empty text", QByteArray(""), ""},
        {"no = at all", QByteArray("just some words\r\nand more"), ""},
        {"bytes the locale cannot read", QByteArray("SERVER NAME=\xFF\xFE\r\nUSER NAME=\xC3"), ""},
        {"wrong user password", wrongPassword, "ORA-01017"},
    };
    LoadedModule module;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = failureOf([&] { module.connect(c.text); });
        EXPECT_NE(failure, "");
        // An empty messagePart is found in any string, so for those rows the line above is the
        // real check: some failure must be reported. Only the wrong password row fixes which error
        // it is.
        EXPECT_NE(failure.find(c.messagePart), std::string::npos) << failure;
    }
    const std::string nullText = failureOf([&] { module.dbSyncXE(nullptr, nullptr, nullptr); });
    EXPECT_NE(nullText.find("ponteiro nulo"), std::string::npos) << nullText;
    // The module is still usable after every refusal.
    EXPECT_EQ(failureOf([&] { module.connect(plant().parameterText("1")); }), "");
    EXPECT_EQ(failureOf([&] { module.libExit(); }), "");
}

TEST_F(ModuleExports, WrongRolePasswordFailsTheConnectAndKeepsTheSessionOpen)
{
    // Written before the module connects; TearDown puts the right role password back.
    plant().writeSettings(QStringLiteral("WrongRole9"));
    LoadedModule module;
    const std::string failure = failureOf([&] { module.connect(plant().parameterText("12")); });
    EXPECT_NE(failure.find("ORA-01979"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("WrongRole9"), std::string::npos) << "the role password leaked";
    // The physical connection stayed open: the next statement reaches the session, which
    // refuses it for want of the role.
    const std::string next = failureOf([&] { module.setEmpresa(2); });
    // ORA-01031 reports insufficient privileges. The database itself has to answer for that error
    // to appear, which shows that a session survived the failed connect.
    EXPECT_NE(next.find("ORA-01031"), std::string::npos) << next;
    EXPECT_EQ(failureOf([&] { module.libExit(); }), "");
}

// A settings file that cannot be read is the machine's configuration, not the database:
// a host tells the two apart by the exception's type, and the message names the file.
TEST_F(ModuleExports, UnreadableSettingsAreAConfigurationFaultNamingTheFile)
{
    const QByteArray saved = qgetenv("R10_SETTINGS");
    const std::string missing = (plant().dir() + QStringLiteral("/nao-existe.ini")).toStdString();
    qputenv("R10_SETTINGS", QByteArray::fromStdString(missing));
    {
        LoadedModule module;
        // std::invalid_argument derives from std::exception, so its handler must come first. The
        // second handler turns an exception of another type into a failure that shows its text.
        try {
            module.connect(plant().parameterText("12"));
            ADD_FAILURE() << "connected without settings";
        } catch (const std::invalid_argument &e) {
            const std::string message = e.what();
            // The path must appear in double quotes with the variable's name in parentheses after
            // it, so the reader learns both which file was tried and where its name came from.
            EXPECT_NE(message.find("\"" + missing + "\" (R10_SETTINGS)"), std::string::npos)
                << message;
            EXPECT_NE(message.find("No such file"), std::string::npos) << message;
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not a configuration fault: " << e.what();
        }
        // Released as it is, without trying the settings again.
        EXPECT_EQ(failureOf([&] { module.libExit(); }), "");
    }
    qputenv("R10_SETTINGS", saved);
}

TEST_F(ModuleExports, NothingButUnloadingFollowsLibExit)
{
    LoadedModule module;
    // These two calls are not wrapped in failureOf: an exception here means the setup failed, and
    // the test framework reports it as such.
    module.connect(plant().parameterText("1"));
    module.libExit();
    const std::string failure = failureOf([&] { module.setEmpresa(2); });
    EXPECT_NE(failure.find("LibExit"), std::string::npos) << failure;
}

} // namespace

namespace {

// The months a catching-up archive makes, asked of the loaded module as r10host asks it:
// the months themselves (the folder's states are the archive tests' table) and the
// requests it refuses.
TEST(ArchiveMonthsExport, NamesTheMonthsOrRefusesTheRequest)
{
    // Uses dlopen directly and no fixture, because this export is exercised without a connection
    // or a settings file.
    void *handle = dlopen(R10_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto months =
        reinterpret_cast<Ex_R10MesesDoArquivoProc>(dlsym(handle, "Ex_R10MesesDoArquivo"));
    ASSERT_NE(months, nullptr);
    QTemporaryDir dir;
    // The rows below store pointers into this array, so it has to outlive them and stay
    // unmodified.
    const QByteArray folder = dir.path().toUtf8();
    const struct
    {
        const char *name;
        const char *folder;
        const char *last;
        int bound;
        // Size passed to the export. Three months need 3 x 7 characters, 2 separating blanks and
        // the terminator, 24 bytes, so 16 is refused with that number in the message. Thirteen
        // months would need 104 bytes; that row offers 256 so that the refusal can only come from
        // the count.
        size_t size;
        int status;
        const char *answer; ///< the months, or a part of the message
    } cases[] = {
        {"an empty folder, three months", folder.constData(), "2024-02", 3, 64, R10_PDF_OK,
         "2023-12 2024-01 2024-02"},
        {"no folder named", "", "2024-02", 3, 64, R10_PDF_BAD_REQUEST, "pasta"},
        {"a month that is none", folder.constData(), "2024-13", 3, 64, R10_PDF_BAD_REQUEST,
         "'2024-13'"},
        {"a count beyond the bound", folder.constData(), "2024-02", 13, 256, R10_PDF_BAD_REQUEST,
         "de 1 a 12"},
        {"a count of none", folder.constData(), "2024-02", 0, 64, R10_PDF_BAD_REQUEST, "de 1 a 12"},
        {"a buffer too small", folder.constData(), "2024-02", 3, 16, R10_PDF_BAD_REQUEST,
         "são precisos 24"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // No row may give a size above this array's 256 bytes, since the export is told c.size and
        // not the real length.
        char list[256] = "untouched";
        char message[256] = "";
        const int status = months(c.folder, c.last, c.bound, list, c.size, message, sizeof message);
        EXPECT_EQ(status, c.status) << message;
        const std::string answer = status == R10_PDF_OK ? list : message;
        EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
    }
    dlclose(handle);
}

} // namespace
