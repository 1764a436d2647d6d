// kzmresize: the window program. kzmresize [PHOTO|FOLDER]... starts with those photographs listed.
#include "window/Application.h"
#include "window/CommandLine.h"
#include "window/Program.h"

int main(int argc, char** argv) {
    if (const auto status = kzm::AnswerInformationOptions(argc, argv)) return *status;
    kzm::TApplication application(argc, argv);
    if (const auto status = kzm::RefuseUnknownOptions(argc, argv)) return *status;
    return kzm::RunProgram(kzm::PhotographArguments(argc, argv));
}
