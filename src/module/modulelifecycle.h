#pragma once

class QWidget;

namespace module {

/// The module's life inside the host process.
///
/// At load only the field map is built. The module objects (data module, dialogs,
/// format settings) are made at the first export call: a library cannot know at load
/// whether a Qt host will create its application later, and two application objects
/// cannot live in one process. By then a Qt host has its QApplication and the module
/// uses it; otherwise the module creates its own, on the first platform that works
/// (offscreen when there is no display, so a missing display never ends the host), and
/// deletes it at unload. A Qt host must create its QApplication before its first call.
namespace lifecycle {

/// Library constructor: builds the field map and records the caller's thread as the
/// module's main thread. Never throws.
void load() noexcept;
/// LibExit starts here: checks the caller's thread and the state, and creates nothing
/// (a module whose set-up failed, e.g. on unreadable settings, is released as it is).
void ensureCallable();
/// Every other export starts here: checks the caller's thread and the state, creates what is
/// still missing. Throws std::runtime_error when the module cannot serve the call.
void ensureReady();
/// In a host's application: makes the module's release the first routine that runs when
/// the application object goes (called again after a connect).
void runFirstAtApplicationEnd();
/// LibExit: releases the dialogs and then the data module.
void exit();
/// Library destructor: releases whatever is left, with the windows still open and the
/// module's own application object. Never throws.
void unload() noexcept;

/// The module's hidden application window, created on first use and kept until unload.
/// Windows created with it as parent (and the Qt::Window flag) go with it at unload.
QWidget *applicationWindow();

/// True when the running application can host widgets.
bool widgetsAvailable();

/// True when the module created the application object itself.
bool ownsApplication();

} // namespace lifecycle
} // namespace module
