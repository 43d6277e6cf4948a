/*
 * Turns r10host's command line into a HostOptions by way of one table, in which each option's row
 * names the function that checks and keeps its value. parseHostOptions looks up the arguments in
 * that table and collects the names given; checkCombination then judges the options together,
 * since a field alone may not tell a given value from a default. The store functions and
 * checkCombination report through a string, empty meaning success. The help text is printed from
 * the same table, so it lists the same options the parser accepts. The other functions look for
 * unknown names in a parameter text, turn a month into its days, and build a worker's argument
 * list from parsed options.
 */
#include "hostoptions.h"

#include "exitcodes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>

namespace host {

namespace {

// Every value reaches the module as one piece; a control character (a line break, an
// escape) has no place in any of them.
bool hasControlCharacter(const std::string &v)
{
    // Read as unsigned char, because where char is signed the bytes of accented UTF-8 letters are
    // negative and would pass for values below 0x20.
    for (const unsigned char c : v) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

std::string storeParams(HostOptions &o, const std::string &v)
{
    // "--params=" must fail here: checkCombination takes an empty paramsFile to mean that the
    // option was not given.
    if (v.empty())
        return "--params precisa de um nome de arquivo";
    o.paramsFile = v;
    return {};
}

std::string storeCompany(HostOptions &o, const std::string &v)
{
    // Read with "." as the decimal point whatever the locale says.
    const char *begin = v.c_str();
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // The empty text needs its own test, since end equals its beginning and its end alike. "12x"
    // leaves end before the x; 1e999 sets ERANGE; "inf" and "nan" are accepted by strtod and
    // stopped by isfinite.
    if (v.empty() || end != begin + v.size() || errno == ERANGE || !std::isfinite(value))
        return "--company precisa de um número, não '" + v + "'";
    o.company = value;
    // The typed text is kept beside the number so that workerArguments can pass on exactly what
    // was given, not a reformatted double.
    o.companyText = v;
    return {};
}

std::string storeModule(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--module precisa de um caminho";
    o.modulePath = v;
    return {};
}

std::string storePdf(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--pdf precisa de um nome de arquivo";
    o.pdfFile = v;
    return {};
}

std::string storeLine(HostOptions &o, const std::string &v)
{
    // A line id is a whole number: "1.5" or "1e308" would reach the database as another
    // line, or as none.
    const char *begin = v.c_str();
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // Beyond 2^53 neighbouring whole numbers share a double: 9007199254740993 would be stored as
    // 9007199254740992, a different line.
    constexpr long long kLargestExactId = 1LL << 53; // still exact as a double
    if (v.empty() || end != begin + v.size() || errno == ERANGE || value < 1 ||
        value > kLargestExactId)
        return "--line precisa de um número inteiro positivo, não '" + v + "'";
    const double line = static_cast<double>(value);
    if (!o.line)
        o.line = line;
    // The same line twice would make each of its days twice.
    if (std::find(o.lines.begin(), o.lines.end(), line) == o.lines.end())
        o.lines.push_back(line);
    return {};
}

// Accepts a whole number from 1 to max and leaves target as it was on an error. As max is an int,
// the range test also makes the cast below exact.
std::string storeCount(int &target, const char *name, const std::string &v, int max)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || end != v.c_str() + v.size() || errno == ERANGE || value < 1 || value > max)
        return std::string(name) + " precisa de um número inteiro de 1 a " + std::to_string(max) +
               ", não '" + v + "'";
    target = static_cast<int>(value);
    return {};
}

std::string storeXlsx(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--xlsx precisa de um nome de arquivo";
    o.xlsxFile = v;
    return {};
}

std::string storePrint(HostOptions &o, const std::string &)
{
    o.print = true;
    return {};
}

std::string storePrinter(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--printer precisa do nome de uma impressora";
    o.printer = v;
    return {};
}

std::string storeCopies(HostOptions &o, const std::string &v)
{
    return storeCount(o.copies, "--copies", v, 99);
}

std::string storePanel(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--panel precisa de um nome de arquivo";
    o.panelFile = v;
    return {};
}

std::string storeArchive(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--archive precisa de uma pasta";
    o.archiveDir = v;
    return {};
}

std::string storeFrom(HostOptions &o, const std::string &v)
{
    // Not parsed here. An empty "--from=" is still caught, outside a worker's run, because
    // checkCombination looks at the text as well as at the name.
    o.from = v;
    return {};
}

std::string storeTo(HostOptions &o, const std::string &v)
{
    o.to = v;
    return {};
}

std::string storeMonth(HostOptions &o, const std::string &v)
{
    // Only the form is checked. The year and month passed here matter for "previous" alone, which
    // is accepted with them; the text is what is kept, since its period depends on the current
    // month.
    if (!monthPeriod(v, 2000, 1))
        return "--month precisa de 'previous' ou de um mês aaaa-mm, não '" + v + "'";
    o.month = v;
    return {};
}

std::string storeWithXlsx(HostOptions &o, const std::string &)
{
    o.withXlsx = true;
    return {};
}

std::string storeWithPanel(HostOptions &o, const std::string &)
{
    o.withPanel = true;
    return {};
}

std::string storeForce(HostOptions &o, const std::string &)
{
    o.force = true;
    return {};
}

std::string storeCatchUp(HostOptions &o, const std::string &)
{
    o.catchUp = true;
    return {};
}

std::string storeWorkers(HostOptions &o, const std::string &v)
{
    return storeCount(o.workers, "--workers", v, 16);
}

std::string storeArchiveWorker(HostOptions &o, const std::string &)
{
    // Lifts the period rules in checkCombination, because workerArguments passes a worker no
    // --from, --to or --month.
    o.archiveWorker = true;
    return {};
}

std::string storeDate(HostOptions &o, const std::string &v)
{
    // Checked by the module, which says in Portuguese what is wrong with it.
    o.date = v;
    return {};
}

std::string storeSituation(HostOptions &o, const std::string &v)
{
    if (v != "0" && v != "1" && v != "2")
        return "--situation precisa de 0, 1 ou 2, não '" + v + "'";
    // The test above leaves exactly one digit, so the subtraction gives 0, 1 or 2.
    o.situation = v[0] - '0';
    return {};
}

// List values go to the module as typed, each one value as one line of the window's
// memos.
std::string storeListValue(std::vector<std::string> &list, const char *, const std::string &v)
{
    list.push_back(v);
    return {};
}

std::string storeHabilitation(HostOptions &o, const std::string &v)
{
    return storeListValue(o.habilitations, "--habilitation", v);
}

std::string storeLot(HostOptions &o, const std::string &v)
{
    return storeListValue(o.lots, "--lot", v);
}

std::string storeChamber(HostOptions &o, const std::string &v)
{
    return storeListValue(o.chambers, "--chamber", v);
}

std::string storeAge(HostOptions &o, const std::string &v)
{
    return storeListValue(o.ages, "--age", v);
}

std::string storeWindow(HostOptions &o, const std::string &)
{
    o.window = true;
    return {};
}

std::string storeVersion(HostOptions &o, const std::string &)
{
    o.version = true;
    return {};
}

std::string storeQuiet(HostOptions &o, const std::string &)
{
    o.quiet = true;
    return {};
}

std::string storeHelp(HostOptions &o, const std::string &)
{
    o.help = true;
    return {};
}

// Tells whether the option was typed at all, which the field cannot show when the value given
// equals the default. Names are those of the table, without any "=value".
bool given(const std::set<std::string> &seen, const char *name)
{
    return seen.count(name) != 0;
}

// An option without the action it belongs to would be ignored without a word: a
// scheduled run would "succeed" without doing what its author meant.
std::string checkCombination(const HostOptions &o, const std::set<std::string> &seen)
{
    // The first rule broken is the one reported, so the order of the checks decides which message
    // a command line with several mistakes gets.
    if (o.paramsFile.empty())
        return "--params FILE é obrigatório";
    const bool archive = !o.archiveDir.empty();
    if (o.archiveWorker && !archive)
        return "--archive-worker é só para os processos do --archive";
    // The three report outputs may be asked for together in one run, while --archive and --panel
    // each exclude them, each other and --window.
    const bool report = !o.pdfFile.empty() || !o.xlsxFile.empty() || o.print;
    if (archive && (report || o.window))
        return "--archive não se combina com --pdf, --xlsx, --print ou --window";
    const bool panel = !o.panelFile.empty();
    if (panel) {
        if (report || archive || o.window)
            return "--panel não se combina com --pdf, --xlsx, --print, --archive ou --window";
        for (const char *name : {"--date", "--lot"}) {
            if (given(seen, name))
                return std::string(name) + " não vale com --panel (o painel usa --from e --to "
                                           "e não filtra por lote)";
        }
        if (o.from.empty() || o.to.empty())
            return "--panel precisa de --from e --to";
    }
    for (const char *name : {"--from", "--to"}) {
        if (given(seen, name) && !archive && !panel)
            return std::string(name) + " só vale com --archive ou --panel";
    }
    for (const char *name : {"--month", "--catch-up", "--with-xlsx", "--workers", "--force"}) {
        if (given(seen, name) && !archive)
            return std::string(name) + " só vale com --archive";
    }
    if (o.withPanel && o.xlsxFile.empty() && !archive)
        return "--with-panel só vale com --xlsx ou --archive";
    // The --panel branch above refuses --lot for the panel file; this does the same for the panel
    // that comes with a workbook or an archive.
    if (o.withPanel && given(seen, "--lot"))
        return "--lot não vale com --with-panel (o painel não filtra por lote)";
    for (const char *name : {"--printer", "--copies"}) {
        if (given(seen, name) && !o.print)
            return std::string(name) + " só vale com --print";
    }
    for (const char *name :
         {"--line", "--date", "--situation", "--habilitation", "--lot", "--chamber", "--age"}) {
        // --window does not count as an output here: "--window --date ..." is refused unless a
        // report output is asked for too.
        if (given(seen, name) && !report && !archive && !panel)
            return std::string(name) + " só vale com --pdf, --xlsx, --print, --archive ou --panel";
    }
    if (o.lines.size() > 1 && !archive && !panel)
        return "--line dada duas vezes (várias linhas são só para o --archive e o --panel)";
    // These rules bind the coordinating run only; a worker's command line has no period and would
    // fail them.
    if (archive && !o.archiveWorker) {
        if (given(seen, "--date"))
            return "--archive usa --from e --to (ou --month), não --date";
        const bool period = given(seen, "--from") || given(seen, "--to");
        if (period && !o.month.empty())
            return "--month não se combina com --from e --to";
        // Also catches --from without --to, and the reverse: with no month, both ends are needed.
        if (o.month.empty() && (o.from.empty() || o.to.empty()))
            return "--archive precisa de --from e --to, ou de --month";
        if (o.catchUp && o.month.empty())
            return "--catch-up precisa de --month (o último mês a fazer)";
    }
    return {};
}

} // namespace

