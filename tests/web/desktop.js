// The desktop viewer in a private Xvfb of its own (800 x 800, no window manager, so the window
// is the whole screen), driven by xdotool and captured by ImageMagick as the tours do; for
// comparing the page with the program it was compiled from.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves when `text` has appeared in what the stream gave so far, within the time.
function waitForOutput(stream, text, what, timeoutMs = 30000) {
  return new Promise((resolve, reject) => {
    let output = '';
    const timer = setTimeout(
      () => reject(new Error(`${what}: no "${text.trim()}" within ${timeoutMs} ms:\n${output}`)),
      timeoutMs);
    stream.on('data', (chunk) => {
      output += chunk;
      if (output.includes(text)) {
        clearTimeout(timer);
        resolve(output);
      }
    });
  });
}

function stop(child) {
  if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, 'SIGTERM');
}

// Starts `viewer` with `args` in a folder holding the six faces of `facesDir`, and waits for its
// first frames. Returns { startupLines, capture(), drag(), close() }.
async function startDesktopViewer(viewer, facesDir, args = []) {
  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'cubesphere-desktop-'));
  for (let face = 0; face < 6; ++face) {
    const name = `earth_cubemap${face}.bmp`;
    fs.symlinkSync(path.join(facesDir, name), path.join(workDir, name));
  }
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '800x800x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'pipe', 'ignore'] });
  let program;
  const close = () => {
    if (program) stop(program);
    stop(xvfb);
    fs.rmSync(workDir, { recursive: true, force: true });
  };
  try {
    const displayNumber = (await waitForOutput(xvfb.stdout, '\n', 'Xvfb')).trim();
    const env = { ...process.env, DISPLAY: `:${displayNumber}` };
    program = spawn(viewer, args, { cwd: workDir, env, stdio: ['ignore', 'pipe', 'inherit'] });
    const output = await waitForOutput(program.stdout, 'Loaded a cubemap texture\n',
                                       'desktop viewer');
    await sleep(1000); // its first frames
    const xdotool = (...args) => execFileSync('xdotool', args, { env });
    return {
      startupLines: output.split('\n').slice(0, -1),
      capture: () => execFileSync('import', ['-window', 'root', '-depth', '8', 'png:-'],
                                  { env, maxBuffer: 1 << 26 }),
      // One button (1 left, 3 right) from (x, y) by (dx, dy) in ten steps, each given time to
      // be drawn on a loaded machine.
      drag: async (button, x, y, dx, dy) => {
        xdotool('mousemove', String(x), String(y));
        await sleep(300);
        xdotool('mousedown', String(button));
        await sleep(300);
        for (let i = 1; i <= 10; ++i) {
          xdotool('mousemove', String(x + Math.round((dx * i) / 10)),
                  String(y + Math.round((dy * i) / 10)));
          await sleep(50);
        }
        await sleep(300);
        xdotool('mouseup', String(button));
        await sleep(700);
      },
      close,
    };
  } catch (error) {
    close();
    throw error;
  }
}

module.exports = { startDesktopViewer };
