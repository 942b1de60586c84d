// The viewer's web page in a headless Chromium, against the desktop viewer it is compiled from:
// its console lines, its overlay pixel for pixel, its keys and mouse, and the globe itself.
// Run by scripts/test.sh after scripts/web.sh --build:
//   node --test tests/web/
// Settings (defaults in the build tree of the test command): CUBESPHERE_WEB_PAGE (the page's
// folder), CUBESPHERE_WEB_FACES (the faces packed into it), CUBESPHERE_VIEWER (the desktop
// viewer), CUBESPHERE_OVERLAY_ORACLE (the atlas in software), CHROMIUM (the browser).
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');

const { launchChromium } = require('./cdp.js');
const { servePage } = require('./serve.js');
const { decodeImage, pixelFromBottom, saveImage } = require('./images.js');
const { startDesktopViewer } = require('./desktop.js');

const ROOT = path.resolve(__dirname, '../..');
const PAGE = process.env.CUBESPHERE_WEB_PAGE || path.join(ROOT, 'build/web');
const FACES = process.env.CUBESPHERE_WEB_FACES || path.join(ROOT, 'build/web-faces');
const VIEWER = process.env.CUBESPHERE_VIEWER || path.join(ROOT, 'build/src/cubesphere');
const ORACLE = process.env.CUBESPHERE_OVERLAY_ORACLE ||
               path.join(ROOT, 'build/tests/web_overlay_oracle');
// Failed comparisons leave their screenshots here.
const FAILURES = process.env.CUBESPHERE_WEB_FAILURES || path.join(ROOT, 'build/web-test-failures');

const SIZE = 800;
const TOP_LINE = 785; // the window height less the font's base
const HINT = 'Press SPACE to change the number of subdivisions';
const WHITE = [255, 255, 255];
const START_LINES = ['Subdivision: 40', 'Radius: 1.000', 'Smooth: true', 'Triangle Count: 19200',
                     'Vertex Count: 10086', 'Index Count: 57600', 'Cubemap Mode: Object'];
const KEYS = { space: [' ', 'Space', 32], s: ['s', 'KeyS', 83], m: ['m', 'KeyM', 77],
               d: ['d', 'KeyD', 68], p: ['p', 'KeyP', 80], escape: ['Escape', 'Escape', 27] };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let server, browser, page, desktop;
let desktopTurned; // the desktop viewer's screen after the left drag of 90 pixels
const messages = []; // { type, text } of every console call, in order
const problems = []; // uncaught exceptions and error-level or WebGL log entries

test.before(async () => {
  server = await servePage(PAGE);
  browser = await launchChromium({ width: SIZE, height: SIZE });
  page = browser.page;
  page.on('Runtime.consoleAPICalled', ({ type, args }) =>
    messages.push({ type, text: args.map((arg) => String(arg.value)).join(' ') }));
  page.on('Runtime.exceptionThrown', ({ exceptionDetails }) =>
    problems.push(`uncaught: ${exceptionDetails.exception?.description || exceptionDetails.text}`));
  page.on('Log.entryAdded', ({ entry }) => {
    if (entry.level === 'error' || /WebGL|GL_INVALID/.test(entry.text))
      problems.push(`${entry.level}: ${entry.text}${entry.url ? ' (' + entry.url + ')' : ''}`);
  });
  const started = page.waitFor('Runtime.consoleAPICalled',
                               ({ args }) => args[0]?.value === 'Loaded a cubemap texture');
  await page.navigate(server.url);
  await started;
  desktop = await startDesktopViewer(VIEWER, FACES);
});

test.after(async () => {
  if (desktop) desktop.close();
  if (browser) await browser.close();
  if (server) await server.close();
});

///////////////////////////////////////////////////////////////////////////////
// overlay checks against the atlas
///////////////////////////////////////////////////////////////////////////////
const oracleCache = new Map();
function litPixels(x, y, text) {
  const key = `${x} ${y} ${text}`;
  if (!oracleCache.has(key))
    oracleCache.set(key, JSON.parse(execFileSync(ORACLE, [String(x), String(y), text])));
  return oracleCache.get(key);
}

