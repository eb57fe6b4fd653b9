/*
 * Builds the page as one string, section by section in reading order. Before anything is written,
 * PageWriter gathers two lookups from the WorldIndex: the ids of the rule lines that will have a
 * row, and a list that ties each use of an item, person, flag or text page to its anchor. The rule
 * tables use the second to link names in a line to their definitions, and the use lists use the
 * first to link back to the lines. Helpers that return links or lists return finished HTML, so
 * their results must not go through html() again, while names and texts from the world must go
 * through it once.
 */
#include "index_page.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "map_graph.h"
#include "text/ascii.h"
#include "world/game_state.h"

namespace kadrune::index {

namespace {

// The class names are the ones the writers below put in their markup, so a renaming must be made
// in both places. White space is kept in the rule text cells, as a browser would otherwise fold
// runs of blanks into one.
constexpr std::string_view STYLE =
    "body{font-family:system-ui,Helvetica,Arial,sans-serif;margin:0 auto;max-width:72rem;"
    "padding:0 1rem 3rem;color:#222;line-height:1.4}\n"
    "h1{margin-bottom:0.2rem}h2{border-bottom:1px solid #ccc;margin-top:2.5rem}\n"
    "nav a{margin-right:1rem}code{font-family:ui-monospace,Menlo,Consolas,monospace;"
    "font-size:0.9em}\n"
    "table{border-collapse:collapse;margin:0.5rem 0 1rem}td,th{border:1px solid #ddd;"
    "padding:0.2rem 0.5rem;text-align:left;vertical-align:top}th{background:#f4f4f4}\n"
    ".map{overflow:auto;border:1px solid #ddd;padding:0.5rem}.map svg{max-width:none}\n"
    ".rules td.line{white-space:pre-wrap;font-family:ui-monospace,Menlo,Consolas,monospace;"
    "font-size:0.9em}\n"
    ".rules tbody{border-top:2px solid #bbb}.at{white-space:nowrap;color:#555}\n"
    ".fired{background:#e3f5e1}.unfired{background:#fbe3e0}\n"
    ".mark{font-size:0.75em;border-radius:0.3em;padding:0.05em 0.4em;margin-left:0.4em;"
    "background:#eee;font-weight:normal}\n"
    ".mark.start{background:#d6e9ff}.mark.ends{background:#f8d0c8}"
    ".mark.unreached{background:#fff2c2}\n"
    "ul.uses{margin:0;padding-left:1.1rem}\n";

// Fits element text and attributes in double quotes; a single quote passes through, so an
// attribute must not be written with single quotes. The cast in the default case matters where
// char is signed: byte 0xC3 would be negative there, count as below 0x20, and every accented UTF-8
// letter would turn into the mark for control bytes.
std::string html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control bytes (colour strings among them) are shown, not sent.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += "&#x2423;";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Escapes the text but not the id: callers hand in a raw text and a ready anchor.
std::string link(std::string_view id, std::string_view text) {
  return "<a href=\"#" + std::string(id) + "\">" + html(text) + "</a>";
}

std::string line_id(const Place& at) { return line_anchor(at.file, at.line); }

// "3 rooms", "1 room"
std::string count(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string room_link(const WorldIndex& index, int room) {
  auto found = index.rooms.find(room);
  std::string text = std::to_string(room);
  // A room with neither a file nor a rule that leads to it is only a number.
  if (found == index.rooms.end()) return html(text + " (no room file)");
  // An entry can be in the index and still have no file or name; it is linked all the same,
  // because rooms() writes an article for each entry. Room 12 named Cellar reads "12 Cellar".
  if (!found->second.name.empty()) text += " " + found->second.name;
  return link(anchor("room", std::to_string(room)), text);
}

// The rule lines the page shows, by their ids.
std::set<std::string> shown_lines(const WorldIndex& index) {
  std::set<std::string> ids;
  auto add = [&](const std::vector<Rule>& rules) {
    for (const Rule& rule : rules) {
      for (const RuleLine& line : rule.lines) ids.insert(line_id(Place{rule.file, line.number}));
    }
  };
  // These three sources have to match the rows that rooms(), general() and init() write. An id in
  // the set without its row would make place_link point at nothing; a row left out of the set
  // would be named but not linked.
  for (const auto& [number, room] : index.rooms) add(room.rules);
  add(index.general_rules);
  add({index.init});
  return ids;
}

// A line the page shows links to it; another (of Init.DAT) is only named.
std::string place_link(const WorldIndex& index, const std::set<std::string>& ids,
                       const Place& at) {
  std::string code = "<code>" + html(place_text(index, at)) + "</code>";
  if (ids.count(line_id(at)) == 0) return "<span class=\"at\">" + code + "</span>";
  return "<a class=\"at\" href=\"#" + line_id(at) + "\">" + code + "</a>";
}

// For a person, USER_LOCATION has no special meaning and goes on to the room lookup; 0 is nowhere
// for items and persons alike.
std::string location_text(const WorldIndex& index, int location, bool person) {
  if (!person && location == USER_LOCATION) return "carried";
  if (location == 0) return "nowhere (0)";
  return room_link(index, location);
}

// The places a name is used at, each with its code.
std::string uses_list(const WorldIndex& index, const std::set<std::string>& ids,
                      const std::vector<NameUse>& uses, bool by_action) {
  std::string out;
  for (const NameUse& use : uses) {
    // One list holds both kinds of use, so callers run through it twice, once for the uses that
    // test a thing and once for those that change it. When no use is of the kind asked for, the
    // cell gets a dash.
    if (use.by_action != by_action) continue;
    out += "<li>" + place_link(index, ids, use.at) + " " + html(use.code) + "</li>";
  }
  return out.empty() ? "&mdash;" : "<ul class=\"uses\">" + out + "</ul>";
}

// Where on a line a name stands, to be made a link.
struct Span {
  std::size_t at, length;
  std::string id;
};

// Tells whether a match stands as a word of its own: KEY is refused in MONKEY because N comes
// before it, and 12 is refused in 120 because 0 follows. Only capitals, digits and the underscore
// count as parts of a word, so the text must already be upper-cased.
bool word_at(const std::string& upper, std::size_t at, std::size_t length) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  return (at == 0 || !letter(upper[at - 1])) &&
         (at + length >= upper.size() || !letter(upper[at + length]));
}

// The line's text with the names its uses name, and the rooms its UULs
// lead to, linked to where the page defines them.
std::string linked_line(const WorldIndex& index, const std::string& text, const Place& at,
                        const std::vector<std::pair<Place, std::pair<std::string, std::string>>>& names) {
  // Matches are found in this copy but cut out of the original text, so upper_cased must keep
  // every byte at its offset.
  const std::string upper = upper_cased(text);
  std::vector<Span> spans;
  // Adds a span for the first whole-word match at or after from, then stops, so a name is linked
  // once per call. After a match inside a longer word the search goes on one byte further, not
  // past the whole match, so an overlapping one is still found. A name that is not on the line
  // adds nothing.
  auto add = [&](std::string_view name, const std::string& id, std::size_t from) {
    if (name.empty()) return;
    for (std::size_t p = upper.find(upper_cased(name), from); p != std::string::npos;
         p = upper.find(upper_cased(name), p + 1)) {
      if (word_at(upper, p, name.size())) {
        spans.push_back(Span{p, name.size(), id});
        return;
      }
    }
  };
  for (const auto& [place, name] : names) {
    // Both file and line must agree, since line numbers repeat from file to file.
    if (place.file != at.file || place.line != at.line) continue;
    add(name.first, name.second, 1);
  }
  for (const Exit& exit : index.exits) {
    if (exit.at.file != at.file || exit.at.line != at.line) continue;
    // The room number is looked for only after the code, so an equal number earlier on the line is
    // not taken for the target. In the text "*UUL 12" the code is at 1, the search starts at 4 and
    // the link covers offsets 5 and 6.
    std::size_t code = upper.find("UUL");
    if (code != std::string::npos) {
      add(std::to_string(exit.to), anchor("room", std::to_string(exit.to)), code + 3);
    }
  }
  // Spans were gathered by name, not by position, and the copying below only moves forward.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
  std::string out;
  std::size_t done = 0;
  for (const Span& span : spans) {
    // Links cannot be nested, so a span that begins inside the last link is dropped. With spans at
    // 6 of length 8 and at 10 of length 3, done is 14 after the first, and the second is passed
    // over. The same test drops a name that was noted twice for this line.
    if (span.at < done) continue;
    // Escaping is done piece by piece here and not on the whole line beforehand, because an entity
    // such as the one for an ampersand is longer than its character and would shift every offset
    // after it.
    out += html(std::string_view(text).substr(done, span.at - done));
    out += link(span.id, std::string_view(text).substr(span.at, span.length));
    done = span.at + span.length;
  }
  return out + html(std::string_view(text).substr(done));
}

class PageWriter {
 public:
  // The kind and key given to anchor() for each use must be the same as those with which items(),
  // persons(), flags() and pages() write their ids, or the links lead nowhere. Persons are
  // therefore tied by key and not by display name.
  explicit PageWriter(const WorldIndex& index) : index_(index), shown_(shown_lines(index)) {
    for (const Item& item : index.items) note(item.uses, anchor("item", item.name));
    for (const Person& person : index.persons) note(person.uses, anchor("person", person.key));
    for (const Flag& flag : index.flags) note(flag.uses, anchor("flag", flag.name));
    // Before the double colon the compiler looks only for namespaces and types, so index means the
    // namespace here although the parameter has the same name.
    for (const index::Page& page : index.pages) note(page.uses, anchor("page", page.name));
  }

