// The real kadrune-publish binary: the site and the single file it writes
// for a world of plain and scrambled files, whole; the key it reads data
// files with; and what it refuses, with its messages and exit codes.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "datafiles/scramble.h"
#include "support/files.h"
#include "support/run_program.h"

namespace kadrune {
namespace {

using testing::names_in;
using testing::ProgramRun;
using testing::read_file;
using testing::write_file;

// Both expected pages in WritesASiteAndASingleFile are this text with the placeholders filled in,
// so a change here needs the same change in each. The newline after a placeholder stays, which is
// where the blank lines in those pages come from.
const std::string TEMPLATE =
    "<title>%KADRUNE_TITLE%</title>\n<!--%KADRUNE_STYLE a.css%-->\n<!--%KADRUNE_MODULE m.wasm%-->\n"
    "<body data-world=\"%KADRUNE_WORLD%\">\n<!--%KADRUNE_DATA%-->\n"
    "<!--%KADRUNE_SCRIPTS a.js b.js%-->\n";
// A module's bytes, a NUL among them.
const std::string MODULE = std::string("\0asm\1\0\0\0", 8);
const std::string OTHER_KEY = "QWERTYUIOPASDFGHJKLZXCVB";

// The expected single file is built with this encoder rather than the program's own. MODULE's
// eight bytes make two full groups and one of two bytes, giving "AGFzbQEAAAA=".
std::string base64(const std::string& bytes) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      // Bytes past the end count as zero bits. Without the cast a byte above 127 could be
      // sign-extended where char is signed, and would overwrite the bits already gathered in v.
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    }
    // A group of n bytes fills n + 1 digits and the rest is padding: the single byte "M" gives
    // "TQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? DIGITS[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// The files of a .zip file, by name, read with libzip.
std::map<std::string, std::string> archive_files(const std::filesystem::path& file) {
  std::map<std::string, std::string> files;
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
  // An archive that cannot be opened gives an empty map, which then fails the comparison with
  // expected_ instead of stopping the test program.
  if (archive == nullptr) return files;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string bytes(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(entry, bytes.data(), stat.size);
    zip_fclose(entry);
    // The key is the whole name stored in the archive, so a file packed under a folder would not
    // match expected_. The name is copied here because stat.name belongs to the archive, which is
    // closed below.
    files[stat.name] = bytes;
  }
  zip_close(archive);
  return files;
}

// Each test gets a fresh temporary folder holding a small browser player and a world. The program
// runs with that folder as its own, so the tests pass it relative names such as "player" and
// "lantern", and its messages repeat them.
class PublishProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(player());
    write_file(player() / "page.html", TEMPLATE);
    write_file(player() / "a.css", "body {}\n");
    // The closing tag inside the string is there for the single file, where it would end the
    // inline script early unless escaped; the site's copy must keep it as it is.
    write_file(player() / "a.js", "var a = '</script>';\n");
    write_file(player() / "b.js", "b();\n");
    write_file(player() / "m.wasm", MODULE);
    // The packed sample, one file of it plain, its title one that HTML
    // must escape.
    std::filesystem::copy(KADRUNE_SAMPLE_WORLD, world());
    for (const auto& entry : std::filesystem::directory_iterator(world())) {
      if (entry.path().filename().string().starts_with('.')) std::filesystem::remove(entry.path());
    }
    write_file(world() / "world.txt", "Lantern & <Hill>\nThe authors\n");
    // The bytes are recorded after the dot files are gone and the new title is written, but before
    // notice.txt is changed below. Recording them later would make the plain notice.txt the
    // expected one.
    expected_ = {};
    for (const std::string& name : names_in(world())) expected_[name] = read_file(world() / name);
    // Scrambling twice with one key gives the text back, so this turns the packed notice.txt into
    // plain text. The archive matches expected_ only if the program scrambles it again.
    write_file(world() / "notice.txt",
               scramble_text(read_file(world() / "notice.txt"), ScrambleKey()));
  }

  std::filesystem::path player() const { return folder_.path() / "player"; }
  std::filesystem::path world() const { return folder_.path() / "lantern"; }
  // SetUp does not create this folder, so whether it exists tells if a run has written anything.
  std::filesystem::path site() const { return folder_.path() / "site"; }

  // With no key given the setting is handed over as nullopt, not as an empty string.
  ProgramRun run(const std::vector<std::string>& args,
                 std::optional<std::string> key = std::nullopt) {
    return testing::run_program(
        KADRUNE_PUBLISH_BINARY,
        {.arguments = args, .folder = folder_.path(), .settings = {{"KADRUNE_SCRAMBLE_KEY", key}}});
  }

  testing::TempFolder folder_;
  std::map<std::string, std::string> expected_;  // the world's files as the page reads them
};

