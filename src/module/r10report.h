#pragma once

// The module's interface with its host: the four routines of the host contract and the
// batch PDF routine, exported by name with C linkage.
// Call order: load; DBSyncXE once; SetEmpresa whenever the company changes;
// Ex_F_RMapaRegistroPHV10 (and Ex_R10GerarPdf) as often as report R10 is wanted;
// LibExit once; unload. All calls come from the thread that loaded the library.
//
// A failure leaves a contract routine as a C++ exception derived from std::exception,
// whose what() is the message in UTF-8 (database errors carry the database's own
// message). The host catches std::exception around each call and finishes handling it
// before it unloads the library. Ex_R10GerarPdf never lets an exception out: it returns
// a status and copies the message into the caller's buffer, so a C host can call it.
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

#include <stddef.h>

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
R10_EXPORT void R10_REGISTER_CALL Ex_F_RMapaRegistroPHV10(void *Unused, unsigned char Modal);

/// Situation filter of the batch report. Zero is the window's default.
enum R10Situacao {
    R10_SITUACAO_TODAS = 0,
    R10_SITUACAO_CONFORME = 1,
    R10_SITUACAO_NAO_CONFORME = 2
};

/// What Ex_R10GerarPdf writes. Start from a zeroed struct with structSize set to
/// sizeof(R10PdfRequest): every other zero field takes the window's default. All texts
/// are zero-terminated UTF-8 and none may hold a control character (a line break
/// included); each list entry is one value, as one line of the window's list memos.
///
/// structSize lets the module tell which release of this header its host was built
/// with: fields added later go at the end, a host built before them passes the smaller
/// size and the module takes their defaults. A size smaller than the first release's, or
/// larger than the module knows, is refused with R10_PDF_BAD_REQUEST.
typedef struct R10PdfRequest {
    size_t structSize;            /* sizeof(R10PdfRequest) */
    const char *connectionParams; /* NULL: the connection of DBSyncXE; else DBSyncXE's
                                     parameter text, connected first (for a host that
                                     cannot catch DBSyncXE's C++ exceptions) */
    const char *outputPath;  /* the PDF file to write (required) */
    double line;             /* production line id; 0: the first line the user may report on */
    const char *date;        /* slaughter date "dd/mm/yyyy"; NULL: today */
    int situation;           /* an R10Situacao value */
    const char *const *habilitations; /* habilitation siglas */
    size_t habilitationCount;
    const char *const *lots;          /* lot sequence numbers */
    size_t lotCount;
    const char *const *chambers;      /* chamber codes */
    size_t chamberCount;
    const char *const *ages;          /* age-class ids */
    size_t ageCount;
    int withPanel; /* non-zero: the workbook (Ex_R10GerarPlanilha) gets a "Painel" sheet,
                      the pH panel of its line and day with native charts; an archive
                      (Ex_R10Arquivar) adds the panel of its period as R10_painel_*.pdf */
} R10PdfRequest;

/// What Ex_R10GerarPdf returns.
enum R10PdfStatus {
    R10_PDF_OK = 0,           /* the file is written and complete */
    R10_PDF_BAD_REQUEST = 1,  /* a value of the request is wrong; nothing was read or written */
    R10_PDF_REPORT_ERROR = 2, /* the report could not be made (database error) */
    R10_PDF_FILE_ERROR = 3,   /* the file could not be written */
    R10_PDF_NOT_READY =
        4, /* the module cannot serve the call (no QGuiApplication, after LibExit, ...) */
    R10_PDF_CONNECT_ERROR = 5,     /* connecting with connectionParams failed */
    R10_PDF_INCOMPLETE = 6,        /* an archive run ended with line-days missing or failed */
    R10_PDF_NOTHING_TO_REPORT = 7, /* no chamber opening passes the filters (an archive: none
                                     on any line-day); nothing was written */
    R10_PDF_DIVERGENT = 8 /* an archive found files whose bytes no longer match its index and
                             moved them into divergentes/ (the message names them); the
                             line-days were made again */
};