  std::string write(const std::string& map_svg, const std::string& no_map_reason) {
    // Assigns where all later steps append, so nothing of an earlier text remains in the buffer.
    out_ = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           html(index_.title) + ": the world's index</title>\n<style>\n" + std::string(STYLE) +
           "</style>\n</head>\n<body>\n";
    header();
    map(map_svg, no_map_reason);
    rooms();
    general();
    init();
    items();
    persons();
    flags();
    words();
    pages();
    out_ += "</body>\n</html>\n";
    // A member is not moved by a plain return; without std::move the whole page would be copied.
    return std::move(out_);
  }

 private:
  void note(const std::vector<NameUse>& uses, const std::string& id) {
    // Keeps the name as the use gives it, for that is what linked_line looks for in the line; the
    // id says where the link goes.
    for (const NameUse& use : uses) names_.push_back({use.at, {use.name, id}});
  }

  void header() {
    out_ += "<header>\n<h1>" + html(index_.title) + "</h1>\n<p>The world in <code>" +
            html(index_.folder) + "</code>: " + count(index_.rooms.size(), "room", "rooms") + ", " +
            count(index_.exits.size(), "exit", "exits") + ", " +
            count(index_.items.size(), "item", "items") + ", " +
            count(index_.persons.size(), "person", "persons") + ", " +
            count(index_.flags.size(), "flag", "flags") + ".";
    // A walkthrough name that is not empty is the page's sign of coverage. rules_table makes the
    // same test for its extra column, so the two appear together.
    if (!index_.walkthrough.empty()) {
      out_ += " The walkthrough <code>" + html(index_.walkthrough) + "</code> fired " +
              std::to_string(index_.fired_lines) + " of " + std::to_string(index_.rule_lines) +
              " rule lines: <span class=\"fired\">fired</span>, "
              "<span class=\"unfired\">never fired</span>.";
    }
    // Each target is the id that a section writer puts in its own opening tag. A new or renamed
    // section needs a change here too.
    out_ += "</p>\n<nav><a href=\"#map\">Map</a><a href=\"#rooms\">Rooms</a>"
            "<a href=\"#general\">Every room</a><a href=\"#init\">Before the first room</a>"
            "<a href=\"#items\">Items</a>"
            "<a href=\"#persons\">Persons</a><a href=\"#flags\">Flags</a>"
            "<a href=\"#words\">Words</a><a href=\"#pages\">Text pages</a></nav>\n</header>\n";
  }

