// Screenshots as RGB pixel arrays, decoded by ImageMagick (a dependency of the project's tours).
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');

// { width, height, data } with 3 bytes per pixel, rows top to bottom.
function decodeImage(buffer) {
  const ppm = execFileSync('convert', ['-', '-depth', '8', 'ppm:-'], { input: buffer,
                                                                        maxBuffer: 1 << 26 });
  // P6 <width> <height> <maxval> followed by one whitespace byte and the pixels
  const header = ppm.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  const width = Number(header[1]), height = Number(header[2]);
  return { width, height, data: ppm.subarray(header[0].length) };
}

// The pixel at column x and row y counted from the bottom, as the viewer places its text.
function pixelFromBottom(image, x, y) {
  const i = ((image.height - 1 - y) * image.width + x) * 3;
  return [image.data[i], image.data[i + 1], image.data[i + 2]];
}

function saveImage(file, buffer) {
  fs.writeFileSync(file, buffer);
}

module.exports = { decodeImage, pixelFromBottom, saveImage };
