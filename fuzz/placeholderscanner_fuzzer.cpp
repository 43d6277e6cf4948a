// The placeholder scanner reads every text that goes to a server as written, the
// callers' lookup texts among them. Besides not crashing it must keep its promise: the
// placeholders it reports lie where it says, in order and apart, and replacing them
// changes nothing else of the text.

#include "db/placeholderscanner.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s:\n%s\n", what, qPrintable(text));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const db::sql::PlaceholderScanner scanner(text);
    const auto &found = scanner.placeholders();
    int end = 0;
    qsizetype kept = text.size();
    for (const db::sql::Placeholder &p : found) {
        if (p.position < end || p.length < 2 || p.position + p.length > text.size())
            fail("placeholder out of order or outside the text", text);
        if (text.at(p.position) != u':' || text.mid(p.position + 1, p.length - 1) != p.name)
            fail("placeholder name is not the text at its place", text);
        end = p.position + p.length;
        kept -= p.length;
    }
    if (scanner.names().size() != qsizetype(found.size()))
        fail("names and placeholders differ", text);
    if (scanner.replaced([&](int i) { return QLatin1Char(':') + found.at(size_t(i)).name; }) != text)
        fail("replacing each placeholder by itself changed the text", text);
    if (scanner.replaced([](int) { return QStringLiteral("?"); }).size()
        != kept + qsizetype(found.size()))
        fail("replacing the placeholders changed other text", text);
    return 0;
}
