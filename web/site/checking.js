// The checker (check.js and its worker), loaded on first use; its reports in the page's words.
let loading = null;

// Resolves to the checker, or rejects with an Error saying why it cannot start.
export function getChecker() {
  if (loading === null) {
    loading = import('./check.js').then((module) => module.createChecker());
    loading.catch(() => {});
  }
  return loading;
}

export function isAbort(error) {
  return error !== null && typeof error === 'object' && error.name === 'AbortError';
}

export function errorText(error) {
  return error instanceof Error ? error.message : String(error);
}

const plural = (count, one, many = `${one}s`) =>
    `${count.toLocaleString('en')} ${count === 1 ? one : many}`;

function lineName(line) {
  if (!line) return 'a line';
  return line.row !== undefined ? `row ${line.row}` : `column ${line.column}`;
}

// The verdict of a report in a sentence, with its difficulty and what stays open.
export function verdictText(report) {
  const open = report.grid ? report.grid.join('').split('?').length - 1 : null;
  const difficulty = report.difficulty ?
      `; difficulty ${report.difficulty.level} of 5 (${report.difficulty.name})` :
      '';
  switch (report.verdict) {
    case 'line':
      return `line: line logic alone solves it, one solution${difficulty}`;
    case 'unique':
      return `unique: one solution, but line logic leaves ${
          open === null ? 'cells' : plural(open, 'cell')} open${difficulty}`;
    case 'multiple':
      return `multiple: more than one solution; two differ in ${
          plural((report.differing || []).length, 'cell')}`;
    case 'contradiction': {
      // What the failing line received from its crossing lines points at the wrong clue.
      const received =
          (report.received || [])
              .slice(0, 6)
              .map(([r, c, value, line, index]) => `(${r},${c}) ${value} from ${line} ${index}`);
      const more = (report.received || []).length > 6 ? ', ...' : '';
      const given = received.length > 0 ? ` given ${received.join(', ')}${more}` : '';
      return `contradiction: no solution; ${lineName(report.failedLine)} has no completion${given}`;
    }
    case 'none':
      return 'none: no solution, although line logic alone does not show it';
    case 'timeout':
      return 'timeout: no verdict within the time allowed';
    default:
      return `${report.verdict}`;
  }
}

// A hint of the checker ({line, index, cells, by} or {wrong} or {none}) in a sentence.
export function hintText(hint) {
  if (!hint) return 'No hint';
  if (hint.none !== undefined) return `No hint: ${hint.none}`;
  if (hint.wrong) {
    const cells = hint.wrong.map(([r, c]) => `(${r},${c})`).join(' ');
    return `Wrong: ${plural(hint.wrong.length, 'cell')} ${
        hint.wrong.length === 1 ?
            'is' :
            'are'} not as the solution has ${hint.wrong.length === 1 ? 'it' : 'them'}: ${cells}`;
  }
  const filled = hint.cells.filter((cell) => cell[2] === 'filled').length;
  const how = hint.by === 'line' ? 'by line logic' :
      hint.by === 'probe'        ? 'by trying a cell' :
                                   'by search';
  return `Hint: ${hint.line} ${hint.index}, ${plural(filled, 'cell')} to fill and ` +
      `${plural(hint.cells.length - filled, 'cell')} to empty, ${how}`;
}