// Each row gives the name, the value's name for the help (null for a switch that takes none),
// whether it may be repeated, the help text and the store function. Rows are printed in this
// order. The table is built on the first call and never changed, so references and pointers into
// it stay valid.
const std::vector<OptionSpec> &optionTable()
{
    static const std::vector<OptionSpec> table = {
        {"--params", "FILE", false,
         "texto de parâmetros de conexão (linhas nome=valor: SERVER NAME, USER NAME, "
         "PASSWORD, DEFAULT COMPANY)",
         storeParams},
        {"--company", "N", false, "empresa a selecionar depois de conectar (SetEmpresa)",
         storeCompany},
        {"--module", "PATH", false,
         "o módulo a carregar (padrão: libr10report.so.1 na pasta r10report da pasta de "
         "bibliotecas ao lado da de r10host)",
         storeModule},
        {"--window", nullptr, false,
         "abre o relatório R10 na sua janela e espera que ela feche (precisa de uma tela)",
         storeWindow},
        {"--pdf", "FILE", false, "grava o relatório R10 em PDF no arquivo FILE, sem janela",
         storePdf},
        {"--line", "ID", true,
         "linha de produção (número inteiro; padrão: a primeira oferecida); várias no "
         "--archive",
         storeLine},
        {"--date", "dd/mm/aaaa", false, "data do abate (padrão: hoje)", storeDate},
        {"--situation", "0|1|2", false, "Conforme, Não Conforme ou Todas (padrão: 2)",
         storeSituation},
        {"--habilitation", "SIGLA", true, "habilitação a listar", storeHabilitation},
        {"--lot", "N", true, "lote (número sequencial) a listar", storeLot},
        {"--chamber", "N", true, "câmara a listar", storeChamber},
        {"--age", "N", true, "classe de idade a listar", storeAge},
        {"--xlsx", "FILE", false, "grava as linhas do relatório em planilha XLSX no arquivo FILE",
         storeXlsx},
        {"--print", nullptr, false, "imprime o relatório R10 pelo serviço de impressão (CUPS)",
         storePrint},
        {"--printer", "NAME", false, "impressora do --print (padrão: a impressora padrão)",
         storePrinter},
        {"--copies", "N", false, "cópias do --print (padrão: 1)", storeCopies},
        {"--panel", "FILE", false,
         "grava o painel de pH do período (--from, --to; até 366 dias) em PDF no arquivo FILE: "
         "por dia, produtor e câmara, com gráficos; --line várias vezes, --situation, "
         "--habilitation, --chamber e --age filtram",
         storePanel},
        {"--archive", "DIR", false,
         "arquiva cada linha e dia do período em PDF/A na pasta DIR, com o índice "
         "R10_indice.csv",
         storeArchive},
        {"--from", "dd/mm/aaaa", false, "primeiro dia do --archive ou do --panel", storeFrom},
        {"--to", "dd/mm/aaaa", false, "último dia do --archive ou do --panel", storeTo},
        {"--month", "previous|aaaa-mm", false,
         "o período do --archive é esse mês inteiro (previous: o mês anterior ao de hoje), "
         "na pasta DIR/aaaa-mm",
         storeMonth},
        {"--catch-up", nullptr, false,
         "o --archive faz também os meses anteriores ao --month que faltam: cada mês desde o "
         "último completo na pasta DIR (o índice com todos os dias completos ou sem "
         "aberturas), no máximo 12",
         storeCatchUp},
        {"--with-xlsx", nullptr, false, "o --archive grava também a planilha de cada relatório",
         storeWithXlsx},
        {"--with-panel", nullptr, false,
         "o --xlsx grava também a folha \"Painel\": o painel de pH da linha e do dia, com "
         "gráficos; o --archive grava o painel do período em R10_painel_<período>.pdf (e a "
         "folha em cada planilha do --with-xlsx)",
         storeWithPanel},
        {"--force", nullptr, false,
         "o --archive refaz uma pasta arquivada com outros filtros (sem ele, recusa)", storeForce},
        {"--workers", "N", false, "processos de trabalho do --archive (padrão: 2)", storeWorkers},
        {"--archive-worker", nullptr, false, "(uso interno do --archive) um dos seus processos",
         storeArchiveWorker},
        {"--quiet", nullptr, false,
         "nada na saída padrão nem progresso quando tudo dá certo (para cron e systemd)",
         storeQuiet},
        {"--version", nullptr, false, "mostra a versão e termina", storeVersion},
        {"--help", nullptr, false, "mostra esta ajuda e termina", storeHelp},
    };
    return table;
}

