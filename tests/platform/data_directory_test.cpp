#include "platform/data_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/failing_disk.h"
#include "support/files.h"

namespace kadrune {
namespace {

using kadrune::testing::FailingDataDirectory;
using kadrune::testing::TempFolder;
using kadrune::testing::write_file;

std::string drain(ByteSource& source) {
  std::string bytes;
  for (int b; (b = source.next()) >= 0;) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(DiskDataDirectory, NamesMatchWithoutRegardToCase) {
  TempFolder folder;
  write_file(folder.path() / "Item.DAT", "items");
  DiskDataDirectory data(folder.path());
  for (const char* name : {"Item.DAT", "item.dat", "ITEM.DAT", "iTeM.dAt"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(data.exists(name));
    auto source = data.open(name);
    ASSERT_TRUE(source);
    EXPECT_EQ(drain(**source), "items");
  }
  EXPECT_FALSE(data.exists("Items.DAT"));
}

TEST(DiskDataDirectory, ExactNameWinsThenNameOrder) {
  TempFolder folder;
  write_file(folder.path() / "gp.dat", "lower");
  write_file(folder.path() / "GP.DAT", "upper");
  write_file(folder.path() / "Gp.dat", "mixed");
  DiskDataDirectory data(folder.path());
  EXPECT_EQ(drain(**data.open("gp.dat")), "lower");
  EXPECT_EQ(drain(**data.open("gP.DAT")), "upper");  // "GP.DAT" sorts first
  // An exact name that is no regular file gives way to the others.
  std::filesystem::create_directory(folder.path() / "Room.DAT");
  write_file(folder.path() / "ROOM.DAT", "room");
  EXPECT_EQ(drain(**data.open("Room.DAT")), "room");
}

TEST(DiskDataDirectory, OnlyFilesInsideTheFolder) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "sub");
  std::filesystem::create_directory(folder.path() / "27.DAT");
  ASSERT_EQ(::mkfifo((folder.path() / "Pipe.DAT").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder.path() / "Item.DAT");
  std::filesystem::create_symlink("nowhere.txt", folder.path() / "Gone.DAT");
  write_file(folder.path() / "sub" / "x.txt", "hidden");
  write_file(folder.path().parent_path() / "kadrune-outside.txt", "outside");
  DiskDataDirectory data(folder.path());
  const std::string outside = "not a file name inside the data folder";
  const std::pair<const char*, std::string> cases[] = {
      {"sub/x.txt", outside},
      {"../kadrune-outside.txt", outside},
      {"", outside},
      {".", outside},
      {"..", outside},
      {"Missing.DAT", "no such file"},
      // What is there but holds no file says what it is; a named pipe is
      // not waited on, and a device is never read.
      {"27.DAT", "it is a folder, not a file"},
      {"pipe.dat", "it is a named pipe (FIFO), not a file"},
      {"Item.DAT", "it is a link to /dev/zero, a device, not a file"},
      {"Gone.DAT", "it is a link to nowhere.txt that leads nowhere, not a file"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(data.exists(name));
    auto opened = data.open(name);
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.reason(), reason);
    const bool is_there = reason.starts_with("it is");
    EXPECT_EQ(data.kind_of_entry(name).has_value(), is_there);
    if (is_there) {
      EXPECT_EQ("it is " + *data.kind_of_entry(name) + ", not a file", reason);
    }
  }
  std::filesystem::remove(folder.path().parent_path() / "kadrune-outside.txt");
}

// A data folder that counts its scans, opens and reads.
class CountingDataDirectory : public DiskDataDirectory {
 public:
  using DiskDataDirectory::DiskDataDirectory;
  int scans = 0;
  int opens = 0;
  int reads = 0;

 protected:
  std::vector<std::string> list_folder() override {
    ++scans;
    return DiskDataDirectory::list_folder();
  }
  int open_file(const char* path) override {
    ++opens;
    return DiskDataDirectory::open_file(path);
  }
  ssize_t read_bytes(int fd, char* buffer, std::size_t length) override {
    ++reads;
    return DiskDataDirectory::read_bytes(fd, buffer, length);
  }
};

// A file is read as far as the size its open told, so the stamp tells of
// every byte read, and a file that grows while it is read ends all the same.
TEST(DiskDataDirectory, AFileIsReadNoFurtherThanItsSizeWhenOpened) {
  TempFolder folder;
  write_file(folder.path() / "Init.DAT", "first\n");
  DiskDataDirectory data(folder.path());
  auto source = data.open("Init.DAT");
  ASSERT_TRUE(source.ok());
  {
    std::ofstream grow(folder.path() / "Init.DAT", std::ios::binary | std::ios::app);
    grow << "written later\n";
  }
  EXPECT_EQ(drain(**source), "first\n");
  EXPECT_EQ((*source)->stamp()->size, 6);
  EXPECT_FALSE((*source)->failed());
}

TEST(DiskDataDirectory, AFileSpeltAsInTheFolderIsOpenedAndReadInOneGo) {
  // A room file's load: one open, with no scan of the folder, and one read,
  // since the size the open told ends the data without a read that finds
  // nothing. The source tells the stamp of the file it opened.
  TempFolder folder;
  write_file(folder.path() / "27.DAT", std::string(35200, 'x'));
  CountingDataDirectory data(folder.path());
  auto opened = data.open("27.DAT");
  ASSERT_TRUE(opened.ok());
  std::string bytes(std::size_t{64} * 1024, '\0');
  EXPECT_EQ((**opened).read(bytes.data(), bytes.size()), 35200u);
  EXPECT_EQ((**opened).read(bytes.data(), bytes.size()), 0u);
  EXPECT_FALSE((**opened).failed());
  EXPECT_EQ(data.opens, 1);
  EXPECT_EQ(data.reads, 1);
  EXPECT_EQ(data.scans, 0);
  struct stat info;
  ASSERT_EQ(::stat((folder.path() / "27.DAT").c_str(), &info), 0);
  std::optional<FileStamp> stamp = (**opened).stamp();
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->inode, static_cast<std::uint64_t>(info.st_ino));
  EXPECT_EQ(stamp->size, 35200);
  EXPECT_EQ(stamp->modified_nanoseconds, info.st_mtim.tv_nsec);
  // So is a file's existence, as start-up asks it of every file it needs.
  EXPECT_TRUE(data.exists("27.DAT"));
  EXPECT_EQ(data.scans, 0);
  // Another spelling is looked up in the listing.
  EXPECT_EQ(drain(**data.open("27.dat")), std::string(35200, 'x'));
  EXPECT_EQ(data.scans, 1);
  EXPECT_TRUE(data.exists("27.dat"));
  EXPECT_FALSE(data.exists("28.DAT"));
}

TEST(DiskDataDirectory, TheListingIsReadOnceAndAgainWhenTheFolderChanged) {
  TempFolder folder;
  for (int i = 0; i < 50; ++i) write_file(folder.path() / ("F" + std::to_string(i)), "");
  write_file(folder.path() / "Item.DAT", "items");
  // A listing read in the clock tick of the folder's last change is read
  // again on a miss, since a change in the same tick would go unseen.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CountingDataDirectory data(folder.path());
  // Looked for in any case, found or missing: one scan for them all.
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(data.exists("ITEM.DAT"));
    EXPECT_FALSE(data.exists("nofile"));
  }
  EXPECT_EQ(data.scans, 1);
  // A file put in, in another case, is found: the folder has changed.
  write_file(folder.path() / "later.txt", "later");
  EXPECT_EQ(drain(**data.open("LATER.TXT")), "later");
  EXPECT_GE(data.scans, 2);
  // A file taken away is gone at once.
  std::filesystem::remove(folder.path() / "Item.DAT");
  EXPECT_FALSE(data.exists("item.dat"));
}

TEST(DiskDataDirectory, AFileAddedInTheTickOfTheListingIsFound) {
  // Both changes of the folder may carry the same time stamp.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    TempFolder folder;
    write_file(folder.path() / "Item.DAT", "items");
    DiskDataDirectory data(folder.path());
    EXPECT_FALSE(data.exists("LATE.TXT"));
    write_file(folder.path() / "Late.txt", "late");
    EXPECT_TRUE(data.exists("LATE.TXT"));
  }
}

TEST(DiskDataDirectory, MissingFolderHasNoFiles) {
  DiskDataDirectory missing("/nonexistent/kadrune/folder");
  EXPECT_FALSE(missing.exists("Item.DAT"));
  EXPECT_EQ(missing.open("Item.DAT").reason(), "no such file");
}

TEST(DiskDataDirectory, DiskErrorsAreFailedOpensAndShortReads) {
  TempFolder folder;
  write_file(folder.path() / "Item.DAT", std::string(5000, 'x'));
  // The open fails as a locked file makes it fail, for any user.
  FailingDataDirectory locked(folder.path(), {.failing_open = "Item.DAT", .error = EACCES});
  EXPECT_TRUE(locked.exists("Item.DAT"));
  EXPECT_EQ(locked.open("Item.DAT").reason(), "Permission denied");
  // A read error after the first block ends the data there, and says so.
  FailingDataDirectory damaged(folder.path(), {.failing_read = "Item.DAT", .error = EIO});
  auto opened = damaged.open("Item.DAT");
  ASSERT_TRUE(opened.ok());
  ByteSource& source = **opened;
  EXPECT_EQ(drain(source), std::string(4096, 'x'));
  EXPECT_TRUE(source.failed());
}

}  // namespace
}  // namespace kadrune
