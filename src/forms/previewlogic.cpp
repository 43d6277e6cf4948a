/*
 * Turns what the preview's zoom list, page field and keys deliver into plain values, without
 * touching a window or a viewer. The functions keep no state and work from their arguments, so
 * they can be called in any order. A typed page number travels through generalFloatText() into
 * pageFromValue(), while scrollKeyAction() only returns an instruction that its caller has to
 * carry out.
 */
#include "forms/previewlogic.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace forms {

QStringList zoomItems()
{
    return {QStringLiteral("Largura da Página"),
            QStringLiteral("Página Inteira"),
            QStringLiteral("Tamanho Normal"),
            QStringLiteral("10%"),
            QStringLiteral("25%"),
            QStringLiteral("50%"),
            QStringLiteral("75%"),
            QStringLiteral("100%"),
            QStringLiteral("150%")};
}

std::optional<ZoomChoice> zoomChoice(const QString &item)
{
    if (item == QStringLiteral("Largura da Página"))
        return ZoomChoice{ZoomChoice::PageWidth, 100};
    if (item == QStringLiteral("Página Inteira"))
        return ZoomChoice{ZoomChoice::WholePage, 100};
    if (item == QStringLiteral("Tamanho Normal"))
        return ZoomChoice{ZoomChoice::Percentage, 100};
    // The text is rebuilt from each number, so "75%" gives 75 and "200%" falls through to nullopt.
    // A percentage added to zoomItems() must be added here too.
    for (int percent : {10, 25, 50, 75, 100, 150}) {
        if (item == QString::number(percent) + u'%')
            return ZoomChoice{ZoomChoice::Percentage, percent};
    }
    return std::nullopt;
}

QString generalFloatText(double value, const QLocale &locale)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString text = QString::number(value, 'g', 15); // C locale, "1e+20" style
    const int e = int(text.indexOf(u'e'));
    if (e >= 0) {
        // Reading the exponent as an integer drops its plus sign and leading zeros: "1e+20"
        // becomes "1E20" and "1e-07" becomes "1E-7".
        const int exponent = text.mid(e + 1).toInt();
        text = text.left(e) + u'E' + QString::number(exponent);
    }
    return text.replace(u'.', locale.decimalPoint());
}

int pageFromValue(double value, const QLocale &locale)
{
    // Going through the text refuses fractions instead of truncating them: 3.0 gives "3" and page
    // 3, while 2.5, NaN and 3000000000 (beyond 32 bits) throw. Zero and negative numbers pass
    // through.
    const QString text = generalFloatText(value, locale);
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!ok)
        throw common::NotAnInteger(text);
    return page;
}

ScrollAction scrollKeyAction(int key, Qt::KeyboardModifiers modifiers, const ScrollBox &box)
{
    // Qt marks numeric keypad keys with KeypadModifier, so it is masked out first. Ctrl+Shift+Home
    // does not count as Ctrl alone and scrolls to the top.
    const bool ctrlAlone = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {ScrollAction::GotoTyped, ScrollAction::Keep, 0, false};
    case Qt::Key_PageUp:
        if (box.vertical == 0)
            return {ScrollAction::Prior, ScrollAction::ToBottom, 0, true};
        return {ScrollAction::None, ScrollAction::SetVertical, box.vertical - 10 * box.lineStep,
                false};
    case Qt::Key_PageDown:
        // With range 1000 and clientHeight 400, bottom() is 600: at 600 the key asks for the next
        // page, at 580 it still scrolls.
        if (box.vertical == box.bottom())
            return {ScrollAction::Next, ScrollAction::ToTop, 0, true};
        return {ScrollAction::None, ScrollAction::SetVertical, box.vertical + 10 * box.lineStep,
                false};
    case Qt::Key_Home:
        if (ctrlAlone)
            return {ScrollAction::First, ScrollAction::Keep, 0, false};
        return {ScrollAction::None, ScrollAction::ToTop, 0, false};
    case Qt::Key_End:
        if (ctrlAlone)
            return {ScrollAction::Last, ScrollAction::Keep, 0, false};
        return {ScrollAction::None, ScrollAction::ToBottom, 0, false};
    case Qt::Key_Up:
        return {ScrollAction::None, ScrollAction::SetVertical, box.vertical - box.lineStep, false};
    case Qt::Key_Down:
        return {ScrollAction::None, ScrollAction::SetVertical, box.vertical + box.lineStep, false};
    case Qt::Key_Left:
        return {ScrollAction::None, ScrollAction::SetHorizontal, box.horizontal - box.lineStep,
                false};
    case Qt::Key_Right:
        return {ScrollAction::None, ScrollAction::SetHorizontal, box.horizontal + box.lineStep,
                false};
    default:
        return {};
    }
}

} // namespace forms
