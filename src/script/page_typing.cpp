#include "script/page_typing.h"

#include <optional>
#include <string_view>

#include "datafiles/text_pages.h"
#include "engine.h"
#include "text/jive.h"

namespace kadrune {

void more_pause(Engine& engine) {
  engine.print_control(engine.colors.highlight);
  engine.print("[More]");
  engine.print_control(engine.colors.normal);
  if (!engine.console.read_key()) engine.end_of_input();
  engine.print_control("\b\b\b\b\b\b      \b\b\b\b\b\b");
}

void type_text_file(Engine& engine, std::string_view name) {
  // Opening a page, found or not, costs the turn's budget more than a
  // line; a spent budget opens nothing.
  if (!engine.budget.take(CommandBudget::PAGE_OPENING_STEPS)) return;
  std::optional<TextPage> page = TextPage::open(engine, name);
  if (!page) return;
  // The pause comes before the read, so it falls after 22 printed lines
  // and then after every further 23, even when the read finds the end.
  int reads_since_pause = 0;
  while (!page->at_end()) {
    // Every read is a piece of the turn's budget; a spent budget ends the
    // page here, with no pause.
    if (!engine.budget.take(CommandBudget::PAGE_LINE_STEPS)) break;
    if (++reads_since_pause == 23) {
      reads_since_pause = 0;
      more_pause(engine);
    }
    std::optional<std::string_view> line = page->read_line();
    if (!line) break;
    if (!engine.jive_mode) {
      engine.print(*line);
      continue;
    }
    if (!engine.budget.take(CommandBudget::JIVE_BYTE_STEPS * static_cast<long>(line->size()))) {
      break;
    }
    engine.print(jive_text(*line));
  }
  page->report_read_failure();
}

}  // namespace kadrune