const near = (p, c) => p.every((v, i) => Math.abs(v - c[i]) <= 2);
const black = (p) => p[0] === 0 && p[1] === 0 && p[2] === 0;

// Empty when every lit atlas pixel of `text` with its pen at (x, y) shows in `colour` and every
// other pixel of its line box is black; otherwise what is wrong.
function textErrors(image, x, y, text, colour = WHITE) {
  const { base, lineHeight, width, lit } = litPixels(x, y, text);
  const litSet = new Set(lit.map(([px, py]) => `${px},${py}`));
  const errors = [];
  const inside = (px, py) => px >= 0 && py >= 0 && px < image.width && py < image.height;
  for (const [px, py] of lit) // descenders of the bottom line fall outside the window
    if (inside(px, py) && !near(pixelFromBottom(image, px, py), colour))
      errors.push(`glyph pixel (${px}, ${py}) is ${pixelFromBottom(image, px, py)}`);
  for (let py = Math.max(0, y - (lineHeight - base)); py < Math.min(image.height, y + base); ++py)
    for (let px = Math.max(0, x - 1); px < Math.min(image.width, x + width + 1); ++px)
      if (!litSet.has(`${px},${py}`) && !black(pixelFromBottom(image, px, py)))
        errors.push(`background (${px}, ${py}) is ${pixelFromBottom(image, px, py)}`);
  return errors.length ? [`"${text}" at (${x}, ${y}): ${errors.length} wrong pixels, ` +
                          errors.slice(0, 3).join('; ')] : [];
}

// The lines hang from the window's top edge, less the font's base.
function overlayErrors(image, lines, top = TOP_LINE) {
  const errors = lines.flatMap((line, i) => textErrors(image, 1, top - 20 * i, line));
  return errors.concat(textErrors(image, 1, 1, HINT));
}

async function screenshot() {
  const png = await page.screenshot();
  return { png, image: decodeImage(png) };
}

// Screenshots until check(image) gives no error, within the time; the last errors otherwise.
async function waitForScreen(name, check, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let shot, errors;
  do {
    shot = await screenshot();
    errors = check(shot.image);
    if (errors.length === 0) return shot.image;
    await sleep(100);
  } while (Date.now() < end);
  keepForInspection(name, shot.png);
  assert.fail(`${name}:\n${errors.join('\n')}`);
}

function keepForInspection(name, png) {
  require('node:fs').mkdirSync(FAILURES, { recursive: true });
  saveImage(path.join(FAILURES, `${name}.png`), png);
}

const press = (name) => page.pressKey(...KEYS[name]);

///////////////////////////////////////////////////////////////////////////////
// the globe against the desktop viewer
///////////////////////////////////////////////////////////////////////////////
// The globe's pixels, away from the overlay's lines: the disc of radius 360 about the centre
// less the top and bottom 30 rows. The sphere's outline is 388 pixels from the centre.
// `keep(x, y)` may leave out more, rows counted from the top.
function globePixels(image, visit, keep = () => true) {
  for (let y = 30; y < SIZE - 30; ++y)
    for (let x = 0; x < SIZE; ++x)
      if ((x - 400) ** 2 + (y - 400) ** 2 <= 360 ** 2 && keep(x, y)) visit((y * SIZE + x) * 3);
}

// The share of the globe's pixels whose colours differ by more than 16 in some channel.
function globeDifference(a, b, keep = undefined) {
  let differing = 0, total = 0;
  globePixels(a, (i) => {
    ++total;
    if ([0, 1, 2].some((c) => Math.abs(a.data[i + c] - b.data[i + c]) > 16)) ++differing;
  }, keep);
  return differing / total;
}