  void map(const std::string& svg, const std::string& no_map_reason) {
    out_ += "<section id=\"map\">\n<h2>Map</h2>\n<div class=\"map\">\n";
    // Graphviz writes an XML declaration and a document type before the drawing, which cannot
    // stand inside an HTML body, so copying begins at the svg element. The drawing goes in as
    // markup, unescaped. A text without that element, an empty one included, gives the paragraph
    // with the reason instead.
    std::size_t start = svg.find("<svg");
    if (start != std::string::npos) {
      out_ += svg.substr(start);
      if (out_.back() != '\n') out_ += '\n';
    } else {
      out_ += "<p>No picture of the map: " + html(no_map_reason) +
              ". The graph is in <code>map.dot</code> beside this page.</p>\n";
    }
    out_ += "</div>\n<p>Each box is a room, each arrow an exit a rule makes (UUL), labelled "
            "with the phrases typed to take it and the other conditions of its rule; a dashed "
            "arrow runs after ELSE. A double border is the start room, a red box a room whose "
            "rules end the game (DIE or STOP), a dashed box a room no rule leads to, a dotted "
            "one a room without its file.</p>\n</section>\n";
  }

  std::string marks(const Room& room) {
    std::string out;
    if (room.start) out += "<span class=\"mark start\">start</span>";
    // The start room is left out because play begins there without a rule. The other marks are
    // independent, so one room can carry several.
    if (!room.led_to && !room.start) out += "<span class=\"mark unreached\">no rule leads here</span>";
    if (room.ends_game) out += "<span class=\"mark ends\">DIE or STOP</span>";
    if (room.file.empty()) out += "<span class=\"mark\">no room file</span>";
    return out;
  }

