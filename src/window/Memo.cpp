#include "window/Memo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <stdexcept>

#include "window/ControlStyle.h"

namespace kzm {

int TMemoLines::Count() const { return box_.document()->blockCount() - 1; }

QString TMemoLines::operator[](int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("memo line index out of range");
    return box_.document()->findBlockByNumber(index).text();
}

void TMemoLines::Add(const QString& line) {
    QTextCursor cursor(box_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'));
    // As in a memo control, the caret follows what was appended and the view scrolls to it, so
    // that lines added beyond the visible ones show.
    box_.moveCursor(QTextCursor::End);
    box_.ensureCursorVisible();
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), lines_(*this) {
    // The list only grows; an undo history of it would be memory for nothing.
    setUndoRedoEnabled(false);
}

QColor TMemo::Color() const { return ControlColor(*this, QPalette::Base); }

void TMemo::SetColor(const QColor& colour) { SetControlColor(*this, colour, QPalette::Base); }

}  // namespace kzm
