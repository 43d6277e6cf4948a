#pragma once

#include "common/failure.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace forms {

/// A zoom the preview's zoom list can ask of the viewer.
struct ZoomChoice
{
    enum Kind { PageWidth, WholePage, Percentage } kind = PageWidth;
    int percent = 100;
    bool operator==(const ZoomChoice &) const = default;
};

/// The zoom list's items, in their order.
QStringList zoomItems();

/// The zoom an item of the list stands for; nothing for any other text.
std::optional<ZoomChoice> zoomChoice(const QString &item);

/// A number in the general floating-point format: up to 15 significant digits,
/// the locale's decimal separator, scientific ("1E20") for large magnitudes.
QString generalFloatText(double value, const QLocale &locale = QLocale());

/// The page the page field's value asks for: its general-format text read as a
/// 32-bit integer. Throws common::NotAnInteger naming the text.
int pageFromValue(double value, const QLocale &locale = QLocale());

/// The scroll box as the page field's keys see it.
struct ScrollBox
{
    int vertical = 0; ///< vertical position
    int range = 0;    ///< vertical range (content height)
    int clientHeight = 0;
    int horizontal = 0;
    int lineStep = 1;

    // A page shorter than the window is at its top and its bottom at once.
    int bottom() const { return range > clientHeight ? range - clientHeight : 0; }
};

/// What a key of the page field does to the viewer.
struct ScrollAction
{
    enum Page { None, GotoTyped, First, Prior, Next, Last } page = None;
    enum Scroll { Keep, ToTop, ToBottom, SetVertical, SetHorizontal } scroll = Keep;
    int position = 0; ///< for SetVertical / SetHorizontal
    /// Scroll as told only when the page really changed (Page Up at the top of the
    /// first page, Page Down at the bottom of the last one, stay put).
    bool scrollOnlyIfPageChanged = false;
    bool operator==(const ScrollAction &) const = default;
};

/// Enter goes to the typed page; Page Up / Page Down cross to the neighbouring page
/// at the top / bottom edge, else move 10 lines; Ctrl+Home / Ctrl+End go to the first
/// / last page, Home / End to the top / bottom; arrows move one line.
ScrollAction scrollKeyAction(int key, Qt::KeyboardModifiers modifiers, const ScrollBox &box);

} // namespace forms
