// Syntax highlighting for a world's script files, written from the engine's
// own catalogues of condition and action codes so that an editor shows just
// the codes the engine knows: a Vim syntax file (with the file-type rule
// that goes beside it) and a TextMate grammar, which VS Code and most other
// editors read, in a folder VS Code takes as an extension.
//
// What each kind of line is follows the engine's own reading of a table: a
// line that holds '?' is a condition line (even one that begins with '*'),
// one that begins with '*' an action line, a line holding ELSE begins the
// actions of a failed rule, a word followed by ':' is a label, and every
// other line is passed over: a separator when it is only full stops, else a
// comment. Condition codes are shown inside a condition's code word in any
// case, as the engine reads condition lines upper-cased; action codes are
// shown wherever they stand in an action line, quoted texts included, in
// capitals only, for that is where and how the engine finds them.
#pragma once

#include <string>
#include <vector>

namespace kadrune::editors {

struct EditorFile {
  std::string path;  // relative to the editors folder
  std::string text;
};

std::vector<EditorFile> editor_files();

}  // namespace kadrune::editors
