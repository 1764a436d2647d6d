/*
 * Starts the application in a fixed order: Form1 is used for the photographs after CreateForm has
 * been given it.
 */
#include "window/Program.h"

#include "window/Application.h"
#include "window/MainForm.h"
#include "window/ProgramIdentity.h"

namespace kzm {

int RunProgram(const std::vector<std::string>& photographs) {
    Application->Initialize();
    Application->SetTitle(QString::fromLatin1(kProgramTitle));
    Application->CreateForm(Form1);
    if (!photographs.empty()) Form1->AddPhotographs(photographs);
    Application->Run();
    return 0;
}

}  // namespace kzm