/// Writes report R10 as PDF without any window (scheduled runs), on the connection of
/// DBSyncXE, through the same queries and layout as the window. The file is written
/// beside the target and replaces it only when complete: on any failure an earlier file
/// at that path stays as it was. Returns an R10PdfStatus; `pages` (may be NULL)
/// receives the pages written; on failure the message (Portuguese, UTF-8, the database's
/// own for database errors) is copied into errorText, cut to errorTextSize bytes with its
/// terminating zero (errorText may be NULL when errorTextSize is 0).
///
/// A Qt host must have created its QGuiApplication (or QApplication) before; in a host
/// with only a QCoreApplication the call fails with R10_PDF_NOT_READY.
R10_EXPORT int Ex_R10GerarPdf(const R10PdfRequest *request, int *pages, char *errorText,
                              size_t errorTextSize);

/// Writes the rows of the report the request asks for as an XLSX workbook into
/// outputPath (half carcasses with every field of the items query, totals by status,
/// legend), complete or untouched, like Ex_R10GerarPdf. `rows` (may be NULL) receives
/// the number of half-carcass rows. Returns an R10PdfStatus.
R10_EXPORT int Ex_R10GerarPlanilha(const R10PdfRequest *request, int *rows, char *errorText,
                                   size_t errorTextSize);

/// Prints the report the request asks for (its outputPath is not read) through the
/// system's print service, with the layout's page set-up, on `printer` (NULL or empty:
/// the default printer), `copies` times. R10_PDF_OK only when the service accepted the
/// job; a missing, stopped or rejecting printer is R10_PDF_FILE_ERROR with its message.
/// `pages` (may be NULL) receives the pages of one copy.
R10_EXPORT int Ex_R10Imprimir(const R10PdfRequest *request, const char *printer, int copies,
                              int *pages, char *errorText, size_t errorTextSize);

/// A month archive run: one PDF/A-1b report per production line and slaughter date of the
/// period (named R10_yyyy-mm-dd_Lnn.pdf, so that a listing sorts by date and line), an
/// optional workbook beside each, and the index R10_indice.csv (date, line, file, pages,
/// half carcasses, SHA-256, situation). Line-days that an earlier run left complete and
/// unchanged are kept; a file found changed since its run is moved into divergentes/ with
/// both hashes in the index and the message, never overwritten. One run at a time per
/// folder (a second one fails with R10_PDF_FILE_ERROR naming the first); lines and filter
/// values the plant does not have are R10_PDF_BAD_REQUEST before any folder is made.
typedef struct R10ArchiveRequest {
    size_t structSize;            /* sizeof(R10ArchiveRequest), as in R10PdfRequest */
    const R10PdfRequest *filters; /* situation, lists and connectionParams; its outputPath,
                                     line and date are not read */
    const char *folder;           /* the archive folder (created when missing) */
    const char *from;             /* first slaughter date, "dd/mm/yyyy" */
    const char *to;               /* last slaughter date, "dd/mm/yyyy" */
    const double *lines;          /* production line ids; none: every line the user may use */
    size_t lineCount;
    int withWorkbook;             /* non-zero: an XLSX workbook beside each report */
    int workers;                  /* worker processes; 0: two */
    /* The command that starts one worker process: program and arguments. A worker is a
       process that connects on its own (its own database session) and calls
       Ex_R10Arquivar with `worker` set. */
    const char *const *workerCommand;
    size_t workerCommandCount;
    int worker; /* non-zero: this call is a worker: it reads line-days from standard input
                   and answers each on standard output until its input ends */
    volatile const int *cancel; /* may be NULL; once non-zero, no further line-day starts
                                   and the run ends when the ones under way are complete */
    int quiet;                  /* non-zero: no progress lines */
    int force;                  /* non-zero: a folder archived with other filters is made
                                   again with these; zero: such a run is refused */
} R10ArchiveRequest;