function mirrored(image) {
  const data = Buffer.alloc(image.data.length);
  for (let y = 0; y < image.height; ++y)
    for (let x = 0; x < image.width; ++x)
      image.data.copy(data, (y * image.width + image.width - 1 - x) * 3,
                      (y * image.width + x) * 3, (y * image.width + x) * 3 + 3);
  return { ...image, data };
}

// Chromium's SwiftShader and Mesa's llvmpipe round a little differently: at the same view no
// channel was seen to differ by more than 18 and 0.001% of the globe's pixels by more than 16,
// while a turn of one degree moved 12% of them by more than 16, and a mirrored globe 44%.
const GLOBE_TOLERANCE = 0.005;

function darkShare(image) {
  let dark = 0, total = 0;
  globePixels(image, (i) => {
    ++total;
    if (image.data[i] + image.data[i + 1] + image.data[i + 2] < 30) ++dark;
  });
  return dark / total;
}

///////////////////////////////////////////////////////////////////////////////
// the tests, in the order of one session
///////////////////////////////////////////////////////////////////////////////
test('prints the desktop start-up lines, one console message each, and nothing wrong', () => {
  const startup = messages.slice(0, desktop.startupLines.length);
  assert.ok(messages.every((m) => m.type === 'log'),
            `not plain log messages: ${JSON.stringify(messages.filter((m) => m.type !== 'log'))}`);
  const versionLine = /^(OpenGL|GLSL) Version: /;
  assert.deepEqual(startup.map((m) => m.text).filter((t) => !versionLine.test(t)),
                   desktop.startupLines.filter((t) => !versionLine.test(t)));
  assert.match(startup.find((m) => m.text.startsWith('OpenGL Version: ')).text,
               /^OpenGL Version: OpenGL ES 3\.0 \(WebGL 2\.0/);
  assert.match(startup.find((m) => m.text.startsWith('GLSL Version: ')).text,
               /^GLSL Version: OpenGL ES GLSL ES 3\.00/);
  assert.deepEqual(problems, []);
  const failed = server.requests.filter((r) => r.status !== 200 && r.path !== '/favicon.ico');
  assert.deepEqual(failed, []);
});

test('one opaque canvas fills the window at the device pixel ratio', async () => {
  const layout = await page.evaluate(`(() => {
    const canvases = document.querySelectorAll('canvas');
    const c = canvases[0], r = c.getBoundingClientRect();
    const gl = c.getContext('webgl2');
    return { count: canvases.length, left: r.left, top: r.top, width: r.width, height: r.height,
             bufferWidth: c.width, bufferHeight: c.height, alpha: gl.getContextAttributes().alpha,
             scrollWidth: document.documentElement.scrollWidth,
             scrollHeight: document.documentElement.scrollHeight };
  })()`);
  assert.deepEqual(layout, { count: 1, left: 0, top: 0, width: SIZE, height: SIZE,
                             bufferWidth: SIZE, bufferHeight: SIZE, alpha: false,
                             scrollWidth: SIZE, scrollHeight: SIZE });
});

test('the globe is the desktop viewer\'s, and a mirrored one is not', async () => {
  const desktopImage = decodeImage(desktop.capture());
  const { png, image } = await screenshot();
  const same = globeDifference(image, desktopImage);
  const mirror = globeDifference(mirrored(image), desktopImage);
  if (same > GLOBE_TOLERANCE) keepForInspection('globe-start', png);
  assert.ok(same <= GLOBE_TOLERANCE, `${(same * 100).toFixed(2)}% of the globe differs`);
  assert.ok(mirror > GLOBE_TOLERANCE, `mirrored: only ${(mirror * 100).toFixed(2)}% differs`);
});

test('a left drag of 90 pixels turns the globe a quarter, as on the desktop', async () => {
  const before = (await screenshot()).image;
  await page.drag('left', 400, 400, 90, 0);
  await desktop.drag(1, 400, 400, 90, 0);
  await sleep(500);
  const desktopImage = desktopTurned = decodeImage(desktop.capture());
  const { png, image } = await screenshot();
  const turned = globeDifference(image, desktopImage);
  if (turned > GLOBE_TOLERANCE) keepForInspection('globe-turned', png);
  assert.ok(turned <= GLOBE_TOLERANCE, `${(turned * 100).toFixed(2)}% of the globe differs`);
  assert.ok(globeDifference(before, image) > GLOBE_TOLERANCE, 'the globe did not turn');
  await page.drag('left', 400, 400, -90, 0); // back to the start for the tests below
});

test('D turns the sphere into its grid, then its points, then fills it again', async () => {
  const dark = () => screenshot().then(({ image }) => darkShare(image));
  const filled = await dark();
  await press('d');
  await sleep(500);
  const grid = await dark();
  await press('d');
  await sleep(500);
  const points = await dark();
  await press('d');
  await sleep(500);
  const refilled = await dark();
  // the filled globe's darkest seas are the least of it; the grid leaves black between lines
  assert.ok(grid - filled > 0.25 && grid < 0.98, `filled ${filled}, grid ${grid}`);
  assert.ok(points > grid, `points ${points} cover less than the grid ${grid}`);
  assert.ok(Math.abs(refilled - filled) < 0.01, `filled ${filled}, filled again ${refilled}`);
});

// The overlay's line boxes must be black around the glyphs, so the globe moves away first.
test('a right drag zooms out, and the overlay is the atlas, pixel for pixel', async () => {
  const near = darkShare((await screenshot()).image);
  await page.drag('right', 400, 400, 0, -50);
  const far = await waitForScreen('overlay-start', (image) => overlayErrors(image, START_LINES));
  assert.ok(darkShare(far) > near + 0.5, `dark share ${near} before, ${darkShare(far)} after`);
});

test('Space, S and M change the overlay lines they concern', async () => {
  await press('space');
  await waitForScreen('space', (image) => overlayErrors(image, [
    'Subdivision: 6', 'Radius: 1.000', 'Smooth: true', 'Triangle Count: 432']));
  await press('s');
  await waitForScreen('s', (image) => textErrors(image, 1, TOP_LINE - 40, 'Smooth: false'));
  await press('m');
  await waitForScreen('m', (image) => textErrors(image, 1, TOP_LINE - 120,
                                                 'Cubemap Mode: Reflection'));
  await press('m');
  await press('m');
  await press('s');
  await waitForScreen('back', (image) => [
    ...textErrors(image, 1, TOP_LINE - 40, 'Smooth: true'),
    ...textErrors(image, 1, TOP_LINE - 120, 'Cubemap Mode: Object')]);
});

test('Escape ends the loop and releases the GL objects, as on the desktop', async () => {
  const terminated = page.waitFor('Runtime.consoleAPICalled',
                                  ({ args }) => args[0]?.value === 'Terminate program', 10000);
  await press('escape');
  await terminated;
  await sleep(300);
  assert.deepEqual(problems, []);
  assert.ok(messages.every((m) => m.type === 'log'));
});

test('the query string gives the viewer its options', async () => {
  await page.navigate(`${server.url}?subdivision=12&mode=reflection&distance=13`);
  await waitForScreen('query', (image) => overlayErrors(image, [
    'Subdivision: 12', 'Radius: 1.000', 'Smooth: true', 'Triangle Count: 1728',
    'Vertex Count: 1014', 'Index Count: 5184', 'Cubemap Mode: Reflection']));
  assert.deepEqual(problems, []);
});

test('the canvas follows the window\'s size, and the overlay its top edge', async () => {
  const resized = page.waitFor('Runtime.consoleAPICalled',
                               ({ args }) => String(args[0]?.value).startsWith('Framebuffer resized'));
  await page.send('Emulation.setDeviceMetricsOverride',
                  { width: 600, height: 400, deviceScaleFactor: 1, mobile: false });
  try {
    assert.equal((await resized).args[0].value, 'Framebuffer resized: 600x400 (Window: 600x400)');
    assert.deepEqual(await page.evaluate('[canvas.width, canvas.height]'), [600, 400]);
    await waitForScreen('resized', (image) => overlayErrors(image, [
      'Subdivision: 12', 'Radius: 1.000', 'Smooth: true', 'Triangle Count: 1728',
      'Vertex Count: 1014', 'Index Count: 5184', 'Cubemap Mode: Reflection'], 400 - 15));
  } finally {
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width: SIZE, height: SIZE, deviceScaleFactor: 1, mobile: false });
  }
  assert.deepEqual(problems, []);
});

