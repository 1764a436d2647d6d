#pragma once
// The main window: the banner band, the white content panel with the three numbered
// instructions, the photograph list and the Find and Resize picture-buttons, and the status line.
// Its layout, with every position, colour, font, text and picture, is resources/Form1.ui.
#include <string>
#include <vector>

#include "window/Form.h"

namespace kzm {

class TImage;
class TLabel;
class TMemo;
class TPanel;
class TStatusBar;

class TForm1 : public TForm {
    Q_OBJECT

public:
    TPanel* Panel1 = nullptr;
    TImage* Image1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TPanel* Panel2 = nullptr;
    TLabel* Label1 = nullptr;
    TMemo* Memo1 = nullptr;  // the photograph list
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TPanel* Panel3 = nullptr;
    TImage* Image2 = nullptr;  // the Find picture-button
    TPanel* Panel4 = nullptr;
    TImage* Image3 = nullptr;  // the Resize picture-button

    // Find: choose photographs in the open dialog and append their paths to the list.
    void Button1Click(QObject* Sender);
    // Resize: run the resize job on every listed photograph, showing progress in the status line.
    void Button2Click(QObject* Sender);

    // Builds the window, hidden, with all its controls from the layout.
    explicit TForm1(QWidget* parent = nullptr);

    // Photographs from outside the window, the names on the command line and the files and
    // folders dropped on it: the photographs they bring (PhotographsFromPaths) are appended to the
    // list as Find appends its choice. Nothing is taken while the window is busy.
    void AddPhotographs(const std::vector<std::string>& paths);

    // While a Resize batch runs the window takes no input: a click on a picture-button (by mouse
    // or by assistive technology) runs nothing and a drop is refused. Today the batch gives the
    // event loop no turn, so nothing can arrive meanwhile; the flag keeps it so for any batch that
    // does.
    bool Busy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }

protected:
    // Files and folders dropped anywhere on the window (DropCommand.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool busy_ = false;
};

// Busy for the life of the object (a batch's), whatever way the batch ends.
class TBusyWhile {
public:
    explicit TBusyWhile(TForm1& form) : form_(form) { form_.SetBusy(true); }
    ~TBusyWhile() { form_.SetBusy(false); }
    TBusyWhile(const TBusyWhile&) = delete;
    TBusyWhile& operator=(const TBusyWhile&) = delete;

private:
    TForm1& form_;
};

// The one main window, from the moment the application builds it until the program ends.
extern TForm1* Form1;

}  // namespace kzm
