// Frame rate of the viewer's page at subdivision 40 against the baseline page drawing the same
// mesh with the same shader and nothing else, in one headless Chromium (WebGL 2 in software),
// alternating the two and switching which goes first every round, so that a changing load
// reaches both alike; the time from navigation to the first drawn frame; and the gzip sizes of
// the page's code. After scripts/web.sh --build:
//   node bench/web/page_speed.js [ROUNDS]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const { launchChromium } = require('../../tests/web/cdp.js');
const { servePage } = require('../../tests/web/serve.js');

const PAGE = process.env.CUBESPHERE_WEB_PAGE || path.resolve(__dirname, '../../build/web');
const ROUNDS = Number(process.argv[2] || 10);
const WARM_UP_MS = 1500;
const MEASURE_MS = 3000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Frames per second over `ms`, counted by the browser's animation frames, which pace both
// pages' main loops.
const COUNT_FRAMES = (ms) => `new Promise((resolve) => {
  let frames = 0;
  const start = performance.now();
  const step = (now) => {
    ++frames;
    if (now - start < ${ms}) requestAnimationFrame(step);
    else resolve(frames * 1000 / (now - start));
  };
  requestAnimationFrame(step);
})`;

// Loads the viewer's page; resolves with the time from navigation to its first drawn frame.
async function openViewer(page, url) {
  const started = page.waitFor('Runtime.consoleAPICalled',
                               ({ args }) => args[0]?.value === 'Loaded a cubemap texture');
  await page.navigate(url);
  await started;
  // main has set up the loop, whose first frame is the next animation frame
  return page.evaluate('new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())))');
}

async function main() {
  const server = await servePage(PAGE);
  const browser = await launchChromium({ width: 800, height: 800 });
  const viewerFps = [], baselineFps = [], firstFrameMs = [];
  try {
    const measureViewer = async () => {
      firstFrameMs.push(await openViewer(browser.page, server.url));
      await sleep(WARM_UP_MS);
      viewerFps.push(await browser.page.evaluate(COUNT_FRAMES(MEASURE_MS)));
    };
    const measureBaseline = async () => {
      await browser.page.navigate(`${server.url}baseline/`);
      await sleep(WARM_UP_MS);
      baselineFps.push(await browser.page.evaluate(COUNT_FRAMES(MEASURE_MS)));
    };
    for (let round = 0; round < ROUNDS; ++round) {
      const order = round % 2 ? [measureBaseline, measureViewer] : [measureViewer, measureBaseline];
      for (const measure of order) await measure();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const gzipped = (name) => zlib.gzipSync(fs.readFileSync(path.join(PAGE, name)), { level: 9 })
                                .length;
  const wasm = gzipped('cubesphere.wasm'), js = gzipped('cubesphere.js');
  const format = (values) => values.map((v) => v.toFixed(1)).join(', ');
  console.log(`viewer page   fps: ${format(viewerFps)} (median ${median(viewerFps).toFixed(1)})`);
  console.log(`baseline page fps: ${format(baselineFps)} (median ${median(baselineFps).toFixed(1)})`);
  const ratios = viewerFps.map((fps, i) => baselineFps[i] / fps);
  console.log(`baseline / viewer, round by round: ${format(ratios)} ` +
              `(median ${median(ratios).toFixed(2)}x)`);
  console.log(`navigation to first frame: ${format(firstFrameMs)} ms ` +
              `(median ${median(firstFrameMs).toFixed(0)} ms)`);
  console.log(`gzip -9: cubesphere.wasm ${wasm} B + cubesphere.js ${js} B = ` +
              `${((wasm + js) / 1024).toFixed(1)} KiB; cubesphere.data ` +
              `${fs.statSync(path.join(PAGE, 'cubesphere.data')).size} B unpacked`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