// The mapping's line under the seven parameter lines, by its name: the figures after it are
// the desktop overlay test's concern. The name's box ends in the first of the two spaces after
// it, so it is checked to be blank too.
const MAPPING_LINE = TOP_LINE - 7 * 20;
function mappingLineErrors(image, name) {
  return textErrors(image, 1, MAPPING_LINE, `Projection: ${name} `);
}

function blankLineErrors(image, y) {
  for (let py = y - 5; py < y + 15; ++py)
    for (let px = 0; px < 450; ++px)
      if (!black(pixelFromBottom(image, px, py)))
        return [`the line at ${y} is not blank: (${px}, ${py}) is ${pixelFromBottom(image, px, py)}`];
  return [];
}

test('?projection= starts the page with that mapping, and P steps on and rebuilds', async () => {
  const rebuilds = () => messages.filter((m) => m.text === 'VBO and VAO are initialized').length;
  await page.navigate(`${server.url}?projection=spherified&distance=13`);
  await waitForScreen('projection-query', (image) => mappingLineErrors(image, 'spherified'));
  const before = rebuilds();
  await press('p');
  await waitForScreen('projection-p', (image) => mappingLineErrors(image, 'equal-area'));
  assert.equal(rebuilds(), before + 1);
  // back to the default mapping, whose overlay has no such line
  await press('p');
  await waitForScreen('projection-default', (image) => [
    ...overlayErrors(image, START_LINES), ...blankLineErrors(image, MAPPING_LINE)]);
  assert.equal(rebuilds(), before + 2);
  assert.deepEqual(problems, []);
});

