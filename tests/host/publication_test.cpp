// The renames that publish a run's outputs: all of them or none, and never at the cost of
// something of the user's that stands under a target's name.
#include "host/files/publication.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host_test_support.h"

namespace {

using host_test::TempDir;

// What lies under a name when the renames come may not be what the run planned for (a directory
// made meanwhile): a directory there is not traded for the new file and hidden under the
// temporary name; the publication fails, and every rename made before it is undone.
TEST(Publication, NeverTradesPlacesWithADirectory) {
  TempDir dir;
  host_test::WriteFile(dir / ".first.tmp", "new first");
  host_test::WriteFile(dir / "first", "old first");
  host_test::WriteFile(dir / ".second.tmp", "new second");
  std::filesystem::create_directory(dir / "second");
  host_test::WriteFile(dir / "second/notes.txt", "mine");
  std::string error;
  {
    const auto held = host::HeldDirectory::Open(dir.path());
    ASSERT_TRUE(held);
    host::Publication publication;
    publication.Rename({held, ".first.tmp"}, dir / "first");
    publication.Rename({held, ".second.tmp"}, dir / "second");
    EXPECT_FALSE(publication.Publish(error));
  }
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  EXPECT_EQ(host_test::ReadFile(dir / "first"), "old first");
  EXPECT_EQ(host_test::ReadFile(dir / "second/notes.txt"), "mine");
  // The temporary files went with the publication.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"first", "second"}));
}

}  // namespace
