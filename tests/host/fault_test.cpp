// A fault (here the program pointing a vector where no code lies, then calling it) is
// caught once, at the top of the command: one line, exit code 1, and nothing of the run's
// outputs left, as a refused run leaves nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/command.h"
#include "host_test_support.h"
#include "job.h"
#include "pc/runtime.h"

namespace {

using host_test::TempDir;

class JumpsIntoNothing : public pc::Program {
 public:
  void Build(pc::ProgramImage&) override {}
  void Main(pc::Runtime& runtime) override {
    pc::Regs regs;
    regs.ax = 0x2599;  // DOS: set vector 99h to DS:DX
    regs.ds = 0x1234;
    regs.dx = 0;
    runtime.face().Int86(0x21, regs);
    runtime.face().Int86(0x99, regs);
  }
};

// Runs the command in this process with standard error kept in a file.
int RunCapturingStandardError(const std::vector<std::string>& words, std::string& said) {
  TempDir streams;
  std::vector<const char*> argv = {"latchwork"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  const int code = host::RunCommand(static_cast<int>(argv.size()), argv.data(),
                                    [] { return std::make_unique<JumpsIntoNothing>(); });
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  said = host_test::ReadFile(streams / "err");
  return code;
}

TEST(Fault, IsOneLineAndExitCode1AndLeavesNoOutput) {
  TempDir dir;
  std::string said;
  const int code = RunCapturingStandardError({"--headless", "--wav", dir / "run.wav", "--frame-log",
                                              dir / "run.jsonl", "--frames", dir / "frames"},
                                             said);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(said,
            "latchwork: the machine stopped: an interrupt reached 1234:0000, where no code "
            "lies\n");
  EXPECT_EQ(host_test::Listing(dir.path()), std::set<std::string>{});
}

}  // namespace
