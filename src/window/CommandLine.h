#pragma once
// kzmresize's command line: kzmresize [PHOTO|FOLDER]...
#include <optional>
#include <string>
#include <vector>

namespace kzm {

// Answers --help (-h) and --version on standard output. Called before the toolkit starts, so that
// both work without a display. Returns the exit status when the command line was one of them,
// nothing when the window is to start.
std::optional<int> AnswerInformationOptions(int argc, char** argv);

// Refuses an option that neither this program nor the toolkit knows (--bogus, -v): says
// "unknown option" and the usage on standard error and returns the exit status 2, as
// kzmresize-batch does. Called once the toolkit has taken its own options out of argv, so that
// only what it left is judged; arguments after "--" are names. Nothing when every option is known.
std::optional<int> RefuseUnknownOptions(int argc, char** argv);

// The names the window lists at start-up: every argument after the program's name, once the
// toolkit has taken its own options (-platform and the like) out. A first "--" ends the options
// and is not a name, so that a file called "--help" can be named too. Which names bring which
// photographs is PhotographsFromPaths' rule.
std::vector<std::string> PhotographArguments(int argc, char** argv);

}  // namespace kzm
