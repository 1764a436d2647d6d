#include "window/MainForm.h"

#include <QCloseEvent>
#include <QFile>

#include "platform/PhotographPaths.h"
#include "ui_Form1.h"
#include "window/Image.h"
#include "window/Label.h"
#include "window/Memo.h"
#include "window/Panel.h"
#include "window/StatusBar.h"

namespace kzm {

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent) {
    ::Ui::TForm1 layout;
    layout.setupUi(this);
    Panel1 = layout.Panel1;
    Image1 = layout.Image1;
    StatusBar1 = layout.StatusBar1;
    Panel2 = layout.Panel2;
    Label1 = layout.Label1;
    Memo1 = layout.Memo1;
    Label2 = layout.Label2;
    Label3 = layout.Label3;
    Label4 = layout.Label4;
    Label5 = layout.Label5;
    Panel3 = layout.Panel3;
    Image2 = layout.Image2;
    Panel4 = layout.Panel4;
    Image3 = layout.Image3;

    Image2->OnClick = [this](QObject* sender) {
        if (!Busy()) Button1Click(sender);
    };
    Image3->OnClick = [this](QObject* sender) {
        if (!Busy()) Button2Click(sender);
    };

    // A drop anywhere on the window is the window's: its drag events are taken on the native
    // window before any control sees them (DropCommand.cpp).
    setAcceptDrops(true);
}

void TForm1::AddPhotographs(const std::vector<std::string>& paths) {
    if (Busy()) return;
    for (const auto& photograph : PhotographsFromPaths(paths)) Memo1->Lines().Add(QFile::decodeName(photograph.c_str()));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing in the middle of a batch would end the program with the batch half done; the close
    // box, Alt+F4 and the taskbar's Close do nothing until the batch's closing box has shown.
    if (Busy()) {
        event->ignore();
        return;
    }
    TForm::closeEvent(event);
}

}  // namespace kzm