  void rules_table(const std::vector<Rule>& rules) {
    if (rules.empty()) {
      out_ += "<p>No rules.</p>\n";
      return;
    }
    bool coverage = !index_.walkthrough.empty();
    out_ += "<table class=\"rules\">\n<thead><tr><th>Line</th><th>Rule</th>" +
            std::string(coverage ? "<th>Fired</th>" : "") + "</tr></thead>\n";
    for (const Rule& rule : rules) {
      // Each rule gets a table body of its own, which is what the style sheet draws the dividing
      // line on.
      out_ += "<tbody>\n";
      for (const RuleLine& line : rule.lines) {
        Place at{rule.file, line.number};
        std::string mark;
        // fired has three states: unset leaves the row uncoloured and its coverage cell empty,
        // true gives "yes", false gives "no". Testing line.fired asks only whether there is a
        // value; the star reads it.
        if (line.fired) mark = *line.fired ? " class=\"fired\"" : " class=\"unfired\"";
        // This id is made by the same line_id call that filled shown_, which is how links from the
        // use lists and the exits find the row.
        out_ += "<tr id=\"" + line_id(at) + "\"" + mark + "><td class=\"at\"><code>" +
                html(place_text(index_, at)) + "</code></td><td class=\"line\">" +
                linked_line(index_, line.text, at, names_) + "</td>";
        if (coverage) out_ += "<td>" + std::string(!line.fired ? "" : *line.fired ? "yes" : "no") + "</td>";
        out_ += "</tr>\n";
      }
      out_ += "</tbody>\n";
    }
    out_ += "</table>\n";
  }

  // Goes through all exits of the world and keeps those whose from equals the argument; without a
  // match it writes nothing, not even the heading.
  void exits_of(int room) {
    std::string list;
    for (const Exit& exit : index_.exits) {
      if (exit.from != room) continue;
      // The order of the three steps shapes the phrase. Phrases N and OPEN with guard X give "N +
      // OPEN, X"; when the exit runs after ELSE that becomes "else of N + OPEN, X". An ELSE exit
      // without phrases reads "else of the rule". The text stays raw until it is escaped once,
      // below.
      std::string how;
      for (const std::string& phrase : exit.phrases) how += (how.empty() ? "" : " + ") + phrase;
      if (exit.when_failed) how = "else of " + (how.empty() ? std::string("the rule") : how);
      for (const std::string& guard : exit.guards) how += (how.empty() ? "" : ", ") + guard;
      list += "<li>to " + room_link(index_, exit.to) + (how.empty() ? "" : " by " + html(how)) +
              ", " + place_link(index_, shown_, exit.at) + "</li>\n";
    }
    if (!list.empty()) out_ += "<p>Exits:</p>\n<ul>\n" + list + "</ul>\n";
  }

