/*
 * Joins a world folder and an installed browser player into a site. The world is read, checked and
 * put under the page's key, and the player's template is searched for markers that list the files
 * it needs. write_site then archives the world, fills the markers in its own copy of the template,
 * and gathers each output as a name with its bytes. Nothing is written until all of them are
 * ready, so a file that cannot be read leaves the site's folder untouched.
 */
#include "site.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <tuple>

#include "as_data_file.h"
#include "datafiles/data_catalogue.h"
#include "pack.h"
#include "platform/install_paths.h"
#include "tool_files.h"
#include "world_archive.h"

namespace kadrune::publish {

namespace {

// The bounds the page puts on a world (see web/world_loader.js).
constexpr std::uintmax_t MAX_FILE_BYTES = 16u << 20;
// 64u << 20 is 67108864 bytes. A message in read_world spells the limit out as 64 MB, so the two
// change together.
constexpr std::uintmax_t MAX_WORLD_BYTES = 64u << 20;
constexpr std::size_t MAX_FILES = 256;
// A player's file is the module (about a megabyte) or smaller.
constexpr std::uintmax_t MAX_PLAYER_FILE_BYTES = 64u << 20;

// The size is asked for first, so a file over the limit is refused before a buffer of its size is
// made; a file of exactly most bytes passes.
Outcome<std::string> read_bounded(const std::filesystem::path& file, std::uintmax_t most) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return Failure{"cannot read " + file.string() + ": " + ec.message()};
  if (size > most)
    return Failure{file.string() + " is larger than " + std::to_string(most >> 20) + " MB"};
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // The read fails if the file shrank since its size was taken, and peek finds a byte if it grew.
  // An empty file passes: reading nothing succeeds and peek meets the end.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size)) || in.peek() != EOF) {
    return Failure{"cannot read " + file.string() + ": it changed while it was read"};
  }
  return bytes;
}

// Each character is looked at once, so an ampersand added here is not escaped again. The double
// quote is covered because results also go inside double-quoted attributes.
std::string escape_html(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A script or style sheet written into the page: "</" inside it would end
// the element, and is written "<\/", the same to a script's strings.
std::string inline_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') out += '\\';
  }
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give 6 / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes make one 24-bit number, cut into four 6-bit digits; absent bytes count as zero
    // and their places become '='. The text Hi is 0x486900, digits 18, 6 and 36, so SGk=. Where
    // char is signed, a byte above 127 would without the casts spread its sign over the bits above
    // it.
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += DIGITS[(n >> 18) & 63];
    out += DIGITS[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? DIGITS[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? DIGITS[n & 63] : '=';
  }
  return out;
}

// The archive's file name: the world folder's name, with every byte but
// letters, digits, '.', '_' and '-' made '-', so that it is an address as
// it stands.
std::string archive_name(std::string_view folder_name) {
  std::string name;
  for (char c : folder_name) {
    // Bytes are judged singly, so a two-byte UTF-8 letter becomes two dashes. My World gives
    // My-World.zip.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-';
    name += plain ? c : '-';
  }
  // Keeps the result from being .zip alone or a hidden file: .maze becomes world.maze.zip.
  if (name.empty() || name.front() == '.') name.insert(0, "world");
  return name + ".zip";
}

// The names a marker of the page's template lists: <!--%MARKER a b c%-->.
std::optional<std::pair<std::size_t, std::size_t>> marker(const std::string& page,
                                                          std::string_view name) {
  // The search matches the start of a name, so no marker's name may begin with another's. The
  // range returned runs to just past the four closing characters, so a replacement takes out the
  // whole marker.
  std::size_t start = page.find("<!--%" + std::string(name));
  if (start == std::string::npos) return std::nullopt;
  std::size_t end = page.find("%-->", start);
  if (end == std::string::npos) return std::nullopt;
  return std::pair{start, end + 4};
}

// Cuts the text between the marker's name and its closing at spaces, passing over empty pieces. A
// missing marker gives no names, the same as an empty one.
std::vector<std::string> marker_names(const std::string& page, std::string_view name) {
  std::vector<std::string> names;
  auto found = marker(page, name);
  if (!found) return names;
  const std::size_t from = found->first + std::string_view("<!--%").size() + name.size();
  const std::size_t to = found->second - std::string_view("%-->").size();
  std::string inside = from < to ? page.substr(from, to - from) : std::string();
  std::size_t at = 0;
  while (at < inside.size()) {
    std::size_t space = inside.find(' ', at);
    if (space == std::string::npos) space = inside.size();
    if (space > at) names.push_back(inside.substr(at, space - at));
    at = space + 1;
  }
  return names;
}

