// webpbn XML in the page: told apart from other files, parsed by the browser's own parser into
// the parts the checker's XML reader looks at (which the checker then reads, check_worker.js),
// and written as the checker's own XML writer writes it.

// Bytes a line of the checker's files may be trimmed of.
const blanks = new Set([0x20, 0x09, 0x0d, 0x0a, 0x0c, 0x0b]);

// Whether `source` (a string, a Blob or a File) is XML as the checker tells it: after a byte
// order mark and blanks, a '<'. No picture starts so. Reads a file only as far as that.
export async function looksLikeXml(source) {
  if (typeof source === 'string') return /^\ufeff?[ \t\r\n\f\v]*</.test(source);
  if (source instanceof Uint8Array || source instanceof ArrayBuffer) source = new Blob([source]);
  const chunk = 65536;
  for (let start = 0; start < source.size; start += chunk) {
    const bytes = new Uint8Array(await source.slice(start, start + chunk).arrayBuffer());
    let i = start === 0 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
    while (i < bytes.length && blanks.has(bytes[i])) ++i;
    if (i < bytes.length) return bytes[i] === 0x3c;
  }
  return false;
}

// The first child element of `node` named `name`, or null.
function child(node, name) {
  for (let element = node.firstElementChild; element; element = element.nextElementSibling) {
    if (element.nodeName === name) return element;
  }
  return null;
}

function children(node, name) {
  const found = [];
  for (let element = node.firstElementChild; element; element = element.nextElementSibling) {
    if (element.nodeName === name) found.push(element);
  }
  return found;
}

// The text of `node`'s first text or CDATA child, as written (references undecoded), or ''.
function value(node) {
  if (!node) return '';
  for (let part = node.firstChild; part; part = part.nextSibling) {
    if (part.nodeType === 3 || part.nodeType === 4) return part.nodeValue;
  }
  return '';
}

function puzzleParts(node) {
  return {
    type: node.getAttribute('type'),
    defaultcolor: node.getAttribute('defaultcolor'),
    title: value(child(node, 'title')),
    author: value(child(node, 'author')),
    copyright: value(child(node, 'copyright')),
    colors: children(node, 'color').map((color) => ({name: color.getAttribute('name'),
                                                     char: color.getAttribute('char')})),
    clues: children(node, 'clues').map((clues) => ({
      type: clues.getAttribute('type'),
      lines: children(clues, 'line').map((line) => children(line, 'count').map(
          (count) => ({count: value(count), color: count.getAttribute('color')}))),
    })),
    solutions: children(node, 'solution').map((solution) => ({
      type: solution.getAttribute('type'),
      image: value(child(solution, 'image')),
    })),
  };
}

// The parts of every <puzzle> of the XML `text` ({puzzles: [...]}), or why it is not XML
// ({error}). The checker leaves character references to its own decoding (which knows HTML's
// &eacute; too), so every '&' is escaped before the parser sees it and comes back as written.
export function xmlParts(text) {
  const escaped = text.replace(/^\ufeff/, '').replaceAll('&', '&amp;');
  const document = new DOMParser().parseFromString(escaped, 'application/xml');
  const failure = document.getElementsByTagName('parsererror')[0];
  if (failure) {
    const detail = (failure.querySelector('div') ?? failure).textContent.trim().split('\n')[0];
    return {error: `XML: ${detail}`};
  }
  const root = document.documentElement;
  let nodes = root.nodeName === 'puzzleset' ? children(root, 'puzzle') : [];
  if (nodes.length === 0 && root.nodeName === 'puzzle') nodes = [root];
  if (nodes.length === 0) return {error: 'XML: no <puzzle> element'};
  return {puzzles: nodes.map(puzzleParts)};
}

// Text as an XML element's content or attribute value.
function escapeText(text) {
  return text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
}

// The puzzle ({rows, columns, goal?, title?, author?, copyright?}) as a webpbn XML puzzle set
// of one puzzle, byte for byte as the checker's writer gives it.
export function writeXml(puzzle) {
  const out = ['<?xml version="1.0"?>\n<puzzleset>\n  <puzzle type="grid" defaultcolor="black">\n'];
  for (const key of ['title', 'author', 'copyright']) {
    if (puzzle[key]) out.push(`    <${key}>${escapeText(puzzle[key])}</${key}>\n`);
  }
  out.push('    <color name="white" char="." />\n    <color name="black" char="X" />\n');
  for (const [type, lines] of [['columns', puzzle.columns], ['rows', puzzle.rows]]) {
    out.push(`    <clues type="${type}">\n`);
    for (const line of lines) {
      const counts = line.filter((count) => count !== 0);
      if (counts.length === 0) {
        out.push('      <line />\n');
        continue;
      }
      out.push('      <line>\n');
      for (const count of counts) out.push(`        <count>${count}</count>\n`);
      out.push('      </line>\n');
    }
    out.push('    </clues>\n');
  }
  if (puzzle.goal) {
    const image = puzzle.goal.map((row) => `|${row.replaceAll('.', 'X').replaceAll('#', '.')}|\n`);
    out.push(`    <solution type="goal">\n      <image>\n${image.join('')}</image>\n    </solution>\n`);
  }
  out.push('  </puzzle>\n</puzzleset>\n');
  return out.join('');
}
