#pragma once

#include "printing/report/ReportTemplate.h"

#include <QObject>
#include <QRectF>
#include <QString>

class QUndoStack;

// Where an object sits in a template: report page (0 is the template's first report page, i.e.
// page 1 of the engine), band and object index. References are positions, not identities: an
// edit that inserts or removes objects moves the ones after it, which is why every such edit goes
// through the document's undo stack in order.
struct ObjectRef
{
    int page = -1;
    int band = -1;
    int object = -1;

    bool isValid() const { return page >= 0 && band >= 0 && object >= 0; }
    friend bool operator==(const ObjectRef &, const ObjectRef &) = default;
};

// The outline of an object in its band, millimetres: a line's is the box around its two ends.
QRectF objectBounds(const ReportObject &o);
// Moves an object by (dx, dy) mm; a line moves both ends.
void translateObject(ReportObject &o, double dx, double dy);

// A template being designed: the model, the file it is saved to, and the undo stack that owns
// every edit. "Modified" is the undo stack's distance from its clean state, so undoing back to
// the saved state makes the document unmodified again.
//
// Edits are made only by pushing commands (ReportUndoCommands.h) on undoStack(); the commands
// call the mutators below, which announce what changed.
class ReportDocument : public QObject
{
    Q_OBJECT

public:
    // A document of t saved to fileName (may be empty: nothing to save to).
    ReportDocument(ReportTemplate t, QString fileName, QObject *parent = nullptr);
    ~ReportDocument() override;

    const ReportTemplate &reportTemplate() const { return m_template; }
    const QString &fileName() const { return m_fileName; }
    QUndoStack *undoStack() const { return m_undoStack; }
    bool isModified() const;

    // Report pages (the data page is not one of them).
    int pageCount() const { return int(m_template.pages.size()); }
    const ReportPage *page(int page) const;
    const ReportBand *band(int page, int band) const;
    // The object at ref, or null when ref points nowhere.
    const ReportObject *object(const ObjectRef &ref) const;
    // The first object of that name on any report page; invalid when there is none.
    ObjectRef findObject(const QString &name) const;

    // Writes the template to fileName atomically and marks the current state as saved. A
    // document without pages (its file could not be read) is never written, so a damaged file
    // is not replaced by an empty one. Only an administrator saves templates. False with a message
    // for the user when nothing was written.
    bool save(QString *error);

    // ---- Mutators for the undo commands ----
    void replaceObject(const ObjectRef &ref, const ReportObject &o);
    // Inserts o at ref (ref.object may equal the band's object count: appended).
    void insertObject(const ObjectRef &ref, const ReportObject &o);
    ReportObject takeObject(const ObjectRef &ref);

signals:
    // An object's content or geometry changed.
    void objectChanged(const ObjectRef &ref);
    // An object was inserted at ref, or removed from it: the objects after it in its band moved.
    void objectInserted(const ObjectRef &ref);
    void objectRemoved(const ObjectRef &ref);
    void modifiedChanged(bool modified);
    void saved();

private:
    ReportObject *mutableObject(const ObjectRef &ref);

    ReportTemplate m_template;
    QString m_fileName;
    QUndoStack *m_undoStack = nullptr;
};