// WebGL takes the views' extra attribute, buffers and colour-bar program without a complaint.
test('the area and comparison views start from the query string, as on the desktop', async () => {
  await page.navigate(`${server.url}?area-view&comparison&distance=13`);
  const shown = await waitForScreen('views-query', (image) => [
    ...overlayErrors(image, START_LINES), ...mappingLineErrors(image, 'equiangular')]);
  // the cube mapping's panel, second in the top row, is red at its face's centre: the top
  // row's viewports span 266 to 532 across and 370 to 640 up, between the overlay's top lines
  // and the labels
  const [r, , b] = pixelFromBottom(shown, 399, 505);
  assert.ok(r > b + 40, `the cube panel's centre is ${pixelFromBottom(shown, 399, 505)}`);
  assert.deepEqual(problems, []);
});

// At two device pixels per CSS pixel, a 400 x 400 window draws into 800 x 800 pixels: the globe
// is the desktop's at 800 x 800, and a drag is counted in CSS pixels.
test('on a hi-DPI screen the canvas has the device pixels and a drag counts CSS pixels', async () => {
  const hiDpi = await launchChromium({ width: SIZE / 2, height: SIZE / 2, deviceScaleFactor: 2 });
  try {
    const lines = [];
    hiDpi.page.on('Runtime.consoleAPICalled', ({ args }) => lines.push(String(args[0]?.value)));
    const started = hiDpi.page.waitFor('Runtime.consoleAPICalled',
                                       ({ args }) => args[0]?.value === 'Loaded a cubemap texture');
    await hiDpi.page.navigate(server.url);
    await started;
    assert.ok(lines.includes('GLFW window is created: 400x400 (Framebuffer: 800x800)'),
              lines.join('\n'));
    assert.deepEqual(await hiDpi.page.evaluate(
                       '[canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]'),
                     [SIZE, SIZE, SIZE / 2, SIZE / 2]);
    await hiDpi.page.drag('left', 200, 200, 90, 0);
    await sleep(500);
    const png = await hiDpi.page.screenshot();
    // the overlay's text is twice as large here: the top-left lines and the hint are left out
    const awayFromText = (x, y) => (x >= 440 || y >= 300) && y < SIZE - 50;
    const turned = globeDifference(decodeImage(png), desktopTurned, awayFromText);
    if (turned > GLOBE_TOLERANCE) keepForInspection('hidpi-turned', png);
    assert.ok(turned <= GLOBE_TOLERANCE, `${(turned * 100).toFixed(2)}% of the globe differs`);
  } finally {
    await hiDpi.close();
  }
});

