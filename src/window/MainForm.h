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
    // The controls, named and ordered as the window's layout has them.
    TPanel* Panel1 = nullptr;          // the dark banner band at the top
    TImage* Image1 = nullptr;          // the banner picture in it
    TStatusBar* StatusBar1 = nullptr;  // the status line at the bottom
    TPanel* Panel2 = nullptr;          // the white content panel
    TLabel* Label1 = nullptr;          // "Photographs to be resized", the list's caption
    TMemo* Memo1 = nullptr;            // the photograph list
    TLabel* Label2 = nullptr;          // "Step 1. Click on 'Find' ..."
    TLabel* Label3 = nullptr;          // "Step 2. Click on 'Resize'"
    TLabel* Label4 = nullptr;          // "Step 3. Visit ..."
    TLabel* Label5 = nullptr;          // where the copies go and how they are named
    TPanel* Panel3 = nullptr;          // the grey band around the Find picture-button
    TImage* Image2 = nullptr;          // the Find picture-button
    TPanel* Panel4 = nullptr;          // the grey band around the Resize picture-button
    TImage* Image3 = nullptr;          // the Resize picture-button

    // The click handlers keep the names of the buttons they once belonged to.
    // Find (a click on Image2): choose photographs in the open dialog and append their paths to the list.
    void Button1Click(QObject* Sender);
    // Resize (a click on Image3): run the resize job on every listed photograph, showing progress in the status line.
    void Button2Click(QObject* Sender);

    // Builds the window, hidden, with all its controls from the layout.
    explicit TForm1(QWidget* parent = nullptr);

    // Photographs from outside the window, the names on the command line and the files and
    // folders dropped on it: the photographs they bring (PhotographsFromPaths) are appended to the
    // list as Find appends its choice. Nothing is taken while the window is busy.
    void AddPhotographs(const std::vector<std::string>& paths);

    // How many threads read photographs ahead during Resize; 0: one per processor.
    unsigned ResizeThreads = 0;

    // While a Resize batch runs the window is painted but takes no input (TBusyWindow drops every
    // input event); besides, a click on a picture-button however it comes (by mouse or by
    // assistive technology) runs nothing, a drop is refused and the window refuses to close.
    bool Busy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files and folders dropped anywhere on the window, taken from its native window's drag events
    // (DropCommand.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool busy_ = false;
};

// The one main window, from the moment the application builds it until the program ends.
extern TForm1* Form1;

}  // namespace kzm
