// Saving a puzzle: a download through a Blob link; the checker's writers (.non, webpbn XML,
// clue text); the picture as PNG; the puzzle as an author prints it (clues and an empty grid)
// as SVG.
import {boardCanvas} from './drawing.js';

// Hands `blob` to the browser as a download named `name`.
export function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// A file name from a puzzle's title: letters, digits and dashes, or "nonogram".
export function baseName(title) {
  const name = (title || '')
                   .toLowerCase()
                   .normalize('NFKD')
                   .replace(/[^a-z0-9]+/g, '-')
                   .replace(/^-+|-+$/g, '')
                   .slice(0, 60);
  return name === '' ? 'nonogram' : name;
}

const EXTENSIONS = {
  non: 'non',
  xml: 'xml',
  console: 'txt'
};
const TYPES = {
  non: 'text/plain',
  xml: 'application/xml',
  console: 'text/plain'
};

// Writes `puzzle` in `format` ('non', 'xml' or 'console') with the checker's writer.
export async function exportText(checker, puzzle, format) {
  const text = await checker.write(puzzle, format);
  download(
      new Blob([text], {type: `${TYPES[format]};charset=utf-8`}),
      `${baseName(puzzle.title)}.${EXTENSIONS[format]}`);
}

export function exportPng(board, title) {
  boardCanvas(board, 24).toBlob((blob) => download(blob, `${baseName(title)}.png`), 'image/png');
}

function escapeXml(text) {
  return text.replace(
      /[&<>"]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'}[c]));
}

// The puzzle to print: the clues beside and above an empty grid (lines every 5 cells heavier),
// the title and author above. clues: {rows, columns} of number arrays.
export function puzzleSvg(clues, {title = '', author = ''} = {}) {
  const cell = 20;
  const font = 12;
  const lineHeight = 15;
  const rows = clues.rows.length;
  const cols = clues.columns.length;
  const widest = clues.rows.reduce((most, clue) => Math.max(most, clue.join(' ').length), 1);
  const deepest = clues.columns.reduce((most, clue) => Math.max(most, clue.length), 1);
  const heading = title || author ? 2 * lineHeight + 6 : 0;
  const left = 10 + widest * font * 0.62 + 8;
  const top = heading + 10 + deepest * lineHeight + 6;
  const width = Math.ceil(left + cols * cell + 10);
  const height = Math.ceil(top + rows * cell + 10);
  const out = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" ` +
        `viewBox="0 0 ${width} ${height}" font-family="sans-serif" font-size="${font}">`,
    `<rect width="${width}" height="${height}" fill="#fff"/>`
  ];
  if (title)
    out.push(`<text x="10" y="${lineHeight + 2}" font-size="15" font-weight="bold">${
        escapeXml(title)}</text>`);
  if (author) out.push(`<text x="10" y="${2 * lineHeight + 4}">${escapeXml(author)}</text>`);
  out.push('<g text-anchor="end" dominant-baseline="central">');
  clues.rows.forEach((clue, r) => {
    out.push(`<text x="${(left - 6).toFixed(1)}" y="${top + (r + 0.5) * cell}">${
        clue.join(' ') || '0'}</text>`);
  });
  out.push('</g><g text-anchor="middle">');
  clues.columns.forEach((clue, c) => {
    const shown = clue.length === 0 ? [0] : clue;
    shown.forEach((number, i) => {
      const y = top - 6 - (shown.length - 1 - i) * lineHeight;
      out.push(`<text x="${(left + (c + 0.5) * cell).toFixed(1)}" y="${y}">${number}</text>`);
    });
  });
  out.push('</g>');
  const lines = (every, stroke, strokeWidth) => {
    const path = [];
    for (let c = 0; c <= cols; c += every)
      path.push(`M${(left + c * cell).toFixed(1)} ${top}v${rows * cell}`);
    for (let r = 0; r <= rows; r += every)
      path.push(`M${left.toFixed(1)} ${top + r * cell}h${cols * cell}`);
    out.push(`<path d="${path.join('')}" stroke="${stroke}" stroke-width="${
        strokeWidth}" fill="none"/>`);
  };
  lines(1, '#999', 1);
  lines(5, '#000', 2);
  out.push(
      `<rect x="${left.toFixed(1)}" y="${top}" width="${cols * cell}" height="${rows * cell}" ` +
      'stroke="#000" stroke-width="2" fill="none"/>');
  out.push('</svg>\n');
  return out.join('\n');
}

export function exportSvg(clues, details) {
  download(
      new Blob([puzzleSvg(clues, details)], {type: 'image/svg+xml'}),
      `${baseName(details.title)}.svg`);
}