///////////////////////////////////////////////////////////////////////////////
// the panel, the visitor's pictures and the option table
///////////////////////////////////////////////////////////////////////////////
const fs = require('node:fs');
const os = require('node:os');
const EARTH = '/usr/share/xplanet/images/earth.jpg';

// Pictures made for these tests, in a folder removed at the end. The picture is the Earth turned
// a quarter (rolled 256 of its 1024 columns), so that the globe it gives differs from the start.
let fixtureDir;
function fixtures() {
  if (fixtureDir) return fixtureDir;
  fixtureDir = fs.mkdtempSync(path.join(os.tmpdir(), 'cubesphere-page-'));
  const convert = (...args) => execFileSync('convert', args, { cwd: fixtureDir });
  convert(EARTH, '-resize', '1024x512!', '-roll', '+256+0', 'picture.png');
  convert('-size', '300x200', 'xc:red', 'odd.png'); // decodes, but is not twice as wide as high
  fs.writeFileSync(path.join(fixtureDir, 'notes.png'), 'no picture at all\n');
  // five faces of the start and a sixth of another size
  fs.mkdirSync(path.join(fixtureDir, 'uneven'));
  for (let face = 0; face < 5; ++face)
    fs.copyFileSync(path.join(FACES, `earth_cubemap${face}.bmp`),
                    path.join(fixtureDir, 'uneven', `earth_cubemap${face}.bmp`));
  convert(path.join(FACES, 'earth_cubemap5.bmp'), '-resize', '64x64',
          path.join('uneven', 'earth_cubemap5.bmp'));
  return fixtureDir;
}
test.after(() => { if (fixtureDir) fs.rmSync(fixtureDir, { recursive: true, force: true }); });

const loadedLines = () => messages.filter((m) => m.text === 'Loaded a cubemap texture').length;

async function openPage(query = '') {
  const started = page.waitFor('Runtime.consoleAPICalled',
                               ({ args }) => args[0]?.value === 'Loaded a cubemap texture');
  await page.navigate(`${server.url}${query}`);
  await started;
  await sleep(300);
}

// Gives the panel's file input these files and waits until the viewer has taken them in or the
// page has said why not. The page's message, empty when they were shown.
async function openThroughInput(files) {
  const before = loadedLines();
  await page.setFileInputFiles('input[type=file][data-option="--faces"]', files);
  const end = Date.now() + 15000;
  while (Date.now() < end) {
    const shown = await page.evaluate('message.textContent');
    if (shown || loadedLines() > before) return shown;
    await sleep(100);
  }
  assert.fail(`nothing came of opening ${files.join(', ')}`);
}

// The globe away from the page's message, bottom right.
const awayFromMessage = (x, y) => x < 400 || y < 700;

let desktopPicture; // the desktop viewer's screen with --faces picture.png

