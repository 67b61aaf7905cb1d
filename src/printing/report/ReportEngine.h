#pragma once

#include "printing/report/PreparedReport.h"
#include "printing/report/ReportDataSet.h"
#include "printing/report/ReportTemplate.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

enum class PrepareMode {
    Discard,  // earlier prepared pages are dropped
    Append,   // the new pages follow the earlier ones (one page set per copy part)
};

// The report: a loaded template, the datasets bound to it by name, and the pages prepared from
// them. Layout (prepare) needs a QGuiApplication for fonts; nothing here needs widgets.
//
// Layout rules, band by band with a y cursor on each report page of the template:
// - Overlay bands are drawn at the top margin of every page and take no room.
// - PageHeader bands start every page, PageFooter bands end it at the bottom margin.
// - The other bands follow in the template's order: ReportTitle (first page), Header (before
//   its MasterData, and again on every page the rows continue on), MasterData (once per row of
//   its dataset), Footer (after the rows), Summary.
// - A band that does not fit goes to a new page. The last row of a MasterData band keeps the
//   Footer and Summary after it company: when they do not fit after it, it moves with them. Objects with grow make
//   their band taller so all their lines show, objects below them move down as much, and objects with stretch follow
//   the band's height.
// - A page that has a MasterData band with fixed rows is a form: every sheet shows exactly
//   rowCount row slots (blank slots keep their frames) and the same geometry; more rows than
//   slots continue on further sheets, with ReportTitle on the first sheet and Footer, Summary
//   and adaptive MasterData bands on the last. Several fixed bands on one page (copy parts on
//   one sheet) move through their rows together.
// - Outside its own MasterData band a dataset shows its first row.
class ReportEngine
{
public:
    // Drops the template, the datasets, the prepared pages and the warnings.
    void clear();

    // Loads a template file. False when it cannot be read: the report is then empty (no pages,
    // nothing to prepare) and loadError() says which file and why.
    bool loadFromFile(const QString &fileName);
    void setTemplate(ReportTemplate t);
    const QString &loadError() const { return m_loadError; }
    ReportTemplate &reportTemplate() { return m_template; }

    // Page 0 is the data page; report pages are 1 .. pageCount() - 1. An empty report has one.
    int pageCount() const { return m_template.pageCount(); }
    // A report page, or null for page 0 and out of range.
    ReportPage *page(int index);

    // Binds a dataset by its name, replacing one of the same name.
    void addDataSet(ReportDataSet dataSet);
    const ReportDataSet *dataSet(const QString &name) const;
    void clearDataSets() { m_dataSets.clear(); }

    ReportObject *findObject(const QString &name) { return m_template.findObject(name); }

    int copies() const { return m_prepared.copies; }
    void setCopies(int copies) { m_prepared.copies = std::max(1, copies); }

    // Lays out every report page with the current datasets and object contents. The new pages
    // form one outline entry titled outlineTitle.
    void prepare(PrepareMode mode, const QString &outlineTitle = {});

    const PreparedReport &prepared() const { return m_prepared; }
    PreparedReport &prepared() { return m_prepared; }

    // Problems found while preparing (unknown datasets or fields, unknown formats, content
    // outside the paper), each once.
    const QStringList &warnings() const { return m_warnings; }
    void warn(const QString &message);

private:
    ReportTemplate m_template;
    QList<ReportDataSet> m_dataSets;
    PreparedReport m_prepared;
    QString m_loadError;
    QStringList m_warnings;
    QSet<QString> m_warned;
};