// Returns the options with error empty, or nullopt with the reason in error. args must not hold
// the program's name, since its first element is already looked up as an option.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string> &args,
                                            std::string &error)
{
    HostOptions options;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first "=" only, so "--pdf=a=b.pdf" gives the value "a=b.pdf". An argument
        // without leading dashes stays whole and ends as an unknown option.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const OptionSpec *spec = nullptr;
        for (const OptionSpec &s : optionTable()) {
            if (name == s.name)
                spec = &s;
        }
        if (!spec) {
            error = "opção desconhecida '" + args[i] + "'";
            return std::nullopt;
        }
        // The insertion comes first in the condition so that repeatable options are recorded too;
        // checkCombination needs their names, for instance to refuse --lot with --panel.
        if (!seen.insert(spec->name).second && !spec->repeatable) {
            error = std::string(spec->name) + " dada duas vezes";
            return std::nullopt;
        }
        if (spec->valueName && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = std::string(spec->name) + " precisa de " + spec->valueName;
                return std::nullopt;
            }
            // The next argument is the value whatever it looks like: "--pdf --quiet" names a file
            // "--quiet". Advancing i keeps the loop from reading it again as an option.
            value = args[++i];
        } else if (!spec->valueName && inlineValue) {
            error = std::string(spec->name) + " não leva valor";
            return std::nullopt;
        }
        // Checked before store, so it also covers values that the store functions keep unread,
        // such as dates and list entries. A switch passes with its empty value.
        if (hasControlCharacter(value)) {
            error = std::string(spec->name) +
                    " não pode conter caracteres de controle (quebra de linha, tabulação, ...)";
            return std::nullopt;
        }
        error = spec->store(options, value);
        if (!error.empty())
            return std::nullopt;
    }
    // Asking for help or the version needs no --params, so the combination rules are skipped. This
    // comes after the loop, so a faulty option anywhere in the line is still reported first.
    if (options.help || options.version)
        return options;
    error = checkCombination(options, seen);
    if (!error.empty())
        return std::nullopt;
    return options;
}

