// A watcher of rule evaluation, told what the evaluator does step by step:
// the evaluation of a table beginning and ending, each condition line tested
// and each token of it that did not count, the rules that fire, the action
// lines run, the lines used up unseen, GOTO jumps and the endless-loop stop.
// An engine has none unless one is hung on it: the game hangs the trace
// there when asked for one, kadrune-test its coverage of a walkthrough, the
// solver the watcher of the rules that fire. When nobody watches, the
// evaluator only tests a pointer. Every event does nothing unless
// overridden.
//
// The table is the engine's room_script or general_script, as loaded at that
// moment, and an index is the place of an entry in it. A line too long for
// one read fills several entries, so an index is the line's number less one
// only up to the first such line.
#pragma once

#include <cstdint>
#include <string_view>

namespace kadrune {

struct ScriptTable;

class RuleObserver {
 public:
  virtual ~RuleObserver() = default;
  // The line at index fired: the condition line of a rule that fires and
  // each action line run, told before the line's actions are carried out.
  virtual void line_fired(const ScriptTable& /*table*/, std::int16_t /*index*/) {}

  // typed is the line the conditions see: the normalized command, "" or
  // "LOOK".
  virtual void evaluation_began(const ScriptTable& /*table*/, std::string_view /*typed*/) {}
  // Told when the evaluation returns: at the end of the table, after DEL or
  // after the endless-loop stop; not when an action ends the game.
  virtual void evaluation_ended(const ScriptTable& /*table*/) {}
  // The scan reached the condition line at index and tests its tokens.
  virtual void rule_tested(const ScriptTable& /*table*/, std::int16_t /*index*/) {}
  // A token of the condition line at index did not count exactly once:
  // held is the number of its codes that held (0 when it failed). The token
  // is as tested: upper case, cut at the next '?', trailing spaces removed.
  virtual void token_failed(const ScriptTable& /*table*/, std::int16_t /*index*/,
                            std::string_view /*token*/, int /*held*/) {}
  // The rule whose condition line is at index fires.
  virtual void rule_fired(const ScriptTable& /*table*/, std::int16_t /*index*/) {}
  // The action line at index is about to be run.
  virtual void action_run(const ScriptTable& /*table*/, std::int16_t /*index*/) {}
  // The line at index was used up without being tested or run: the line
  // after a failed condition line, the line that ended an action block, or
  // the first alternative after a fired rule's block that ended on ELSE.
  virtual void line_used_up(const ScriptTable& /*table*/, std::int16_t /*index*/) {}
  // The failed rule's line after its condition line, at index, holds ELSE:
  // the alternative actions after it run.
  virtual void else_taken(const ScriptTable& /*table*/, std::int16_t /*index*/) {}
  // The action at index moved the cursor (a GOTO): the block goes on with
  // the line at cursor, or ends when that is not inside the table.
  virtual void jumped(const ScriptTable& /*table*/, std::int16_t /*index*/,
                      std::int16_t /*cursor*/) {}
  // The command's budget was spent after steps steps, with the cursor at
  // cursor: most often a GOTO loop that never ends.
  virtual void loop_stopped(const ScriptTable& /*table*/, std::int16_t /*cursor*/, long /*steps*/) {
  }

  // False for a watcher told nothing but the lines that fire and the
  // evaluations beginning and ending: the scan may then pass over, without
  // a word, the lines it only takes and the rules it finds failing on their
  // phrase, as it does when nobody watches.
  virtual bool watches_every_line() const { return true; }
};

}  // namespace kadrune
