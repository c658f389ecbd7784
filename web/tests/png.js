// A PNG file of a picture, made in the tests (8-bit greyscale, no filtering), so that importing a
// picture is tested on bytes no browser made.
'use strict';

const zlib = require('node:zlib');

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(body) >>> 0);
  return Buffer.concat([length, body, crc]);
}

// The PNG of `rows` (strings of equal length): "X" a black pixel, anything else white, each
// pixel `scale` x `scale` pixels.
function pngOf(rows, scale = 1) {
  const height = rows.length * scale;
  const width = rows[0].length * scale;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per sample
  header[9] = 0;  // greyscale
  const raw = Buffer.alloc(height * (width + 1));
  for (let y = 0; y < height; ++y) {
    raw[y * (width + 1)] = 0;  // no filter
    for (let x = 0; x < width; ++x) {
      raw[y * (width + 1) + 1 + x] =
          rows[Math.floor(y / scale)][Math.floor(x / scale)] === 'X' ? 0 : 255;
    }
  }
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))
  ]);
}

module.exports = {pngOf};
