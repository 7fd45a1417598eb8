// Reading and creating the player's data files: what is not a regular file
// is refused without waiting on it, nothing is written through a planted
// link, and JSON is bounded in size and depth before it is built.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/bounded_log.h"
#include "platform/store/file_io.h"
#include "platform/store/json_file.h"
#include "platform/store/settings_store.h"
#include "platform/store/null_files.h"
#include "platform/store/posix_files.h"
#include "service_test_support.h"

namespace tessoro::platform {
namespace {

using testing::FifoUnblocker;
using testing::LogCapture;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// The disk, as the engine gives it to the store.
PosixFiles disk;

std::string Nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

TEST(DataFileRead, WhatIsNotARegularFileIsRefusedAndNamed) {
  ScratchDir dir;
  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink("/dev/zero", dir / "endless");  // would never reach its end
  struct Case {
    std::filesystem::path file;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {fifo, "is a FIFO, not a regular file"},
      {dir / "folder", "is a directory, not a regular file"},
      {dir / "endless", "is a character device, not a regular file"},
  };
  FifoUnblocker unblock({fifo});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    std::string content = "stale", error;
    EXPECT_EQ(ReadWholeFile(c.file, &content, &error), ReadResult::Failed);
    EXPECT_EQ(error, c.fault);
    EXPECT_TRUE(content.empty());
  }
}

TEST(DataFileRead, AFileOverItsLimitIsRefusedWholeAndAtTheLimitRead) {
  ScratchDir dir;
  WriteFile(dir / "f", std::string(100, 'x'));
  std::string content, error;
  EXPECT_EQ(ReadWholeFile(dir / "f", &content, &error, 99), ReadResult::Failed);
  EXPECT_EQ(error, "is larger than 99 bytes");
  EXPECT_TRUE(content.empty());
  EXPECT_EQ(ReadWholeFile(dir / "f", &content, &error, 100), ReadResult::Ok);
  EXPECT_EQ(content.size(), 100u);
}

TEST(DataFileRead, AFifoAsTheSettingsFileIsKeptAsideAndTheStoreStartsEmpty) {
  ScratchDir dir;
  const auto file = dir / "settings.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  FifoUnblocker unblock({file});
  LogCapture capture;
  SettingsStore store(file, disk);
  const auto lines = capture.Texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("is a FIFO"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("moved it to settings.json.corrupt-"), std::string::npos) << lines[0];
  store.SetInt("coins", 5);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(file, disk).GetInt("coins"), 5);
}

TEST(JsonFile, NestingIsBoundedBeforeTheValueIsBuilt) {
  struct Case {
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {Nested(32), true},
      {Nested(33), false},
      {"{\"a\": " + Nested(31) + "}", true},
      {"{\"a\": " + Nested(32) + "}", false},
      {Nested(500000), false},
      {"{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + ", \"b\": 1}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    nlohmann::json value = 7;
    std::string fault;
    const bool ok = ParseJsonText(c.text, &value, &fault, {.maxBytes = 2u << 20, .maxDepth = 32});
    EXPECT_EQ(ok, c.ok) << fault;
    if (!c.ok) {
      EXPECT_EQ(value, 7) << "nothing is handed out on a fault";
    }
  }
  nlohmann::json value;
  std::string fault;
  EXPECT_FALSE(ParseJsonText(Nested(1000), &value, &fault));
  EXPECT_EQ(fault, "nests arrays and objects deeper than 32 levels");
}

TEST(JsonFile, AParseFaultFitsOnOneShortLine) {
  // An unterminated string of a megabyte: the library quotes all it read.
  const std::string text = "{\"key\": \"" + std::string(900000, 'x') + "\n\"}";
  nlohmann::json value;
  std::string fault;
  ASSERT_FALSE(ParseJsonText(text, &value, &fault));
  EXPECT_EQ(fault.rfind("is not valid JSON (", 0), 0u) << fault;
  EXPECT_LT(fault.size(), 300u);
}

TEST(AtomicSave, NothingIsWrittenThroughWhatLiesAtTheTemporaryName) {
  struct Case {
    const char* what;
    bool link;  // else a file a killed save left behind
  };
  for (const Case c : {Case{"a planted link", true}, Case{"a stale temporary file", false}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto file = dir / "settings.json";
    const auto victim = dir / "victim";
    WriteFile(victim, "not yours");
    if (c.link) {
      std::filesystem::create_symlink(victim, dir / "settings.json.tmp");
    } else {
      WriteFile(dir / "settings.json.tmp", "{\"coins\": 3");
    }
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file, "{\"coins\": 9}\n", &error)) << error;
    EXPECT_EQ(ReadFile(victim), "not yours");
    EXPECT_EQ(ReadFile(file), "{\"coins\": 9}\n");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "settings.json.tmp")));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the player's data is the player's alone";
  }
}

