#pragma once

// The module's interface with its host: four routines exported by name with C linkage.
// Call order: load; DBSyncXE once; SetEmpresa whenever the company changes;
// Ex_F_RMapaRegistroPHV10 as often as report R10 is opened; LibExit once; unload.
// All calls come from the thread that loaded the library.
//
// A failure leaves a routine as a C++ exception derived from std::exception, whose
// what() is the message in UTF-8 (database errors carry the database's own message).
// The host catches std::exception around each call and finishes handling it before it
// unloads the library.
//
// On i386 the routines keep the host's conventions: the register convention
// (regparm(3): EAX, EDX, ECX, nothing on the stack) for DBSyncXE and
// Ex_F_RMapaRegistroPHV10, stdcall for SetEmpresa. Elsewhere the platform ABI.

#if defined(__i386__)
#define R10_REGISTER_CALL __attribute__((regparm(3)))
#define R10_STDCALL __attribute__((stdcall))
#else
#define R10_REGISTER_CALL
#define R10_STDCALL
#endif

#define R10_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/// Connects the module to the database. The first two arguments are not read; Params is
/// the zero-terminated name=value text ("SERVER NAME", "USER NAME", "PASSWORD",
/// "DEFAULT COMPANY") in the locale's 8-bit encoding.
R10_EXPORT void R10_REGISTER_CALL DBSyncXE(void *Unused1, void *Unused2, const char *Params);

/// Makes Codigo the session's current company.
R10_EXPORT void R10_STDCALL SetEmpresa(double Codigo);

/// Releases the module's objects; only unloading may follow.
R10_EXPORT void LibExit(void);

/// Opens report R10. The first argument is not read; of the second only the low byte
/// counts: non-zero shows the window modally (after the server-clock check) and returns
/// when it closes, zero shows it and returns at once.
///
/// A host that wants the report written as PDF without a window (scheduled runs) puts
/// the request into the environment variable R10_PDF_REQUEST before the call: one
/// "name=value" per line, pdf=FILE and optionally line=ID, date=dd/mm/yyyy,
/// situation=0|1|2 and any number of habilitation=, lot=, chamber=, age= lines. The
/// call takes the variable out of the environment, writes the file and returns.
R10_EXPORT void R10_REGISTER_CALL Ex_F_RMapaRegistroPHV10(void *Unused, unsigned char Modal);

typedef void(R10_REGISTER_CALL *DBSyncXEProc)(void *, void *, const char *);
typedef void(R10_STDCALL *SetEmpresaProc)(double);
typedef void (*LibExitProc)(void);
typedef void(R10_REGISTER_CALL *Ex_F_RMapaRegistroPHV10Proc)(void *, unsigned char);

#ifdef __cplusplus
}
#endif