void replace_marker(std::string& page, std::string_view name, const std::string& with) {
  if (auto found = marker(page, name))
    page.replace(found->first, found->second - found->first, with);
}

void replace_first(std::string& page, std::string_view what, const std::string& with) {
  std::size_t at = page.find(what);
  if (at != std::string::npos) page.replace(at, what.size(), with);
}

}  // namespace

Outcome<PublishedWorld> read_world(const std::filesystem::path& folder,
                                   const ScrambleKey& read_key) {
  PublishedWorld world;
  std::filesystem::path named = folder.lexically_normal();
  // A trailing slash leaves the last part empty: worlds/maze/ is stepped up to worlds/maze, so the
  // name is maze.
  if (named.filename().empty()) named = named.parent_path();
  world.folder_name = named.filename().string();
  std::error_code ec;
  std::vector<std::filesystem::path> names;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code type_ec;
    std::string name = it->path().filename().string();
    if (name.starts_with('.') || !it->is_regular_file(type_ec)) continue;
    names.push_back(it->path());
  }
  if (ec) return Failure{"cannot read the folder " + folder.string() + ": " + ec.message()};
  if (names.size() > MAX_FILES) {
    return Failure{folder.string() + " holds " + std::to_string(names.size()) +
                   " files; a world has at most " + std::to_string(MAX_FILES)};
  }
  std::sort(names.begin(), names.end());
  // All absent files are collected, so one run names them together. A name has to match in letter
  // case too.
  std::string missing;
  for (const DataFileEntry& file_info : DATA_FILES) {
    if (!file_info.required) continue;
    bool there = std::any_of(names.begin(), names.end(),
                             [&](const auto& path) { return path.filename() == file_info.name; });
    if (!there) missing += (missing.empty() ? "" : ", ") + std::string(file_info.name);
  }
  if (!missing.empty()) {
    return Failure{"missing data file" +
                   std::string(missing.find(',') == std::string::npos ? "" : "s") + " in " +
                   folder.string() + ": " + missing};
  }
  const ScrambleKey page_key;
  std::uintmax_t total = 0;
  for (const auto& path : names) {
    Outcome<std::string> bytes = read_bounded(path, MAX_FILE_BYTES);
    if (!bytes) return bytes.failure();
    total += bytes->size();
    // Tested after each file, so reading stops at the first one that takes the total over.
    if (total > MAX_WORLD_BYTES)
      return Failure{folder.string() + " is larger than a world can be (64 MB)"};
    std::string name = path.filename().string();
    pack::DataFileImage image = pack::as_data_file(name, *bytes, page_key);
    // With equal keys the two passes cancel out and the bytes stay as they were. The description
    // is left out, as it is carried as plain text.
    if (!image.was_plain && !pack::is_world_description(name)) {
      // A data file: plain text again with its own key, then packed with the page's.
      image.bytes = scramble_text(scramble_text(image.bytes, read_key), page_key);
    }
    for (std::string& warning : image.warnings) world.warnings.push_back(std::move(warning));
    // However the folder spells it in upper or lower case, the description enters the archive
    // under one name. The title has to be read here, before the bytes are moved into files.
    if (pack::is_world_description(name)) {
      name = "world.txt";
      world.title = world_title(image.bytes);
    }
    world.files.emplace_back(name, std::move(image.bytes));
  }
  return world;
}

Outcome<Player> read_player(const std::filesystem::path& folder) {
  Player player{folder, "", {}, {}, {}};
  Outcome<std::string> page = read_bounded(folder / "page.html", MAX_PLAYER_FILE_BYTES);
  if (!page) return page.failure();
  player.page = std::move(*page);
  player.styles = marker_names(player.page, "KADRUNE_STYLE");
  player.modules = marker_names(player.page, "KADRUNE_MODULE");
  player.scripts = marker_names(player.page, "KADRUNE_SCRIPTS");
  // Styles and modules may be absent, but a page that lists no scripts is not accepted as the
  // template.
  if (player.scripts.empty())
    return Failure{(folder / "page.html").string() + " is not the player's page"};
  for (const auto* names : {&player.styles, &player.modules, &player.scripts}) {
    for (const std::string& name : *names) {
      // The site's files are written under these names into its folder:
      // each is a file of the player's folder itself, never a path.
      if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
        return Failure{(folder / "page.html").string() + " names " + name +
                       ", which is no file of its own folder"};
      }
      // The contents are read only in write_site; testing here lets an incomplete player be
      // refused before that work starts.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(folder / name, ec)) {
        return Failure{"the player in " + folder.string() + " has no " + name};
      }
    }
  }
  return player;
}

