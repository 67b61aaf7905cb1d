#pragma once

#include "printing/report/ReportDocument.h"

#include <QLineF>
#include <QRectF>
#include <QUndoCommand>

// The edits of the report designer, one command class per kind of edit. Each command holds the
// state before and after, so undo and redo are exact whatever happened in between.

// Position and size of one object (a line: its two ends).
struct ObjectGeometry
{
    QRectF rect;
    QLineF line;

    static ObjectGeometry of(const ReportObject &o) { return {o.rect, o.line}; }
    void applyTo(ReportObject &o) const
    {
        o.rect = rect;
        o.line = line;
    }
    friend bool operator==(const ObjectGeometry &, const ObjectGeometry &) = default;
};

// Moves or resizes an object. Commands pushed with the same burst kind on the same object merge
// into the one on top of the stack, so a run of arrow-key steps is undone in one step; any other
// edit, or saving (the stack will not merge into its clean state), ends the run.
class ChangeObjectGeometry : public QUndoCommand
{
public:
    enum Burst { NoBurst = -1, KeyboardMove = 1001, KeyboardResize = 1002 };

    ChangeObjectGeometry(ReportDocument *document, const ObjectRef &ref, const ObjectGeometry &after,
                         Burst burst = NoBurst, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    int id() const override { return m_burst; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    ReportDocument *m_document;
    ObjectRef m_ref;
    ObjectGeometry m_before;
    ObjectGeometry m_after;
    Burst m_burst;
};

// Replaces the text of a memo or cells object and the display format of its field values.
class ChangeObjectText : public QUndoCommand
{
public:
    ChangeObjectText(ReportDocument *document, const ObjectRef &ref, const QString &text, const QString &format,
                     QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    void apply(const QString &text, const QString &format);

    ReportDocument *m_document;
    ObjectRef m_ref;
    QString m_textBefore;
    QString m_formatBefore;
    QString m_textAfter;
    QString m_formatAfter;
};

// Changes properties of one object other than geometry and text (name, font, alignment, frame):
// the object as a whole before and after, with the name of the property for the undo menu.
class ChangeObjectProperties : public QUndoCommand
{
public:
    ChangeObjectProperties(ReportDocument *document, const ObjectRef &ref, const ReportObject &after,
                           const QString &propertyName, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    ReportDocument *m_document;
    ObjectRef m_ref;
    ReportObject m_before;
    ReportObject m_after;
};

// Adds an object to a band at a position.
class InsertObject : public QUndoCommand
{
public:
    InsertObject(ReportDocument *document, const ObjectRef &ref, const ReportObject &object,
                 QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    ReportDocument *m_document;
    ObjectRef m_ref;
    ReportObject m_object;
};

// Removes an object from its band.
class RemoveObject : public QUndoCommand
{
public:
    RemoveObject(ReportDocument *document, const ObjectRef &ref, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    ReportDocument *m_document;
    ObjectRef m_ref;
    ReportObject m_object;
};
