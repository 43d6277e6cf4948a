#include "module/modulelifecycle.h"

#include "common/failure.h"
#include "data/formatsettings.h"
#include "data/globallibrary.h"
#include "integration/mapeamentodadosparajson.h"
#include "lookup/pesquisaglobal7.h"
#include "lookup/pesquisaglobal7report.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <cstdlib>
#include <pthread.h>
#include <string>

namespace module::lifecycle {

namespace {

common::Failure notReady(const QString &message)
{
    return common::Failure(common::FailureKind::NotReady, message);
}

// The library's constructor runs before the dynamic initializers of the other objects
// linked into it, so every variable here is constant-initialized and trivially
// destructible, and nothing at load reaches code outside this module's own units.
enum class State { Unloaded, Loaded, Ready, Released };

State s_state = State::Unloaded;
pthread_t s_mainThread = {};
const char *s_loadError = nullptr;
bool s_postRoutineRegistered = false;
// Set by an exit handler: the process is ending without the library having been
// unloaded, and Qt's own global data is already gone.
bool s_processExiting = false;

QApplication *s_ownApplication = nullptr;
QWidget *s_applicationWindow = nullptr;

// QApplication keeps argc and argv for its whole life.
int s_argc = 0;
char s_arg0[] = "r10report";
char s_platformFlag[] = "-platform";
char s_offscreen[] = "offscreen";
char s_displayOrOffscreen[] = "xcb;offscreen";
char *s_argv[4] = {nullptr, nullptr, nullptr, nullptr};

void createOwnApplication()
{
    s_argv[0] = s_arg0;
    s_argc = 1;
    // Respect an explicit platform; else never let a missing or unreachable display end
    // the host process: Qt falls through the list to the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                             !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        s_argv[1] = s_platformFlag;
        s_argv[2] = display ? s_displayOrOffscreen : s_offscreen;
        s_argc = 3;
    }
    s_ownApplication = new QApplication(s_argc, s_argv);
    s_ownApplication->setQuitOnLastWindowClosed(false);
}

void releaseModuleObjects()
{
    // Dialogs first, then the data module they query through; each reference is cleared
    // before its object goes.
    delete std::exchange(F_PesquisaGlobal7, nullptr);
    delete std::exchange(F_PesquisaGlobal7Report, nullptr);
    delete std::exchange(Global_Library, nullptr);
}

void releaseWindows()
{
    delete std::exchange(s_applicationWindow, nullptr);
}

// When the host's application goes before the library is unloaded, the module's
// widgets must go first.
void hostApplicationGoing()
{
    s_postRoutineRegistered = false;
    releaseWindows();
    releaseModuleObjects();
    if (s_state == State::Ready)
        s_state = State::Released;
}

void markProcessExiting()
{
    s_processExiting = true;
}

void createModuleObjects()
{
    Global_Library = new TGlobal_Library();
    // A host that runs only a QCoreApplication gets the data module without dialogs.
    if (widgetsAvailable()) {
        F_PesquisaGlobal7 = new TF_PesquisaGlobal7(*Global_Library->DBXConnection);
        F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report(*Global_Library->DBXConnection);
    }
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s_state = State::Ready;
}

} // namespace

void load() noexcept
{
    s_mainThread = pthread_self();
    // Exit handlers run before the destructors of the libraries still loaded, and
    // Qt's global data goes with them; an unload from dlclose comes before this
    // handler ever runs.
    std::atexit(markProcessExiting);
    try {
        integration::createFieldMaps();
        s_state = State::Loaded;
    } catch (...) {
        s_loadError = "o mapa de campos não pôde ser montado";
    }
}

void ensureCallable()
{
    if (s_loadError)
        throw notReady(QStringLiteral("O módulo r10report não pôde ser preparado ao ser "
                                      "carregado: %1.")
                           .arg(QString::fromUtf8(s_loadError)));
    if (!pthread_equal(pthread_self(), s_mainThread))
        throw notReady(QStringLiteral("O módulo r10report só pode ser chamado pela thread que "
                                      "o carregou."));
    if (s_state == State::Released)
        throw notReady(QStringLiteral("O módulo r10report já foi encerrado (LibExit): só resta "
                                      "descarregá-lo; carregue-o de novo para outro relatório."));
}

void ensureReady()
{
    ensureCallable();
    if (s_state != State::Ready) {
        if (!QCoreApplication::instance())
            createOwnApplication();
        createModuleObjects();
    }
    runFirstAtApplicationEnd();
}

void runFirstAtApplicationEnd()
{
    if (ownsApplication() || !QCoreApplication::instance())
        return;
    // The routines run latest-added first. Qt SQL adds its own at the first connect and
    // closes every database there; the module must release its sessions before that,
    // or the database handle stays open and leaks.
    if (s_postRoutineRegistered)
        qRemovePostRoutine(hostApplicationGoing);
    qAddPostRoutine(hostApplicationGoing);
    s_postRoutineRegistered = true;
}

void exit()
{
    releaseModuleObjects();
    s_state = State::Released;
}

void unload() noexcept
{
    if (s_processExiting) {
        // A host that returns from main without LibExit or dlclose: deleting widgets or
        // the application object now would reach Qt data already destroyed. The
        // process is ending; the system takes the memory and the files back.
        s_state = State::Unloaded;
        return;
    }
    try {
        if (s_postRoutineRegistered) {
            qRemovePostRoutine(hostApplicationGoing);
            s_postRoutineRegistered = false;
        }
        releaseWindows();
        releaseModuleObjects();
        delete std::exchange(s_ownApplication, nullptr);
        integration::releaseFieldMaps();
    } catch (...) {
    }
    s_state = State::Unloaded;
}

QWidget *applicationWindow()
{
    if (!s_applicationWindow) {
        if (!widgetsAvailable())
            throw notReady(QStringLiteral("O módulo r10report precisa de uma QApplication no "
                                          "host para mostrar janelas."));
        s_applicationWindow = new QWidget(nullptr);
        s_applicationWindow->setObjectName(QStringLiteral("r10reportApplicationWindow"));
        s_applicationWindow->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return s_applicationWindow;
}

bool widgetsAvailable()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

bool ownsApplication()
{
    return s_ownApplication != nullptr;
}

} // namespace module::lifecycle
