// The suite's programs run through the shell, standard error kept apart.
#include "tests/programs/program_run.h"

#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "engine/testing/temp_dir.h"

namespace vorn {

ProgramRun RunProgramIn(const std::string& dir, const std::string& name, const std::string& args,
                        const std::string& settings) {
  TempDir errors;  // not in `dir`, where it would be one more entry
  ShellRun run =
      RunShell("cd " + ShellQuoted(dir) + " && " + settings + " " + ShellQuoted(ProgramPath(name)) +
               " " + args + " </dev/null 2>" + ShellQuoted(errors.Host("err")));
  return {run.out, errors.Content("err"), run.exit_code};
}

ProgramRun RunProgram(const std::string& name, const std::string& args,
                      const std::string& settings) {
  TempDir dir;
  return RunProgramIn(dir.Root(), name, args, settings);
}

}  // namespace vorn