  void rooms() {
    out_ += "<section id=\"rooms\">\n<h2>Rooms</h2>\n";
    for (const auto& [number, room] : index_.rooms) {
      out_ += "<article id=\"" + anchor("room", std::to_string(number)) + "\">\n<h3>" +
              std::to_string(number) + (room.name.empty() ? "" : " " + html(room.name)) +
              marks(room) + "</h3>\n";
      if (!room.file.empty()) {
        out_ += "<p>File <code>" + html(index_.folder + "/" + room.file) + "</code>.</p>\n";
      }
      exits_of(number);
      // A room without a file still gets its heading, marks and exits, since links from other
      // rooms lead to its article.
      if (!room.file.empty()) rules_table(room.rules);
      out_ += "</article>\n";
    }
    out_ += "</section>\n";
  }

  void general() {
    out_ += "<section id=\"general\">\n<h2>Every room</h2>\n";
    if (index_.general_file.empty()) {
      out_ += "<p>The world has no GP.DAT.</p>\n";
    } else {
      out_ += "<p>The rules of <code>" + html(index_.folder + "/" + index_.general_file) +
              "</code>, tried in every room after the room's own." +
              (index_.general_ends_game ? " Some end the game (DIE or STOP)." : "") + "</p>\n";
      // The value -1 picks the exits that the index ties to no single room.
      exits_of(-1);
      rules_table(index_.general_rules);
    }
    out_ += "</section>\n";
  }

  void init() {
    out_ += "<section id=\"init\">\n<h2>Before the first room</h2>\n";
    if (index_.init.lines.empty()) {
      out_ += "<p>Init.DAT runs no actions.</p>\n";
    } else {
      out_ += "<p>The actions of <code>" + html(index_.folder + "/" + index_.init.file) +
              "</code>, run once at the start, before the flags, items, persons and rules are "
              "loaded.</p>\n";
      // The braces make a list of one, so these actions go through the same table writer and get
      // row ids like any rule.
      rules_table({index_.init});
    }
    out_ += "</section>\n";
  }

  std::string defined_at(const std::string& file, int line) {
    if (line == 0) return "&mdash;";
    return "<code class=\"at\">" + html(index_.folder + "/" + file + ":" + std::to_string(line)) +
           "</code>";
  }

