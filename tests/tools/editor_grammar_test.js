// The TextMate grammar the build writes, read as the JSON it is: every
// regular expression in it compiles, and the first of its top-level
// patterns that matches at the start of a line (as a TextMate editor tries
// them) gives each kind of script line its scope; inside a line, the codes
// and texts get theirs.
//
//   node editor_grammar_test.js GRAMMAR
'use strict';

const fs = require('fs');

const grammar = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const failures = [];

// Oniguruma's leading (?i) is the i flag of a JavaScript expression.
function compile(source) {
  const caseless = source.startsWith('(?i)');
  return new RegExp(caseless ? source.slice(4) : source, caseless ? 'gi' : 'g');
}

let expressions = 0;
(function visit(node) {
  if (Array.isArray(node)) return node.forEach(visit);
  if (node === null || typeof node !== 'object') return;
  for (const key of ['match', 'begin', 'end']) {
    if (typeof node[key] !== 'string') continue;
    ++expressions;
    try {
      compile(node[key]);
    } catch (error) {
      failures.push(`${key} ${node[key]}: ${error.message}`);
    }
  }
  Object.values(node).forEach(visit);
})(grammar);

function rule(pattern) {
  return pattern.include ? grammar.repository[pattern.include.slice(1)] : pattern;
}

// The scope of the top-level pattern a line starts with.
function lineScope(line) {
  for (const pattern of grammar.patterns) {
    const r = rule(pattern);
    const re = compile(r.match || r.begin);
    re.lastIndex = 0;
    const found = re.exec(line);
    if (found && found.index === 0) return r.name;
  }
  return null;
}

// The texts of a line that a pattern of the repository picks out.
function picked(name, line) {
  const r = grammar.repository[name];
  const re = compile(r.match);
  return Array.from(line.matchAll(re), (m) => m[0]);
}

const lines = [
  ['?OWL "NORTH"?tps DOOR 1', 'meta.condition.kadrune'],
  ['*PRI "The door is shut."', 'meta.action.kadrune'],
  ['*PRI "why?"', 'meta.condition.kadrune'],
  ['.', 'punctuation.separator.rule.kadrune'],
  ['ELSE', 'comment.line.kadrune'],
  ['LANDING:', 'comment.line.kadrune'],
  ['The cellar, a comment.', 'comment.line.kadrune'],
];
for (const [line, scope] of lines) {
  const got = lineScope(line);
  if (got !== scope) failures.push(`${JSON.stringify(line)}: ${got}, expected ${scope}`);
}
const codes = picked('action-code', '*PRI "YOU DIED" then INFO');
if (codes.join(' ') !== 'PRI DIE INFO') failures.push('action codes: ' + codes.join(' '));

if (expressions < 10) failures.push(`only ${expressions} expressions found`);
for (const failure of failures) console.log('FAILED: ' + failure);
if (failures.length === 0) console.log(`${expressions} expressions compile; ${lines.length} lines scoped`);
process.exit(failures.length > 0 ? 1 : 0);