test('a picture opened by the panel is the desktop viewer\'s globe of it; six faces likewise', async () => {
  const dir = fixtures();
  const desktopWithPicture = await startDesktopViewer(VIEWER, FACES,
                                                      ['--faces', path.join(dir, 'picture.png')]);
  try {
    desktopPicture = decodeImage(desktopWithPicture.capture());
  } finally {
    desktopWithPicture.close();
  }
  await openPage();
  const start = (await screenshot()).image;
  assert.equal(await openThroughInput([path.join(dir, 'picture.png')]), '');
  assert.ok(messages.some((m) => /^Made 6 faces of 256x256 from picture\.png \(1024x512\)/.test(m.text)));
  await sleep(300);
  const { png, image } = await screenshot();
  const same = globeDifference(image, desktopPicture);
  if (same > GLOBE_TOLERANCE) keepForInspection('picture-input', png);
  assert.ok(same <= GLOBE_TOLERANCE, `${(same * 100).toFixed(2)}% of the globe differs`);
  assert.ok(globeDifference(image, start) > GLOBE_TOLERANCE, 'the picture did not replace the map');

  // the start's six faces, given out of order: their names put them in place
  const faces = [5, 0, 3, 1, 4, 2].map((k) => path.join(FACES, `earth_cubemap${k}.bmp`));
  assert.equal(await openThroughInput(faces), '');
  await sleep(300);
  const back = await screenshot();
  const again = globeDifference(back.image, start);
  if (again > GLOBE_TOLERANCE) keepForInspection('faces-input', back.png);
  assert.ok(again <= GLOBE_TOLERANCE, `${(again * 100).toFixed(2)}% of the globe differs`);
  assert.deepEqual(problems, []);
});

test('a file the page cannot show is named in its message, and the map stays', async () => {
  const dir = fixtures();
  const before = (await screenshot()).image;
  const cases = [
    [['notes.png'], /^notes\.png: not a picture the browser can decode$/],
    [['odd.png'], /^Failed to read odd\.png: the picture is 300 x 200 pixels, not a longitude-latitude map/],
    [[0, 1, 2, 3, 4, 5].map((k) => `uneven/earth_cubemap${k}.bmp`), /64x64/],
    [['picture.png', 'odd.png'], /not 2 files/],
  ];
  for (const [names, expected] of cases) {
    const errorsBefore = messages.filter((m) => m.text.startsWith('[ERROR] ')).length;
    const shown = await openThroughInput(names.map((name) => path.join(dir, name)));
    assert.match(shown, expected, names.join(' '));
    assert.ok(messages.filter((m) => m.text.startsWith('[ERROR] ')).length > errorsBefore,
              `${names.join(' ')}: nothing on the console`);
    await sleep(300);
    const { png, image } = await screenshot();
    const kept = globeDifference(image, before, awayFromMessage);
    if (kept > GLOBE_TOLERANCE) keepForInspection('kept-map', png);
    assert.ok(kept <= GLOBE_TOLERANCE, `${names.join(' ')}: the map changed`);
  }
  // a picture that can be shown clears the message
  assert.equal(await openThroughInput([path.join(dir, 'picture.png')]), '');
});

// The panel's controls by option: the first of its inputs, or the one of `type`.
const control = (name, type = '') =>
  `document.querySelector('${type ? `input[type=${type}]` : ''}[data-option="${name}"]')`;
async function panelValue(name, type = '') {
  return page.evaluate(`(() => { const c = ${control(name, type)};
                                 return c.type === 'checkbox' ? c.checked : c.value; })()`);
}
async function setPanel(name, value, type = '') {
  await page.evaluate(`(() => { const c = ${control(name, type)}; c.value = '${value}';
                                c.dispatchEvent(new Event('change')); })()`);
}
async function waitForPanel(name, expected, type = '') {
  const end = Date.now() + 5000;
  let value;
  while ((value = await panelValue(name, type)) !== expected && Date.now() < end) await sleep(50);
  assert.equal(value, expected, name);
}