  void items() {
    out_ += "<section id=\"items\">\n<h2>Items</h2>\n";
    if (index_.items.empty()) {
      // Returning early skips the closing tags at the end, so the section is closed here; flags()
      // and pages() do the same.
      out_ += "<p>No items.</p>\n</section>\n";
      return;
    }
    out_ += "<table>\n<thead><tr><th>Item</th><th>Description</th><th>Weight</th>"
            "<th>Takeable</th><th>At the first prompt</th><th>Defined</th><th>Tested by</th>"
            "<th>Changed by</th></tr></thead>\n<tbody>\n";
    for (const Item& item : index_.items) {
      out_ += "<tr id=\"" + anchor("item", item.name) + "\"><td>" + html(item.name) + "</td><td>" +
              html(item.description) + "</td><td>" + std::to_string(item.weight) + "</td><td>" +
              (item.takeable ? "yes" : "no") + "</td><td>" +
              location_text(index_, item.location, false) + "</td><td>" +
              defined_at(index_.items_file, item.line) + "</td><td>" +
              uses_list(index_, shown_, item.uses, false) + "</td><td>" +
              uses_list(index_, shown_, item.uses, true) + "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n</section>\n";
  }

  static std::string clock(const ScheduleEntry& stop) {
    std::string minute = std::to_string(stop.minute);
    // Only the minute is padded: hour 9 and minute 5 give "9:05".
    if (minute.size() < 2) minute = "0" + minute;
    return std::to_string(stop.hour) + ":" + minute;
  }

  void persons() {
    out_ += "<section id=\"persons\">\n<h2>Persons</h2>\n";
    // No return is needed: the loop below runs zero times and the section is closed in the usual
    // place.
    if (index_.persons.empty()) out_ += "<p>No persons.</p>\n";
    for (const Person& person : index_.persons) {
      out_ += "<article id=\"" + anchor("person", person.key) + "\">\n<h3>" + html(person.key) +
              " <small>" + html(person.display_name) + "</small></h3>\n<p>" +
              (person.alive ? "Alive" : "Not alive") + ", at the first prompt in " +
              location_text(index_, person.location, true) + "; defined at " +
              defined_at(index_.persons_file, person.line) + ".</p>\n";
      if (!person.stops.empty()) {
        out_ += "<table>\n<thead><tr><th>Time</th><th>Room</th></tr></thead>\n<tbody>\n";
        for (const ScheduleEntry& stop : person.stops) {
          // RAND_ROOM has to be caught before room_link, which would show it as a room number.
          out_ += "<tr><td>" + clock(stop) + "</td><td>" +
                  (stop.room == RAND_ROOM ? std::string("a random room") : room_link(index_, stop.room)) +
                  "</td></tr>\n";
        }
        out_ += "</tbody>\n</table>\n";
      }
      out_ += "<p>Tested by:</p>" + uses_list(index_, shown_, person.uses, false) +
              "\n<p>Changed by:</p>" + uses_list(index_, shown_, person.uses, true) + "\n</article>\n";
    }
    out_ += "</section>\n";
  }

  void flags() {
    out_ += "<section id=\"flags\">\n<h2>Flags</h2>\n";
    if (index_.flags.empty()) {
      out_ += "<p>No flags.</p>\n</section>\n";
      return;
    }
    out_ += "<table>\n<thead><tr><th>Flag</th><th>At the first prompt</th><th>Defined</th>"
            "<th>Set by</th><th>Tested by</th></tr></thead>\n<tbody>\n";
    for (const Flag& flag : index_.flags) {
      out_ += "<tr id=\"" + anchor("flag", flag.name) + "\"><td>" + html(flag.name) + "</td><td>" +
              std::to_string(flag.value) + "</td><td>" + defined_at(index_.flags_file, flag.line) +
              "</td><td>" + uses_list(index_, shown_, flag.uses, true) + "</td><td>" +
              uses_list(index_, shown_, flag.uses, false) + "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n</section>\n";
  }

  void words() {
    out_ += "<section id=\"words\">\n<h2>Words</h2>\n<h3>Synonyms</h3>\n";
    if (index_.synonyms.empty()) {
      out_ += "<p>None.</p>\n";
    } else {
      out_ += "<table>\n<thead><tr><th>Typed</th><th>Read as</th><th>Defined</th></tr></thead>\n"
              "<tbody>\n";
      for (const Word& word : index_.synonyms) {
        out_ += "<tr><td>" + html(word.word) + "</td><td>" + html(word.replacement) + "</td><td>" +
                defined_at(index_.synonyms_file, word.line) + "</td></tr>\n";
      }
      out_ += "</tbody>\n</table>\n";
    }
    out_ += "<h3>Noise words</h3>\n";
    if (index_.noise_words.empty()) {
      out_ += "<p>None.</p>\n";
    } else {
      out_ += "<table>\n<thead><tr><th>Dropped</th><th>Defined</th></tr></thead>\n<tbody>\n";
      for (const Word& word : index_.noise_words) {
        out_ += "<tr><td>" + html(word.word) + "</td><td>" +
                defined_at(index_.noise_words_file, word.line) + "</td></tr>\n";
      }
      out_ += "</tbody>\n</table>\n";
    }
    out_ += "</section>\n";
  }

  void pages() {
    out_ += "<section id=\"pages\">\n<h2>Text pages</h2>\n";
    if (index_.pages.empty()) {
      out_ += "<p>No rule shows a text page.</p>\n</section>\n";
      return;
    }
    out_ += "<table>\n<thead><tr><th>Page</th><th>Shown by</th></tr></thead>\n<tbody>\n";
    for (const index::Page& page : index_.pages) {
      out_ += "<tr id=\"" + anchor("page", page.name) + "\"><td><code>" +
              html(index_.folder + "/" + page.name) + "</code></td><td>" +
              uses_list(index_, shown_, page.uses, true) + "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n</section>\n";
  }

  // Held by reference, not copied, so the index must outlive the writer.
  const WorldIndex& index_;
  const std::set<std::string> shown_;
  // Place of the use, then the name to look for and its anchor. linked_line scans the whole list
  // for each rule line, so the work grows with lines times uses.
  std::vector<std::pair<Place, std::pair<std::string, std::string>>> names_;
  std::string out_;
};

}  // namespace

std::string index_page(const WorldIndex& index, const std::string& map_svg,
                       const std::string& no_map_reason) {
  // The writer lives only for this statement; the text is moved out of it, so the result refers to
  // nothing in it.
  return PageWriter(index).write(map_svg, no_map_reason);
}

}  // namespace kadrune::index