TEST(AppendFile, ALinkOrAFifoIsRefusedAndNamed) {
  ScratchDir dir;
  WriteFile(dir / "victim", "not yours");
  std::filesystem::create_symlink(dir / "victim", dir / "link.log");
  ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(OpenForAppend(dir / "link.log", &error), -1);
  EXPECT_NE(error.find("link.log"), std::string::npos) << error;
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_EQ(OpenForAppend(dir / "fifo.log", &error), -1);  // and does not wait for a reader
  EXPECT_NE(error.find("fifo.log is a FIFO"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(dir / "victim"), "not yours");
  const int fd = OpenForAppend(dir / "new.log", &error);
  ASSERT_GE(fd, 0) << error;
  ::close(fd);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new.log"));
}

TEST(KeepAside, AFileIsMovedToAFreeNameAndNothingIsReplaced) {
  ScratchDir dir;
  WriteFile(dir / "crash-1.txt", "report");
  WriteFile(dir / "crash-1.seen", "older report");
  std::filesystem::create_directory(dir / "crash-1-1.seen");
  std::string error;
  const auto moved = MoveToFreeName(disk, dir / "crash-1.txt", (dir / "crash-1").string(), ".seen", &error);
  EXPECT_EQ(moved, dir / "crash-1-2.seen") << error;
  EXPECT_EQ(ReadFile(dir / "crash-1-2.seen"), "report");
  EXPECT_EQ(ReadFile(dir / "crash-1.seen"), "older report");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "crash-1-1.seen"));
  EXPECT_EQ(MoveToFreeName(disk, dir / "gone", (dir / "x").string(), "", &error), std::filesystem::path());
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
}  // namespace tessoro::platform

