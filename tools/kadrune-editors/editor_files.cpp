/*
 * Builds the text of the syntax files for Vim and VS Code out of the engine's catalogues, so a
 * code added there is coloured after the next build with no edit here. Both grammars take their
 * codes through codes_of and joined, which turn a catalogue into one alternation. Each then sorts
 * lines the same way: a '?' anywhere makes a condition line, else a leading '*' makes an action
 * line, and what is left is a comment. A change to that scheme has to be made in both grammars.
 * Nothing is written to disk here; editor_files hands back each path with its content.
 */
#include "editor_files.h"

#include <algorithm>
#include <string_view>

#include "script/actions.h"
#include "script/conditions.h"

namespace kadrune::editors {

namespace {

// Goes into each generated file, as a comment or, in JSON, as a value.
constexpr std::string_view GENERATED =
    "Written by the Kadrune build from the engine's catalogues of condition and action codes";

// The codes of a catalogue, the four-letter ones first (an alternation
// takes the first code that matches, and GOTO, INIT, INFO and STOP are to
// be shown whole), else in catalogue order.
template <typename Catalogue>
std::vector<std::string_view> codes_of(Catalogue catalogue) {
  std::vector<std::string_view> codes;
  for (const auto& info : catalogue) codes.push_back(info.code);
  // The sort is stable, so codes of one length keep their order: TPL, GOTO, TIL becomes GOTO, TPL,
  // TIL. The comparison must stay strict, as std::stable_sort requires; with >= its behaviour
  // would be undefined.
  std::stable_sort(codes.begin(), codes.end(),
                   [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  return codes;
}

std::string joined(const std::vector<std::string_view>& codes, std::string_view between) {
  std::string text;
  for (std::string_view code : codes) {
    // The separator goes in before every code but the first, since an empty alternative at either
    // end would match everywhere: TIL and NIL with "|" give "TIL|NIL".
    if (!text.empty()) text += between;
    text += code;
  }
  return text;
}

std::string vim_syntax() {
  // Vim writes alternation as \| in its default mode, where a bare | is an ordinary character.
  const std::string conditions = joined(codes_of(condition_catalogue()), "\\|");
  const std::string actions = joined(codes_of(action_catalogue()), "\\|");
  // The three line patterns exclude one another, so their order does not matter: a line such as
  // *TPL "Why?" holds a '?' and is coloured as a condition. The contained items match only inside
  // a group that lists them. \C keeps action codes to capitals whatever the user's settings, and
  // \c lets condition codes match in any case. The \= after a closing quote makes it optional, so
  // an unclosed text is coloured to the end of the line.
  return "\" Vim syntax file\n"
         "\" Language: Kadrune script tables (room files, GP.DAT, Init.DAT)\n"
         "\" " + std::string(GENERATED) + ".\n"
         "if exists('b:current_syntax')\n"
         "  finish\n"
         "endif\n"
         "\n"
         "\" A line the engine passes over: a comment, or a separator of full stops.\n"
         "\" A word followed by ':' on it is a label for GOTO, and ELSE begins the\n"
         "\" actions of a rule that failed.\n"
         "syn match kadruneComment /^[^*?][^?]*$/ contains=kadruneLabel,kadruneElse,kadruneSeparator\n"
         "syn match kadruneSeparator /^\\s*\\.\\+\\s*$/ contained\n"
         "syn match kadruneLabel /[^ \\t?*:\"]\\+:/ contained\n"
         "syn match kadruneElse /\\cELSE/ contained\n"
         "\n"
         "\" An action line: the engine finds its code anywhere on the line, quoted\n"
         "\" texts included, in capitals.\n"
         "syn match kadruneAction /^\\*[^?]*$/ contains=kadruneActionCode,kadruneActionText,kadruneElse\n"
         "syn match kadruneActionText /\"[^\"]*\"\\=/ contained contains=kadruneActionCode\n"
         "syn match kadruneActionCode /\\C\\%(" + actions + "\\)/ contained\n"
         "\n"
         "\" A condition line: any line that holds '?'. Each '?' begins a condition\n"
         "\" whose code word holds its codes, in any case.\n"
         "syn match kadruneCondition /^.*?.*$/ contains=kadruneCodeWord,kadrunePhrase\n"
         "syn match kadruneCodeWord /?[^ ?\"]*/ contained contains=kadruneConditionCode\n"
         "syn match kadruneConditionCode /\\c\\%(" + conditions + "\\)/ contained\n"
         "syn match kadrunePhrase /\"[^\"]*\"\\=/ contained\n"
         "\n"
         "hi def link kadruneComment Comment\n"
         "hi def link kadruneSeparator Delimiter\n"
         "hi def link kadruneLabel Label\n"
         "hi def link kadruneElse Conditional\n"
         "hi def link kadruneActionCode Statement\n"
         "hi def link kadruneActionText String\n"
         "hi def link kadruneConditionCode Keyword\n"
         "hi def link kadruneCodeWord Identifier\n"
         "hi def link kadrunePhrase String\n"
         "\n"
         "let b:current_syntax = 'kadrune'\n";
}

// The engine matches data file names without regard to case.
std::string vim_file_type() {
  // The bracket pairs match either case even where Vim compares file names exactly. The type set
  // here must equal the base name of the syntax file, as Vim looks that file up by type;
  // setfiletype leaves a type that was already set alone.
  return "\" The Kadrune script tables: the room files, GP.DAT and Init.DAT.\n"
         "\" " + std::string(GENERATED) + ".\n"
         "autocmd BufNewFile,BufRead [0-9]*.[Dd][Aa][Tt],[Gg][Pp].[Dd][Aa][Tt],"
         "[Ii][Nn][Ii][Tt].[Dd][Aa][Tt] setfiletype kadrune\n";
}

// A JSON string of a regular expression.
std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Only quotes and backslashes are escaped, so the text must hold no line breaks or other
    // control characters. The pattern \? comes out as "\\?", which a JSON reader turns back into
    // \?.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string textmate_grammar() {
  // The regular expressions of this format use a bare | between alternatives, unlike Vim's.
  const std::string conditions = joined(codes_of(condition_catalogue()), "|");
  const std::string actions = joined(codes_of(action_catalogue()), "|");
  // Where several patterns match at one place the first listed wins, so here the order matters.
  // The condition line leads, which lets a '*' line with a '?' count as a condition, and
  // other-line comes last because it matches any line. The condition line begins with a lookahead
  // that takes no characters, so its inner patterns still see the whole line. Inside an action, a
  // quoted text ends at a quote or at the line end, which keeps an unclosed one from colouring the
  // next line.
  return "{\n"
         "  \"$comment\": " + json_string(std::string(GENERATED) + ".") + ",\n"
         "  \"name\": \"Kadrune script\",\n"
         "  \"scopeName\": \"source.kadrune\",\n"
         "  \"fileTypes\": [\"DAT\", \"dat\"],\n"
         "  \"patterns\": [\n"
         "    { \"include\": \"#condition-line\" },\n"
         "    { \"include\": \"#action-line\" },\n"
         "    { \"include\": \"#separator\" },\n"
         "    { \"include\": \"#other-line\" }\n"
         "  ],\n"
         "  \"repository\": {\n"
         "    \"condition-line\": {\n"
         "      \"begin\": " + json_string("^(?=.*\\?)") + ",\n"
         "      \"end\": \"$\",\n"
         "      \"name\": \"meta.condition.kadrune\",\n"
         "      \"patterns\": [\n"
         "        { \"match\": " + json_string("\"[^\"]*\"?") +
         ", \"name\": \"string.quoted.double.kadrune\" },\n"
         "        {\n"
         "          \"match\": " + json_string("\\?[^ ?\"]*") + ",\n"
         "          \"name\": \"entity.name.function.code-word.kadrune\",\n"
         "          \"captures\": { \"0\": { \"patterns\": [\n"
         "            { \"match\": " + json_string("(?i)(?:" + conditions + ")") +
         ", \"name\": \"keyword.control.condition.kadrune\" }\n"
         "          ] } }\n"
         "        }\n"
         "      ]\n"
         "    },\n"
         "    \"action-line\": {\n"
         "      \"begin\": " + json_string("^\\*") + ",\n"
         "      \"end\": \"$\",\n"
         "      \"name\": \"meta.action.kadrune\",\n"
         "      \"patterns\": [\n"
         "        {\n"
         "          \"begin\": " + json_string("\"") + ", \"end\": " + json_string("\"|$") + ",\n"
         "          \"name\": \"string.quoted.double.kadrune\",\n"
         "          \"patterns\": [ { \"include\": \"#action-code\" } ]\n"
         "        },\n"
         "        { \"include\": \"#action-code\" },\n"
         "        { \"include\": \"#else\" }\n"
         "      ]\n"
         "    },\n"
         "    \"action-code\": {\n"
         "      \"match\": " + json_string("(?:" + actions + ")") + ",\n"
         "      \"name\": \"keyword.other.action.kadrune\"\n"
         "    },\n"
         "    \"separator\": {\n"
         "      \"match\": " + json_string("^\\s*\\.+\\s*$") + ",\n"
         "      \"name\": \"punctuation.separator.rule.kadrune\"\n"
         "    },\n"
         "    \"else\": { \"match\": " + json_string("(?i)ELSE") +
         ", \"name\": \"keyword.control.else.kadrune\" },\n"
         "    \"other-line\": {\n"
         "      \"match\": \"^.*$\",\n"
         "      \"name\": \"comment.line.kadrune\",\n"
         "      \"captures\": { \"0\": { \"patterns\": [\n"
         "        { \"include\": \"#else\" },\n"
         "        { \"match\": " + json_string("[^ \\t?*:\"]+:") +
         ", \"name\": \"entity.name.label.kadrune\" }\n"
         "      ] } }\n"
         "    }\n"
         "  }\n"
         "}\n";
}

// What makes the folder an extension VS Code loads.
std::string vscode_package() {
  // KADRUNE_VERSION is joined to its neighbours as a string literal, so the build must define it
  // with its quotes, and its text enters the JSON unescaped. The language id, the scope name and
  // the grammar path tie this file to the grammar: the scope must equal the scopeName in
  // textmate_grammar, and the path, relative to this file, must lead to where editor_files puts
  // it.
  return "{\n"
         "  \"name\": \"kadrune-script\",\n"
         "  \"displayName\": \"Kadrune script\",\n"
         "  \"description\": " + json_string(std::string(GENERATED) + ".") + ",\n"
         "  \"version\": \"" KADRUNE_VERSION "\",\n"
         "  \"publisher\": \"kadrune\",\n"
         "  \"engines\": { \"vscode\": \"^1.50.0\" },\n"
         "  \"contributes\": {\n"
         "    \"languages\": [ {\n"
         "      \"id\": \"kadrune\",\n"
         "      \"aliases\": [\"Kadrune script\"],\n"
         "      \"filenamePatterns\": [\"**/[0-9]*.DAT\", \"**/[0-9]*.dat\", \"**/GP.DAT\", "
         "\"**/gp.dat\", \"**/Init.DAT\", \"**/INIT.DAT\", \"**/init.dat\"]\n"
         "    } ],\n"
         "    \"grammars\": [ {\n"
         "      \"language\": \"kadrune\",\n"
         "      \"scopeName\": \"source.kadrune\",\n"
         "      \"path\": \"./syntaxes/kadrune.tmLanguage.json\"\n"
         "    } ]\n"
         "  }\n"
         "}\n";
}

}  // namespace

// Paths are relative, with a folder for each editor. Vim finds its files by the folder names
// syntax and ftdetect, so these cannot be renamed freely.
std::vector<EditorFile> editor_files() {
  return {
      {"vim/syntax/kadrune.vim", vim_syntax()},
      {"vim/ftdetect/kadrune.vim", vim_file_type()},
      {"vscode/package.json", vscode_package()},
      {"vscode/syntaxes/kadrune.tmLanguage.json", textmate_grammar()},
  };
}

}  // namespace kadrune::editors