std::string usage()
{
    std::string text =
        "Uso: r10host --params FILE [opções]\n\n"
        "Carrega o módulo do relatório R10, conecta-o ao banco com os parâmetros de FILE e\n"
        "chama as suas exportações na ordem do sistema: grava o relatório em PDF, em\n"
        "planilha, imprime-o, arquiva um período, grava o painel de pH ou abre a janela.\n\n"
        "Opções:\n";
    // A new row in the table appears here by itself; only the introduction and the environment
    // section are written by hand.
    for (const OptionSpec &s : optionTable()) {
        std::string left = std::string("  ") + s.name;
        if (s.valueName)
            left += std::string(" ") + s.valueName;
        if (s.repeatable)
            left += " ...";
        // Pads to 26 columns, or two past a longer entry, so the help text never touches the
        // option: "  --pdf FILE" has 12 characters and gets 14 spaces, while "  --month
        // previous|aaaa-mm" already has 26 and grows to 28.
        left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
        text += left + s.help + "\n";
    }
    text += "\nAmbiente:\n"
            "  R10_SETTINGS   arquivo de configurações do módulo (senha do papel, driver, "
            "locale);\n"
            "                 sem ele, ~/.config/r10report/r10report.ini e depois\n"
            "                 /etc/r10report/r10report.ini\n";
    text += "\nCódigos de saída:\n";
    for (const ExitCodeText &e : kExitCodeTexts)
        text += "  " + std::to_string(e.code) + "  " + e.meaning + "\n";
    return text;
}

