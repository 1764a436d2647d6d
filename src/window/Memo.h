#pragma once
// A multi-line text box whose lines are a list of strings. The layout makes the photograph list
// read-only, unwrapped, borderless and out of the tab order, with a vertical scroll bar only.
#include <QColor>
#include <QPlainTextEdit>

namespace kzm {

// The lines of a memo. Every line is followed by a line break, so the count is the number of
// lines added and the empty position behind the last break is not a line.
class TMemoLines {
public:
    explicit TMemoLines(QPlainTextEdit& box) : box_(box) {}
    int Count() const;
    // The line at index (from 0); std::out_of_range outside 0 .. Count() - 1.
    QString operator[](int index) const;
    // Appends a line at the end, whatever the box's read-only setting; a line break inside the
    // text starts another line. The caret moves behind it and the view scrolls to show it.
    void Add(const QString& line);

private:
    QPlainTextEdit& box_;
};

class TMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)

public:
    explicit TMemo(QWidget* parent = nullptr);

    TMemoLines& Lines() { return lines_; }
    const TMemoLines& Lines() const { return lines_; }
    QColor Color() const;
    void SetColor(const QColor& colour);

private:
    TMemoLines lines_;
};

}  // namespace kzm
