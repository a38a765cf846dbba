// A disk that fills while a run or an export writes: the output fails with the error the disk
// gave (no space left, not a vague input/output error), in one line, and nothing of it is left:
// no temporary file, no folder half filled.
#include <gtest/gtest.h>

#include "job.h"
#include "private_mount.h"

namespace {

using host_test::Ended;
using host_test::Job;
using host_test::Listing;
using host_test::TempDir;

// Smaller than a second of sound, a trace's first frames or the exported content.
constexpr const char* kSmallDisk = "size=256k,mode=0755";

TEST(FullDisk, AnOutputThatFillsTheDiskSaysSoAndLeavesNothing) {
  TempDir scratch;
  const std::string disk = scratch / "disk";
  const host_test::PrivateTmpfs tmpfs(disk, kSmallDisk);
  if (!tmpfs.mounted()) GTEST_SKIP() << "no mount namespace of our own (not root?)";
  struct Case {
    std::string what;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {"an I/O trace", {"--io-trace", "run.trace"}},
      {"a WAV", {"--wav", "run.wav"}},
      {"a frame log beside a WAV", {"--frame-log", "run.jsonl", "--wav", "run.wav"}},
      {"frames", {"--frames", "frames"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--headless", "--stop-after-frames", "3000"};
    for (const std::string& a : c.outputs) args.push_back(a.starts_with("--") ? a : disk + "/" + a);
    Job job(args);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, "No space left on device", disk, {});
  }
}

// An export is all of its files or none of them, as a run's frames are: into a new folder, or
// over the files of an earlier export, which stay as they were.
TEST(FullDisk, AnExportThatFillsTheDiskLeavesNoneOfItsFiles) {
  TempDir scratch;
  const std::string disk = scratch / "disk";
  const host_test::PrivateTmpfs tmpfs(disk, kSmallDisk);
  if (!tmpfs.mounted()) GTEST_SKIP() << "no mount namespace of our own (not root?)";
  std::filesystem::create_directory(disk + "/earlier");
  host_test::WriteFile(disk + "/earlier/latchwork.mod", "an earlier export");
  for (const std::string& folder : {std::string("new/content"), std::string("earlier")}) {
    SCOPED_TRACE(folder);
    Job job({"--export-assets", disk + "/" + folder});
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, "No space left on device", disk, {"earlier"});
    EXPECT_EQ(Listing(disk + "/earlier"), std::set<std::string>{"latchwork.mod"});
    EXPECT_EQ(host_test::ReadFile(disk + "/earlier/latchwork.mod"), "an earlier export");
  }
}

}  // namespace
