// kzmresize: the window program. It reads no command line beyond the toolkit's own options.
#include "window/Application.h"
#include "window/Program.h"

int main(int argc, char** argv) {
    kzm::TApplication application(argc, argv);
    return kzm::RunProgram();
}
