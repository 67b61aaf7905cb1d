/*
 * Holds a template under design together with the file it is saved to and an undo stack, and gives
 * bounds-checked access by position to pages, bands and objects. Each lookup goes page, then band,
 * then object, and returns null as soon as an index is out of range. The mutators reuse these
 * checks, so a stale ObjectRef is ignored instead of indexing past a list. The modified state
 * comes entirely from the undo stack's clean flag, which save() resets only after a successful
 * write.
 */
#include "printing/report/ReportDocument.h"
#include "session/Rights.h"
#include "text/LanguageText.h"

#include <QUndoStack>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

// A line keeps no rect, so its bounds come from its two ends. normalized() keeps the box valid
// when p2 lies left of or above p1: (10,5)-(2,8) gives x 2..10 and y 5..8.
QRectF objectBounds(const ReportObject &o)
{
    if (o.kind == ObjectKind::Line)
        return QRectF(o.line.p1(), o.line.p2()).normalized();
    return o.rect;
}

// Lines keep their geometry in line and every other kind keeps it in rect, so only the field that
// is drawn is moved.
void translateObject(ReportObject &o, double dx, double dy)
{
    if (o.kind == ObjectKind::Line)
        o.line.translate(dx, dy);
    else
        o.rect.translate(dx, dy);
}

ReportDocument::ReportDocument(ReportTemplate t, QString fileName, QObject *parent)
    : QObject(parent)
    , m_template(std::move(t))
    , m_fileName(std::move(fileName))
    , m_undoStack(new QUndoStack(this))
{
    // Forwards the inverted clean flag, so modifiedChanged fires both after a save and after
    // undoing back to the saved state.
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

ReportDocument::~ReportDocument() = default;

bool ReportDocument::isModified() const
{
    return !m_undoStack->isClean();
}

const ReportPage *ReportDocument::page(int page) const
{
    return page >= 0 && page < m_template.pages.size() ? &m_template.pages.at(page) : nullptr;
}

const ReportBand *ReportDocument::band(int page, int band) const
{
    const ReportPage *p = this->page(page);
    return p && band >= 0 && band < p->bands.size() ? &p->bands.at(band) : nullptr;
}

const ReportObject *ReportDocument::object(const ObjectRef &ref) const
{
    const ReportBand *b = band(ref.page, ref.band);
    return b && ref.object >= 0 && ref.object < b->objects.size() ? &b->objects.at(ref.object) : nullptr;
}

ReportObject *ReportDocument::mutableObject(const ObjectRef &ref)
{
    // object() validates the position first, so the non-const indexing below only runs on an
    // object known to exist.
    return object(ref) ? &m_template.pages[ref.page].bands[ref.band].objects[ref.object] : nullptr;
}

ObjectRef ReportDocument::findObject(const QString &name) const
{
    for (int p = 0; p < m_template.pages.size(); ++p) {
        const QList<ReportBand> &bands = m_template.pages.at(p).bands;
        for (int b = 0; b < bands.size(); ++b) {
            for (int o = 0; o < bands.at(b).objects.size(); ++o) {
                // Names are compared exactly and case-sensitively; the first match in page, band,
                // object order wins.
                if (bands.at(b).objects.at(o).name == name)
                    return {p, b, o};
            }
        }
    }
    return {};
}

bool ReportDocument::save(QString *error)
{
    // The rights check comes first, so a user without the templates right gets that refusal even
    // for an empty or unnamed document.
    if (const QString refusal = Rights::Refusal(Rights::Right::Templates); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    if (m_template.pages.isEmpty()) {
        if (error)
            *error = Tr(u"模板中没有报表页，未保存。"_s);
        return false;
    }
    if (m_fileName.isEmpty()) {
        if (error)
            *error = Tr(u"没有指定模板文件，未保存。"_s);
        return false;
    }
    if (!m_template.save(m_fileName, error))
        return false;
    // Only a successful write marks the current undo index clean, so a failed save leaves the
    // document modified.
    m_undoStack->setClean();
    emit saved();
    return true;
}

void ReportDocument::replaceObject(const ObjectRef &ref, const ReportObject &o)
{
    ReportObject *target = mutableObject(ref);
    if (!target)
        return;
    *target = o;
    emit objectChanged(ref);
}

void ReportDocument::insertObject(const ObjectRef &ref, const ReportObject &o)
{
    if (!band(ref.page, ref.band))
        return;
    QList<ReportObject> &objects = m_template.pages[ref.page].bands[ref.band].objects;
    // Clamping makes a negative or too large index insert at the front or the end. The signal
    // carries the index actually used: object 9 in a band of 3 is inserted and announced at 3.
    const qsizetype at = std::clamp<qsizetype>(ref.object, 0, objects.size());
    objects.insert(at, o);
    emit objectInserted({ref.page, ref.band, int(at)});
}

ReportObject ReportDocument::takeObject(const ObjectRef &ref)
{
    // An invalid ref gives a default ReportObject and emits nothing.
    if (!object(ref))
        return {};
    // takeAt moves the later objects of the band down by one, so refs past this one now name the
    // next object.
    ReportObject taken = m_template.pages[ref.page].bands[ref.band].objects.takeAt(ref.object);
    emit objectRemoved(ref);
    return taken;
}
