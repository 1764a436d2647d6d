#include "window/Program.h"

#include "window/Application.h"
#include "window/MainForm.h"
#include "window/ProgramIdentity.h"

namespace kzm {

int RunProgram() {
    Application->Initialize();
    Application->SetTitle(QString::fromLatin1(kProgramTitle));
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}

}  // namespace kzm