/// Runs an archive request (coordinator or worker). R10_PDF_OK when every line-day of the
/// period is complete or has no openings and at least one has a report;
/// R10_PDF_NOTHING_TO_REPORT when no line-day has openings; R10_PDF_INCOMPLETE when some
/// are missing or failed (the index and the message say which); otherwise as
/// Ex_R10GerarPdf. Progress lines ("[done/total] file") go to standard error.
R10_EXPORT int Ex_R10Arquivar(const R10ArchiveRequest *request, char *errorText,
                              size_t errorTextSize);

/// The months a scheduled archive makes so that a missed or failed month is not lost: each
/// month after the newest complete one among `folder`/yyyy-mm (its index has every day of
/// the month, each line-day complete or without openings), up to and including
/// `lastMonth` ("yyyy-mm"), at most `maxMonths` (1 to 12) of them; `lastMonth` always.
/// Written into `months` oldest first, "yyyy-mm" separated by single spaces, zero-
/// terminated. Reads the folder only (no connection needed). Returns R10_PDF_OK, or
/// R10_PDF_BAD_REQUEST for a missing folder name, a month or count that is none, or a
/// `months` buffer too small (16 bytes a month are always enough).
R10_EXPORT int Ex_R10MesesDoArquivo(const char *folder, const char *lastMonth, int maxMonths,
                                    char *months, size_t monthsSize, char *errorText,
                                    size_t errorTextSize);

/// The pH panel of a period: half carcasses read per day, producer and chamber, with the
/// shares at or above the two thresholds of the settings ([painel] limite1, limite2),
/// written as an A4 landscape PDF with its charts into outputPath, complete or untouched.
typedef struct R10PanelRequest {
    size_t structSize;            /* sizeof(R10PanelRequest), as in R10PdfRequest */
    const R10PdfRequest *filters; /* situation, habilitation, chamber and age lists, and
                                     connectionParams; its outputPath, line and date are not
                                     read, and it may hold no lots (the panel has no lot
                                     filter). NULL: no filter */
    const char *outputPath;       /* the PDF file to write (required) */
    const char *from;             /* first slaughter date, "dd/mm/yyyy" */
    const char *to;               /* last slaughter date, "dd/mm/yyyy"; at most 366 days */
    const double *lines;          /* production line ids; none: every line the user may use */
    size_t lineCount;
} R10PanelRequest;

/// Writes the panel the request asks for. Returns an R10PdfStatus: R10_PDF_BAD_REQUEST for
/// a wrong period or a line the user may not use, R10_PDF_NOTHING_TO_REPORT when no half
/// carcass was read; `pages` (may be NULL) receives the pages written.
R10_EXPORT int Ex_R10GerarPainel(const R10PanelRequest *request, int *pages, char *errorText,
                                 size_t errorTextSize);

typedef void(R10_REGISTER_CALL *DBSyncXEProc)(void *, void *, const char *);
typedef void(R10_STDCALL *SetEmpresaProc)(double);
typedef void (*LibExitProc)(void);
typedef void(R10_REGISTER_CALL *Ex_F_RMapaRegistroPHV10Proc)(void *, unsigned char);
typedef int (*Ex_R10MesesDoArquivoProc)(const char *, const char *, int, char *, size_t, char *,
                                        size_t);
typedef int (*Ex_R10GerarPdfProc)(const R10PdfRequest *, int *, char *, size_t);
typedef int (*Ex_R10GerarPlanilhaProc)(const R10PdfRequest *, int *, char *, size_t);
typedef int (*Ex_R10ImprimirProc)(const R10PdfRequest *, const char *, int, int *, char *, size_t);
typedef int (*Ex_R10ArquivarProc)(const R10ArchiveRequest *, char *, size_t);
typedef int (*Ex_R10GerarPainelProc)(const R10PanelRequest *, int *, char *, size_t);

#ifdef __cplusplus
}
#endif
