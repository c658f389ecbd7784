// Opening files: a picture (PNG, JPEG, GIF, ... decoded by the browser) turned into cells of a
// size the author picks with a threshold and a preview; any puzzle file the checker reads, read
// in its worker (the File itself is passed, so a large file never blocks the page), and a list to
// pick from when a file holds several puzzles.
import {MAX_SIDE} from './puzzle.js';

const $ = (id) => document.getElementById(id);

const PICTURE_TYPES = /^image\/(png|jpeg|gif|webp|bmp|avif)$/;
const PICTURE_NAMES = /\.(png|jpe?g|gif|webp|bmp|avif)$/i;

// Whether the browser should decode `file` as a picture (PBM goes to the checker).
export function isPicture(file) {
  return PICTURE_TYPES.test(file.type) || PICTURE_NAMES.test(file.name);
}

// The cells of `bitmap` scaled to cols x rows: a cell is filled when its average colour, laid
// over white, is darker than `threshold` (0 to 255).
export function pictureCells(bitmap, rows, cols, threshold) {
  const canvas = document.createElement('canvas');
  canvas.width = cols;
  canvas.height = rows;
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, cols, rows);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, cols, rows);
  const {data} = context.getImageData(0, 0, cols, rows);
  const cells = new Uint8Array(rows * cols);
  for (let i = 0; i < cells.length; ++i) {
    const light = 0.299 * data[4 * i] + 0.587 * data[4 * i + 1] + 0.114 * data[4 * i + 2];
    cells[i] = light < threshold ? 1 : 0;
  }
  return cells;
}

// The picture dialog: shows `file` as cells until the author uses them (onUse(rows, cols,
// cells, name)) or cancels. Rejects when the browser cannot decode the file.
export class PictureImport {
  constructor(onUse) {
    this.onUse = onUse;
    this.bitmap = null;
    this.name = '';
    const update = () => this.preview();
    $('picture-cols').addEventListener('input', () => {
      if (this.bitmap) {
        const cols = Number($('picture-cols').value);
        $('picture-rows').value =
            Math.max(1, Math.round((cols * this.bitmap.height) / this.bitmap.width));
      }
      update();
    });
    $('picture-rows').addEventListener('input', update);
    $('threshold').addEventListener('input', () => {
      $('threshold-value').value = $('threshold').value;
      update();
    });
    $('picture-box').addEventListener('submit', (event) => {
      event.preventDefault();
      const size = this.size();
      if (size === null) return;
      const cells = pictureCells(this.bitmap, size.rows, size.cols, Number($('threshold').value));
      this.close();
      this.onUse(size.rows, size.cols, cells, this.name);
    });
    $('picture-cancel').addEventListener('click', () => this.close());
  }

  async open(file) {
    const bitmap = await createImageBitmap(file);
    this.close();
    this.bitmap = bitmap;
    this.name = file.name;
    // A small picture (pixel art) keeps a cell a pixel; a larger one starts at 40 columns.
    const cols = bitmap.width <= 100 && bitmap.height <= 100 ? bitmap.width : 40;
    $('picture-cols').value = cols;
    $('picture-rows').value = Math.max(1, Math.round((cols * bitmap.height) / bitmap.width));
    $('picture-box').hidden = false;
    this.preview();
    $('picture-cols').focus();
  }

  size() {
    const rows = Math.floor(Number($('picture-rows').value));
    const cols = Math.floor(Number($('picture-cols').value));
    if (!(rows >= 1 && cols >= 1 && rows <= MAX_SIDE && cols <= MAX_SIDE)) return null;
    return {rows, cols};
  }

  preview() {
    const size = this.size();
    const canvas = $('picture-preview');
    if (size === null || this.bitmap === null) return;
    const cells = pictureCells(this.bitmap, size.rows, size.cols, Number($('threshold').value));
    canvas.width = size.cols;
    canvas.height = size.rows;
    const image = new ImageData(size.cols, size.rows);
    for (let i = 0; i < cells.length; ++i) {
      const value = cells[i] ? 26 : 255;
      image.data.set([value, value, value, 255], 4 * i);
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
  }

  close() {
    if (this.bitmap) this.bitmap.close();
    this.bitmap = null;
    $('picture-box').hidden = true;
  }
}

// The list of a file's puzzles: shown when it holds more than one, until one is picked
// (onPick(entry)).
export class EntryList {
  constructor(onPick) {
    this.onPick = onPick;
    this.entries = [];
    const pick = () => {
      const entry = this.entries[$('entries').selectedIndex];
      if (entry === undefined) return;
      this.onPick(entry);
    };
    $('open-entry').addEventListener('click', pick);
    $('entries').addEventListener('dblclick', pick);
    $('entries').addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        pick();
      }
    });
  }

  show(entries) {
    this.entries = entries;
    const select = $('entries');
    select.replaceChildren(...entries.map((entry) => {
      const option = document.createElement('option');
      option.textContent = entry.error ? `${entry.name}: ${entry.error}` :
                                         `${entry.name}${entry.title ? ` — ${entry.title}` : ''} (${
                                             entry.rows.length} × ${entry.columns.length})`;
      return option;
    }));
    select.selectedIndex = 0;
    $('entries-box').hidden = false;
    select.focus();
  }

  hide() {
    $('entries-box').hidden = true;
  }
}