test('the panel opens from the keyboard, changes the overlay, and follows the keys', async () => {
  await openPage('?distance=13');
  // Space on the panel's heading opens it, and the viewer does not take the key
  await page.evaluate(`document.querySelector('#panel summary').focus()`);
  await press('space');
  await sleep(300);
  assert.equal(await page.evaluate('panel.open'), true);
  assert.equal(await panelValue('--subdivision', 'number'), '40');

  await setPanel('--subdivision', '12', 'number');
  await setPanel('--mode', 'reflection');
  await waitForScreen('panel-changes', (image) => overlayErrors(image, [
    'Subdivision: 12', 'Radius: 1.000', 'Smooth: true', 'Triangle Count: 1728',
    'Vertex Count: 1014', 'Index Count: 5184', 'Cubemap Mode: Reflection']));
  await waitForPanel('--subdivision', '12', 'range');

  // a key typed into the panel stays there
  await page.evaluate(`${control('--subdivision', 'number')}.focus()`);
  await press('d');
  await sleep(300);
  assert.equal(await panelValue('--draw'), 'fill');

  await page.evaluate('document.activeElement.blur()');
  await press('s');
  await waitForPanel('--flat', true);
  await press('m');
  await waitForPanel('--mode', 'refraction');
  await press('space'); // 12 counts on to 13 % 7
  await waitForPanel('--subdivision', '6', 'number');
  await press('d');
  await waitForPanel('--draw', 'wire');
  await press('d');
  await press('d');

  // and the panel's checkbox turns the shading back, as S would
  await page.evaluate(`${control('--flat')}.click()`);
  await waitForScreen('panel-smooth', (image) => [
    ...textErrors(image, 1, TOP_LINE, 'Subdivision: 6'),
    ...textErrors(image, 1, TOP_LINE - 40, 'Smooth: true'),
    ...textErrors(image, 1, TOP_LINE - 120, 'Cubemap Mode: Refraction')]);
  assert.deepEqual(problems, []);
});

test('?faces= opens a picture served beside the page at the start, or says why not', async () => {
  const beside = await servePage(PAGE, fixtures());
  try {
    const made = page.waitFor('Runtime.consoleAPICalled',
                              ({ args }) => String(args[0]?.value).startsWith('Made 6 faces'));
    await page.navigate(`${beside.url}?faces=picture.png`);
    await made;
    await sleep(500);
    const { png, image } = await screenshot();
    const same = globeDifference(image, desktopPicture);
    if (same > GLOBE_TOLERANCE) keepForInspection('faces-query', png);
    assert.ok(same <= GLOBE_TOLERANCE, `${(same * 100).toFixed(2)}% of the globe differs`);

    await page.navigate(`${beside.url}?faces=missing.png`);
    const end = Date.now() + 10000;
    let shown = '';
    while (!shown && Date.now() < end) {
      shown = await page.evaluate('message.textContent');
      await sleep(100);
    }
    assert.match(shown, /missing\.png: 404/);
  } finally {
    await beside.close();
  }
});

test('every option of the table is in --help, the page\'s query string and, if labelled, the panel', async () => {
  await openPage();
  const table = await page.evaluate(
    `JSON.parse(Module.ccall('cubesphere_option_table', 'string', [], []))`);
  assert.ok(table.length > 10);
  const help = execFileSync(VIEWER, ['--help'], { encoding: 'utf8' });
  for (const option of table) {
    assert.ok(help.includes(`${option.name}${option.value ? ' ' + option.value : ''}`), option.name);
    if (option.page) {
      const key = option.name.slice(2);
      const { list, facesUrl } = await page.evaluate(
        `queryArguments('?${key}=x', JSON.parse(Module.ccall('cubesphere_option_table', 'string', [], [])))`);
      const expected = option.name === '--faces' ? [] : [option.value ? `--${key}=x` : `--${key}`];
      assert.deepEqual(list, expected, option.name);
      assert.equal(facesUrl, option.name === '--faces' ? 'x' : null);
    }
    if (option.label) {
      const label = await page.evaluate(`(() => {
        const input = ${control(option.name)};
        return input && document.querySelector('label[for="' + input.id + '"]').textContent; })()`);
      assert.equal(label, option.label, option.name);
    }
  }
  const labelled = table.filter((o) => o.label).length;
  assert.equal(await page.evaluate(`document.querySelectorAll('#controls .row').length`), labelled);
});
