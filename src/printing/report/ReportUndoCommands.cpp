/*
 * Implements the designer's undo commands as before-and-after snapshots written through
 * ReportDocument. Each constructor reads the current object through its ObjectRef as the before
 * state; undo and redo write one state or the other back with replaceObject, or insert and take
 * the object for InsertObject and RemoveObject. The geometry and text commands copy the object as
 * it is at undo or redo time and change only their own fields, so other properties edited in
 * between stay as they are.
 */
#include "printing/report/ReportUndoCommands.h"
#include "text/LanguageText.h"

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

// ---- ChangeObjectGeometry ----

ChangeObjectGeometry::ChangeObjectGeometry(ReportDocument *document, const ObjectRef &ref, const ObjectGeometry &after,
                                           Burst burst, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_document(document)
    , m_ref(ref)
    , m_after(after)
    , m_burst(burst)
{
    // When the ref finds no object, m_before keeps a default-constructed geometry.
    if (const ReportObject *o = document->object(ref))
        m_before = ObjectGeometry::of(*o);
    // Only keyboard resizing is labelled as a resize; NoBurst changes are labelled as moves.
    setText(burst == KeyboardResize ? Tr(u"调整大小"_s) : Tr(u"移动"_s));
}

void ChangeObjectGeometry::undo()
{
    // A ref that no longer finds an object makes undo do nothing.
    if (const ReportObject *o = m_document->object(m_ref)) {
        ReportObject changed = *o;
        m_before.applyTo(changed);
        m_document->replaceObject(m_ref, changed);
    }
}

void ChangeObjectGeometry::redo()
{
    if (const ReportObject *o = m_document->object(m_ref)) {
        ReportObject changed = *o;
        m_after.applyTo(changed);
        m_document->replaceObject(m_ref, changed);
    }
}

bool ChangeObjectGeometry::mergeWith(const QUndoCommand *other)
{
    // The cast relies on QUndoStack calling mergeWith only for a command with the same id; NoBurst
    // is -1, which the stack never merges, and the check repeats that.
    const auto *next = static_cast<const ChangeObjectGeometry *>(other);
    if (m_burst == NoBurst || next->m_burst != m_burst || next->m_ref != m_ref)
        return false;
    // The older command keeps its before state and takes the newer after state, so three right
    // steps from x 10 to 13 become one command from 10 to 13.
    m_after = next->m_after;
    // Steps that came back to where the run started leave nothing to undo.
    setObsolete(m_after == m_before);
    return true;
}

// ---- ChangeObjectText ----

ChangeObjectText::ChangeObjectText(ReportDocument *document, const ObjectRef &ref, const QString &text,
                                   const QString &format, QUndoCommand *parent)
    : QUndoCommand(Tr(u"编辑文本"_s), parent)
    , m_document(document)
    , m_ref(ref)
    , m_textAfter(text)
    , m_formatAfter(format)
{
    // Both before values are read together; without an object both stay empty.
    if (const ReportObject *o = document->object(ref)) {
        m_textBefore = o->text;
        m_formatBefore = o->format;
    }
}

void ChangeObjectText::apply(const QString &text, const QString &format)
{
    // Copies the object as it is now, so its geometry and other properties are kept and only text
    // and format change.
    if (const ReportObject *o = m_document->object(m_ref)) {
        ReportObject changed = *o;
        changed.text = text;
        changed.format = format;
        m_document->replaceObject(m_ref, changed);
    }
}

void ChangeObjectText::undo()
{
    apply(m_textBefore, m_formatBefore);
}

void ChangeObjectText::redo()
{
    apply(m_textAfter, m_formatAfter);
}

// ---- ChangeObjectProperties ----

ChangeObjectProperties::ChangeObjectProperties(ReportDocument *document, const ObjectRef &ref,
                                               const ReportObject &after, const QString &propertyName,
                                               QUndoCommand *parent)
    : QUndoCommand(Tr(u"修改%1"_s).arg(propertyName), parent)
    , m_document(document)
    , m_ref(ref)
    , m_after(after)
{
    // The whole object is stored, so undo also reverts every other property that differs from this
    // snapshot.
    if (const ReportObject *o = document->object(ref))
        m_before = *o;
}

void ChangeObjectProperties::undo()
{
    // Writes the snapshot as it is, without reading the current object first.
    m_document->replaceObject(m_ref, m_before);
}

void ChangeObjectProperties::redo()
{
    m_document->replaceObject(m_ref, m_after);
}

// ---- InsertObject ----

InsertObject::InsertObject(ReportDocument *document, const ObjectRef &ref, const ReportObject &object,
                           QUndoCommand *parent)
    : QUndoCommand(Tr(u"插入对象"_s), parent)
    , m_document(document)
    , m_ref(ref)
    , m_object(object)
{}

void InsertObject::undo()
{
    // Takes the object at the ref it was inserted at, which needs the band to be back in the state
    // redo left it in.
    m_document->takeObject(m_ref);
}

void InsertObject::redo()
{
    m_document->insertObject(m_ref, m_object);
}

// ---- RemoveObject ----

RemoveObject::RemoveObject(ReportDocument *document, const ObjectRef &ref, QUndoCommand *parent)
    : QUndoCommand(Tr(u"删除对象"_s), parent)
    , m_document(document)
    , m_ref(ref)
{
    if (const ReportObject *o = document->object(ref))
        m_object = *o;
}

void RemoveObject::undo()
{
    // Puts the copy made at construction back at the same position.
    m_document->insertObject(m_ref, m_object);
}

void RemoveObject::redo()
{
    m_document->takeObject(m_ref);
}