// Returns, as typed and in order, the names in name=value lines that match none of the four known
// ones, ignoring case. Spaces are not trimmed, so "PASSWORD =x" is reported as "PASSWORD ". A name
// that occurs twice is listed twice.
std::vector<std::string> unknownParameterNames(const std::string &text)
{
    static const char *const known[] = {"SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY"};
    std::vector<std::string> unknown;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Steps over one line break, taking CR LF as one. On a last line without a break, end is
        // text.size(), still a valid position for compare, and start moves past the end, which
        // stops the loop.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // Only the first "=" separates, so a value such as a password may contain more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string name = line.substr(0, eq);
        std::string upper = name;
        // The cast is needed because toupper is undefined for negative values, which bytes of
        // accented letters can be where char is signed.
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::find(std::begin(known), std::end(known), upper) == std::end(known))
            unknown.push_back(name);
    }
    return unknown;
}

// Gives a month's first and last day as dd/mm/yyyy and its folder name as yyyy-mm, or nullopt for
// a malformed text. todayMonth runs from 1 to 12 and, like todayYear, counts only for "previous".
std::optional<MonthPeriod> monthPeriod(const std::string &month, int todayYear, int todayMonth)
{
    int year = todayYear;
    int number = todayMonth - 1;
    if (month == "previous") {
        // In January the month before comes out as 0 and must become December of the year before:
        // 2024 and 1 give 01/12/2023 to 31/12/2023 in folder 2023-12. Left at 0, it would index
        // kDays at -1.
        if (number == 0) {
            number = 12;
            --year;
        }
    } else {
        unsigned y = 0;
        unsigned m = 0;
        // Filled only when something follows the month's digits, which makes sscanf return 3
        // instead of 2: "2024-3x" has the right length and dash but is refused this way, and
        // "2024-3" by its length.
        char rest = 0;
        if (month.size() != 7 || month[4] != '-' ||
            std::sscanf(month.c_str(), "%4u-%2u%c", &y, &m, &rest) != 2 || m < 1 || m > 12 ||
            y < 1900 || y > 9999)
            return std::nullopt;
        year = static_cast<int>(y);
        number = static_cast<int>(m);
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2024-02 ends on the 29th and so does
    // 2000-02, but 1900-02 ends on the 28th.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[number - 1] + (number == 2 && leap ? 1 : 0);
    char from[40];
    char to[40];
    char folder[40];
    std::snprintf(from, sizeof from, "01/%02d/%04d", number, year);
    std::snprintf(to, sizeof to, "%02d/%02d/%04d", last, number, year);
    // Zero padding makes the folder names sort by date.
    std::snprintf(folder, sizeof folder, "%04d-%02d", year, number);
    return MonthPeriod{from, to, folder};
}

// Builds a worker's command line in the form parseHostOptions reads, with folder as its --archive
// in place of o.archiveDir. The period, the lines, --workers, --force, --catch-up and --quiet are
// not passed. A new option that filters or shapes a report must be added here as well, or the
// workers would run without it.
std::vector<std::string> workerArguments(const HostOptions &o, const std::string &folder)
{
    std::vector<std::string> args{"--params", o.paramsFile};
    if (o.company)
        args.insert(args.end(), {"--company", o.companyText});
    if (!o.modulePath.empty())
        args.insert(args.end(), {"--module", o.modulePath});
    // The two options belong together: without --archive-worker, checkCombination would refuse an
    // archive that names no period.
    args.insert(args.end(), {"--archive", folder, "--archive-worker"});
    if (o.withXlsx)
        args.emplace_back("--with-xlsx");
    // The workers' workbooks get the panel's sheet; the period's PDF is the coordinator's.
    if (o.withXlsx && o.withPanel)
        args.emplace_back("--with-panel");
    // Tests whether a situation was given, not whether it is nonzero: 0 is a valid choice and must
    // reach the workers.
    if (o.situation)
        args.insert(args.end(), {"--situation", std::to_string(*o.situation)});
    // Repeats the option for each value, keeping their order. Name and value are separate
    // arguments, so a value that begins with dashes or contains "=" arrives unchanged.
    const auto list = [&](const char *name, const std::vector<std::string> &values) {
        for (const std::string &v : values)
            args.insert(args.end(), {name, v});
    };
    list("--habilitation", o.habilitations);
    list("--lot", o.lots);
    list("--chamber", o.chambers);
    list("--age", o.ages);
    return args;
}

} // namespace host
