#pragma once

#include "engine/engine.h"

#include <functional>
#include <map>
#include <memory>

// Small reports of the engine's own, shared by the test files.

/// How many times each band (by name) raised its before-print event.
struct EventLog
{
    std::map<QString, int> counts;
    void hit(const QString &name) { ++counts[name]; }
    int count(const QString &name) const
    {
        auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
};

/// Orders (master) with their items (detail sub-report), A4 portrait with 10 mm margins,
/// a 20 mm page header and a 10 mm page footer: the body runs from 30 to 277 mm.
/// Each order band is 8 mm (its name) followed by its item rows, 5 mm each unless the
/// product text wraps; the product cell is 30 mm wide and word-wrapped.
struct OrdersReport
{
    OrdersReport();
    /// Order @p id with @p itemCount items; @p longProduct gives item 1 a text that wraps.
    void addOrder(int id, int itemCount, bool longProduct = false);
    /// Orders @p firstId to @p lastId of 20 items each, read as from a slow data source (about
    /// 100 ms a page), for work long enough to show its progress window.
    void addSlowOrders(int firstId, int lastId);

    engine::MemoryPipeline orders{"orders", {"ID", "NAME"}};
    engine::MemoryPipeline items{"items", {"ORDER_ID", "PRODUCT", "WEIGHT"}};
    std::vector<QVariantList> allItems;
    engine::Report report;
    engine::SubReport *sub = nullptr;
    EventLog events;

    static constexpr double kBodyTop = 30;
    static constexpr double kBodyBottom = 277;
};

/// The engine's benchmark table: openings ("Abertura N") of 50 rows each, 13 framed text
/// cells a row (Arial 7, centred; every third a weight), A4 landscape: about 35 rows a page.
/// The opening's heading (element "name") is kept with its first row.
struct MasterDetailTable
{
    explicit MasterDetailTable(int rows);

    engine::MemoryPipeline masters{"masters", {"ID", "NAME"}};
    engine::MemoryPipeline items{
        "items", {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C11", "C12"}};
    std::vector<QVariantList> details;
    engine::Report report;
    std::function<void()> onPageFooter; ///< runs as each page's footer prints
};

/// Runs a generator to the end.
std::vector<engine::Page> generateAll(engine::Report &report);

/// The first text primitive with this element name on the page, or null.
const engine::Primitive *firstOf(const engine::Page &page, const QString &element);
