// The trace of rule evaluation for authors: a watcher that writes, one line
// per event, what the evaluator did with the scripts. It answers "why did my
// rule not fire?": every condition line tested, every token that failed and
// what the world held at that moment, every rule that fired and action run.
//
// Each line but the header of an evaluation begins with FILE:LINE, the
// script line it is about, so that an editor can jump to it:
//   == 27.DAT: room rules for "OPEN DOOR" at Monday,  5:26 Am
//   27.DAT:5: rule tested: ?OWL "OPEN DOOR" ?TIL KEY USER
//   27.DAT:5: token failed: TIL KEY USER (KEY is at 28)
//   27.DAT:9: rule tested: ?ALT
//   27.DAT:9: fired
//   27.DAT:10: action: *PRI "The door is locked."
// The room table is named by the engine's room_file_name, the general table
// GP.DAT; a line number is the line's index in its table plus one.
#pragma once

#include <string>
#include <string_view>

#include "platform/trace_file.h"
#include "script/rule_observer.h"

namespace kadrune {

struct Engine;

class RuleTrace : public RuleObserver {
 public:
  // The engine is read, never changed: its tables and the state the tokens
  // tested. Hang the trace on it as its rule_observer.
  RuleTrace(const Engine& engine, TraceSink& sink) : engine_(engine), sink_(sink) {}

  void evaluation_began(const ScriptTable& table, std::string_view typed) override;
  // Flushes the trace.
  void evaluation_ended(const ScriptTable& table) override;
  void rule_tested(const ScriptTable& table, std::int16_t index) override;
  void token_failed(const ScriptTable& table, std::int16_t index, std::string_view token,
                    int held) override;
  void rule_fired(const ScriptTable& table, std::int16_t index) override;
  // Flushes the trace before the action runs: it may wait for a key or end
  // the game.
  void action_run(const ScriptTable& table, std::int16_t index) override;
  // Written only for a line that holds '?': a rule that was never tested.
  void line_used_up(const ScriptTable& table, std::int16_t index) override;
  void else_taken(const ScriptTable& table, std::int16_t index) override;
  void jumped(const ScriptTable& table, std::int16_t index, std::int16_t cursor) override;
  void loop_stopped(const ScriptTable& table, std::int16_t cursor, long steps) override;

  // What the world holds that the token tests: "KEY is at 28". Several codes
  // in its code word are each told, in catalogue order, joined by "; ".
  std::string explain_token(std::string_view token) const;

 private:
  std::string file_of(const ScriptTable& table) const;
  // "27.DAT:5: "
  std::string at(const ScriptTable& table, std::int16_t index) const;
  // The line as stored, without its line end.
  static std::string text_of(const ScriptTable& table, std::int16_t index);
  void put(const std::string& line);

  const Engine& engine_;
  TraceSink& sink_;
  // The line of the evaluation under way, for the tokens that read it.
  std::string typed_;
};

}  // namespace kadrune