namespace tessoro::platform {
namespace {

// The disk and the memory keep the same contract: what was written reads
// back, a listing names the files directly in a folder, sorted, and a
// removed file is missing (removing it again is no fault).
// Runs check on the disk and in memory, each with a folder of its own that
// holds an empty folder "sub".
template <class Check>
void OnDiskAndInMemory(Check check) {
  ScratchDir dir;
  PosixFiles disk;
  NullFiles memory;
  const std::pair<const char*, Files*> backends[] = {{"disk", &disk}, {"memory", &memory}};
  for (const auto& [name, files] : backends) {
    SCOPED_TRACE(name);
    const auto folder = dir.path() / name;
    std::filesystem::create_directories(folder / "sub");
    check(*files, folder);
  }
}

TEST(FilesBackends, WriteReadListAndRemoveAgreeOnDiskAndInMemory) {
  OnDiskAndInMemory([](Files& f, const std::filesystem::path& folder) {
    Files* files = &f;
    std::string error;
    ASSERT_TRUE(files->WriteAtomically(folder / "b.json", "{\"b\": 2}\n", &error)) << error;
    ASSERT_TRUE(files->WriteAtomically(folder / "a.json", "{}", &error)) << error;
    std::string content;
    ASSERT_EQ(files->Read(folder / "b.json", &content, &error, kDefaultMaxFileBytes), ReadResult::Ok) << error;
    EXPECT_EQ(content, "{\"b\": 2}\n");
    EXPECT_EQ(files->Read(folder / "b.json", &content, &error, 3), ReadResult::Failed) << "a file over the limit was read";
    EXPECT_EQ(files->List(folder), (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_TRUE(files->Remove(folder / "a.json", &error)) << error;
    EXPECT_TRUE(files->Remove(folder / "a.json", &error)) << error;
    EXPECT_EQ(files->Read(folder / "a.json", &content, &error, kDefaultMaxFileBytes), ReadResult::Missing);
    EXPECT_EQ(files->List(folder), (std::vector<std::string>{"b.json"}));
    EXPECT_TRUE(files->List(folder / "none").empty());
  });
}

// Appending creates a missing file and keeps what was there; the tail of a
// file is its last bytes, or all of it; a rename replaces nothing, not even
// a folder, and a refused one leaves both names as they were.
TEST(FilesBackends, AppendTailAndRenameAgreeOnDiskAndInMemory) {
  OnDiskAndInMemory([](Files& f, const std::filesystem::path& folder) {
    Files* files = &f;
    std::string error, content;
    ASSERT_TRUE(files->Append(folder / "log", "one\n", &error)) << error;
    ASSERT_TRUE(files->Append(folder / "log", "", &error)) << error;
    ASSERT_TRUE(files->Append(folder / "log", "two", &error)) << error;
    ASSERT_EQ(files->Read(folder / "log", &content, &error, kDefaultMaxFileBytes), ReadResult::Ok) << error;
    EXPECT_EQ(content, "one\ntwo");
    ASSERT_EQ(files->ReadTail(folder / "log", 4, &content, &error), ReadResult::Ok) << error;
    EXPECT_EQ(content, "\ntwo");
    ASSERT_EQ(files->ReadTail(folder / "log", 100, &content, &error), ReadResult::Ok) << error;
    EXPECT_EQ(content, "one\ntwo");
    EXPECT_EQ(files->ReadTail(folder / "none", 4, &content, &error), ReadResult::Missing);

    ASSERT_TRUE(files->WriteAtomically(folder / "kept", "kept", &error)) << error;
    ASSERT_TRUE(files->WriteAtomically(folder / "sub" / "inner", "inner", &error)) << error;
    EXPECT_EQ(files->Rename(folder / "log", folder / "kept", &error), RenameResult::Taken);
    EXPECT_EQ(files->Rename(folder / "log", folder / "sub", &error), RenameResult::Taken);
    EXPECT_EQ(files->Rename(folder / "none", folder / "new", &error), RenameResult::Failed);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    ASSERT_EQ(files->Read(folder / "kept", &content, &error, kDefaultMaxFileBytes), ReadResult::Ok);
    EXPECT_EQ(content, "kept");
    EXPECT_EQ(MoveToFreeName(*files, folder / "log", (folder / "kept").string(), "", &error), folder / "kept-1")
        << error;
    ASSERT_EQ(files->Read(folder / "kept-1", &content, &error, kDefaultMaxFileBytes), ReadResult::Ok);
    EXPECT_EQ(content, "one\ntwo");
    EXPECT_EQ(files->Read(folder / "log", &content, &error, kDefaultMaxFileBytes), ReadResult::Missing);
  });
}

// The newest whole lines that fit: a line cut by the budget goes whole.
TEST(FilesBackends, TheNewestLinesOfATextAreWholeLines) {
  const struct {
    std::string_view text;
    std::size_t keep;
    std::string_view kept;
  } cases[] = {
      {"a\nbb\nccc\n", 100, "a\nbb\nccc\n"},  // all of it fits
      {"a\nbb\nccc\n", 7, "bb\nccc\n"},        // exactly at a line's start
      {"a\nbb\nccc\n", 6, "ccc\n"},             // "b\nccc\n" would tear "bb"
      {"a\nbb\nccc\n", 3, ""},                   // the last line alone is too long
      {"a\nbb\nccc", 5, "ccc"},                   // an unfinished last line stays
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "keep " << c.keep << " of \"" << c.text << "\"");
    EXPECT_EQ(NewestLinesOf(c.text, c.keep), c.kept);
  }
}

// A log appended a line at a time never passes its budget: the older half of
// its lines goes, no line is torn, and the newest lines are all there in
// order. One found over the budget (from a build without one) is cut when
// opened.
TEST(FilesBackends, AnAppendedLogKeepsToItsBudgetOnDiskAndInMemory) {
  OnDiskAndInMemory([](Files& files, const std::filesystem::path& folder) {
    const auto file = folder / "events.jsonl";
    std::string error, content;
    ASSERT_TRUE(files.WriteAtomically(file, "torn older line\n" + std::string(300, 'x') + "\nline-0999\n", &error));
    BoundedLog log(files, file, 100);
    ASSERT_TRUE(log.Open(&error)) << error;
    ASSERT_EQ(files.Read(file, &content, &error, kDefaultMaxFileBytes), ReadResult::Ok);
    EXPECT_EQ(content, "line-0999\n") << "opened over the budget, it keeps its newest lines";
    for (int i = 1000; i < 1100; ++i) {
      ASSERT_TRUE(log.Append(fmt::format("line-{:04}\n", i), &error)) << error;
      ASSERT_EQ(files.Read(file, &content, &error, kDefaultMaxFileBytes), ReadResult::Ok);
      ASSERT_LE(content.size(), 100u) << "after line " << i;
    }
    ASSERT_GE(content.size(), 50u) << "the newer half stays: " << content;
    ASSERT_EQ(content.size() % 10, 0u) << content;
    const int first = 1100 - static_cast<int>(content.size() / 10);
    for (std::size_t at = 0; at < content.size(); at += 10)
      EXPECT_EQ(content.substr(at, 10), fmt::format("line-{:04}\n", first + static_cast<int>(at / 10))) << content;

    // A line longer than the whole budget is written, and goes at the next cut.
    const std::string longLine = std::string(150, 'y') + "\n";
    ASSERT_TRUE(log.Append(longLine, &error)) << error;
    ASSERT_EQ(files.Read(file, &content, &error, kDefaultMaxFileBytes), ReadResult::Ok);
    EXPECT_TRUE(content.ends_with("line-1099\n" + longLine)) << content;
    ASSERT_TRUE(log.Append("after\n", &error)) << error;
    ASSERT_EQ(files.Read(file, &content, &error, kDefaultMaxFileBytes), ReadResult::Ok);
    EXPECT_EQ(content, "after\n");
  });
}

// An append that cannot be made says which file and why, and loses nothing.
TEST(FilesBackends, ARefusedAppendIsNamedAndKeepsTheFile) {
  ScratchDir dir;
  PosixFiles disk;
  std::string error;
  std::filesystem::create_directory(dir / "folder.log");
  EXPECT_FALSE(disk.Append(dir / "folder.log", "x", &error));
  EXPECT_NE(error.find("folder.log"), std::string::npos) << error;
  WriteFile(dir / "victim", "not yours");
  std::filesystem::create_symlink(dir / "victim", dir / "link.log");
  EXPECT_FALSE(disk.Append(dir / "link.log", "x", &error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(dir / "victim"), "not yours");

  NullFiles memory;
  ASSERT_TRUE(memory.Append("/d/log", "kept", &error));
  memory.failWrites = true;
  EXPECT_FALSE(memory.Append("/d/log", "x", &error));
  EXPECT_NE(error.find("/d/log"), std::string::npos) << error;
  EXPECT_EQ(memory.files["/d/log"], "kept");
}

}  // namespace
}  // namespace tessoro::platform
