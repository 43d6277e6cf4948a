#pragma once

#include "engine/page.h"

#include <QObject>
#include <deque>
#include <exception>
#include <memory>

namespace engine {

class Generator;
class Report;

/// The pages of one report generated so far, made on demand: page(k) generates up to
/// page k and no further. Notifies its owner of what it is doing.
class PageCache : public QObject
{
    Q_OBJECT
public:
    explicit PageCache(Report &report, QObject *parent = nullptr);
    ~PageCache() override;

    Report &report() const { return m_report; }

    /// Drops every page; the next request generates again from the first page with the
    /// data re-read.
    void reset();
    /// Page @p number (from 1), generating what is missing; null beyond the last page.
    /// Generation errors propagate.
    const Page *page(int number);
    /// Generates one more page; false when the report was already complete. After a
    /// generation error every further request fails with the same error until reset().
    bool generateNext();
    /// Generates everything left.
    void generateAll();

    int pageCount() const { return int(m_pages.size()); } ///< generated so far
    bool isComplete() const { return m_complete; }
    QString statusText() const { return m_status; }

signals:
    void statusChanged(const QString &text);
    void pageGenerated(int number);

private:
    void setStatus(const QString &text);

    Report &m_report;
    std::unique_ptr<Generator> m_generator;
    std::deque<Page> m_pages;
    bool m_complete = false;
    std::exception_ptr m_failure;
    QString m_status;
};

} // namespace engine
