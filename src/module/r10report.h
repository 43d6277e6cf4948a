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

typedef void(R10_REGISTER_CALL *DBSyncXEProc)(void *, void *, const char *);
typedef void(R10_STDCALL *SetEmpresaProc)(double);
typedef void (*LibExitProc)(void);

#ifdef __cplusplus
}
#endif