TEST_F(PublishProgram, WritesASiteAndASingleFile) {
  ProgramRun published = run({"--player", "player", "lantern", "site"});
  ASSERT_EQ(published.exit_code, 0) << published.err;
  // The message shows the title as world.txt has it; only the page has it escaped.
  EXPECT_EQ(published.out,
            "kadrune-publish: Lantern & <Hill> written to site: a.css a.js b.js m.wasm "
            "lantern.zip index.html\n");
  EXPECT_EQ(published.err, "");
  EXPECT_EQ(names_in(site()), (std::set<std::string>{"a.css", "a.js", "b.js", "m.wasm",
                                                     "lantern.zip", "index.html"}));
  // KADRUNE_DATA is replaced by nothing here, because the page names the archive in data-world. In
  // the single file it is the other way round: data-world is empty and the archive stands in the
  // page.
  EXPECT_EQ(
      read_file(site() / "index.html"),
      "<title>Lantern &amp; &lt;Hill&gt;</title>\n<link rel=\"stylesheet\" href=\"a.css\">\n\n"
      "<meta name=\"kadrune-module\" content=\"m.wasm\">\n\n"
      "<body data-world=\"lantern.zip\">\n\n"
      "<script src=\"a.js\"></script>\n<script src=\"b.js\"></script>\n\n");
  EXPECT_EQ(read_file(site() / "a.js"), "var a = '</script>';\n");
  EXPECT_EQ(read_file(site() / "m.wasm"), MODULE);
  EXPECT_EQ(archive_files(site() / "lantern.zip"), expected_);

  ProgramRun single = run({"--single-file", "--player", "player", "lantern", "one"});
  ASSERT_EQ(single.exit_code, 0) << single.err;
  EXPECT_EQ(names_in(folder_.path() / "one"), (std::set<std::string>{"index.html"}));
  // The world's bytes are compared with the archive of the first run, so both runs must pack the
  // same world into identical bytes. In a.js the escaped slash leaves the script's string
  // unchanged.
  EXPECT_EQ(read_file(folder_.path() / "one" / "index.html"),
            "<title>Lantern &amp; &lt;Hill&gt;</title>\n<style>\nbody {}\n\n</style>\n\n"
            "<script type=\"application/octet-stream\" id=\"kadrune-module\">" +
                base64(MODULE) +
                "</script>\n\n"
                "<body data-world=\"\">\n"
                "<script type=\"application/octet-stream\" id=\"kadrune-world\" "
                "data-name=\"lantern.zip\">" +
                base64(read_file(site() / "lantern.zip")) +
                "</script>\n"
                "<script>\nvar a = '<\\/script>';\n\n</script>\n<script>\nb();\n\n</script>\n\n");
}

// Data files scrambled with another key are written with the one the page
// reads with.
TEST_F(PublishProgram, ReadsDataFilesWithTheKeySetting) {
  std::optional<ScrambleKey> other = ScrambleKey::parse(OTHER_KEY);
  ASSERT_TRUE(other);
  for (const auto& [name, bytes] : expected_) {
    // The inner call undoes the default key and the outer one applies the other key. This also
    // replaces the plain notice.txt from SetUp, so every file but world.txt, which stays plain,
    // needs the key setting to be read.
    if (name != "world.txt")
      write_file(world() / name, scramble_text(scramble_text(bytes, ScrambleKey()), *other));
  }
  ProgramRun published = run({"--player", "player", "lantern", "site"}, OTHER_KEY);
  ASSERT_EQ(published.exit_code, 0) << published.err;
  EXPECT_EQ(archive_files(site() / "lantern.zip"), expected_);
}

TEST_F(PublishProgram, RefusesWhatItCannotPublish) {
  std::filesystem::create_directory(folder_.path() / "half");
  write_file(folder_.path() / "half" / "GP.DAT", read_file(world() / "GP.DAT"));
  // A page that names a file outside its folder, which would be written
  // outside the site's.
  std::filesystem::create_directories(folder_.path() / "astray" / "in");
  write_file(folder_.path() / "astray" / "in" / "page.html",
             "<!--%KADRUNE_SCRIPTS ../a.js%-->\n");
  // The file named by the page does exist, so the refusal comes from where it lies and not from a
  // failed read.
  write_file(folder_.path() / "astray" / "a.js", "a();\n");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // Mistakes in the command line exit with 2 and end in this usage; a player or world that cannot
  // be used exits with 1 and shows no usage.
  const std::string usage =
      "; usage: kadrune-publish [--single-file] [--player DIR] [--] WORLD OUTDIR\n";
  for (const Case& c : std::vector<Case>{
           {{"lantern"},
            2,
            "kadrune-publish: give the world's folder and the site's folder" + usage},
           {{"--zip", "lantern", "site"}, 2, "kadrune-publish: unknown option '--zip'" + usage},
           {{"--player", "nowhere", "lantern", "site"},
            1,
            "kadrune-publish: no browser player in nowhere (cannot read nowhere/page.html: No such "
            "file or directory); cmake --install of the web build puts it there, or --player names "
            "one\n"},
           {{"--player", "astray/in", "lantern", "site"},
            1,
            "kadrune-publish: no browser player in astray/in (astray/in/page.html names ../a.js, "
            "which is no file of its own folder); cmake --install of the web build puts it there, "
            "or --player names one\n"},
           {{"--player", "player", "half", "site"},
            1,
            "kadrune-publish: missing data files in half: Total.DAT, Init.DAT, Puzzle.DAT, "
            "Item.DAT, "
            "Person.DAT, General.DAT, Trash.DAT\n"},
       }) {
    SCOPED_TRACE(c.args.back());
    ProgramRun refused = run(c.args);
    EXPECT_EQ(refused.exit_code, c.exit_code);
    EXPECT_EQ(refused.err, c.err);
    // The cases share one folder, so a refused run that left a site behind would fail the later
    // cases too.
    EXPECT_FALSE(std::filesystem::exists(site()));
  }
}

}  // namespace
}  // namespace kadrune