Outcome<std::vector<std::string>> write_site(const Player& player, const PublishedWorld& world,
                                             const std::filesystem::path& out_folder,
                                             bool single_file) {
  Outcome<std::string> archive = world_archive(world.files);
  if (!archive) return Failure{"cannot write the world archive: " + archive.reason()};
  std::string archive_file = archive_name(world.folder_name);
  std::string page = player.page;
  std::string title = world.title.empty() ? world.folder_name : world.title;
  replace_first(page, "%KADRUNE_TITLE%", escape_html(title));
  // Each style sheet and script linked, and copied beside the page, or
  // written into it.
  std::vector<std::pair<std::string, std::string>> outputs;
  std::string styles, scripts;
  // Style sheets and scripts share one body, each tuple giving the name list, the string to fill
  // and the text around each item. The template's order is kept, since a script can depend on
  // those before it.
  for (auto [names, into, link, open, close] :
       {std::tuple{&player.styles, &styles, "<link rel=\"stylesheet\" href=\"", "<style>\n",
                   "\n</style>\n"},
        std::tuple{&player.scripts, &scripts, "<script src=\"", "<script>\n", "\n</script>\n"}}) {
    for (const std::string& name : *names) {
      Outcome<std::string> bytes = read_bounded(player.folder / name, MAX_PLAYER_FILE_BYTES);
      if (!bytes) return bytes.failure();
      if (single_file) {
        *into += open + inline_text(*bytes) + close;
      } else {
        *into += link + name + (names == &player.styles ? "\">\n" : "\"></script>\n");
        outputs.emplace_back(name, std::move(*bytes));
      }
    }
  }
  // The game's WebAssembly, named for the page to fetch and copied beside
  // it, or written into it as base64.
  std::string modules;
  for (const std::string& name : player.modules) {
    Outcome<std::string> bytes = read_bounded(player.folder / name, MAX_PLAYER_FILE_BYTES);
    if (!bytes) return bytes.failure();
    if (single_file) {
      // This type keeps the browser from running the element as a script, and base64 has no '<' in
      // it, so inline_text is not needed.
      modules += "<script type=\"application/octet-stream\" id=\"kadrune-module\">" +
                 base64(*bytes) + "</script>\n";
    } else {
      modules += "<meta name=\"kadrune-module\" content=\"" + escape_html(name) + "\">\n";
      outputs.emplace_back(name, std::move(*bytes));
    }
  }
  replace_marker(page, "KADRUNE_STYLE", styles);
  replace_marker(page, "KADRUNE_MODULE", modules);
  replace_marker(page, "KADRUNE_SCRIPTS", scripts);
  // The page gets its world in one of two ways, as base64 bytes inside it or as the name of the
  // archive beside it, and the place for the other way is emptied.
  if (single_file) {
    replace_first(page, "%KADRUNE_WORLD%", "");
    replace_marker(page, "KADRUNE_DATA",
                   "<script type=\"application/octet-stream\" id=\"kadrune-world\" data-name=\"" +
                       escape_html(archive_file) + "\">" + base64(*archive) + "</script>");
  } else {
    replace_first(page, "%KADRUNE_WORLD%", escape_html(archive_file));
    replace_marker(page, "KADRUNE_DATA", "");
    outputs.emplace_back(archive_file, std::move(*archive));
  }
  // Added last and so written last: if an earlier write fails, no new index.html points to files
  // that are not there.
  outputs.emplace_back("index.html", std::move(page));

  std::error_code ec;
  std::filesystem::create_directories(out_folder, ec);
  if (ec) return Failure{"cannot make the folder " + out_folder.string() + ": " + ec.message()};
  std::vector<std::string> written;
  for (const auto& [name, bytes] : outputs) {
    if (auto error = tools::write_output(out_folder / name, bytes)) return Failure{*error};
    written.push_back(name);
  }
  return written;
}

}  // namespace kadrune::publish
